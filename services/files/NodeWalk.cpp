#include "services/files/NodeWalk.h"

#include "platform/MacPath.h"
#include "platform/VolumeFence.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <utility>

namespace files {

using platform::Folder;

namespace {

void appendChosen(const FileNode& top, std::vector<const FileNode*>& chosen) {
    std::vector<const FileNode*> pending{&top};
    while (!pending.empty()) {
        const FileNode& node = *pending.back();
        pending.pop_back();
        if (node.state() == FileNode::kChecked) {
            chosen.push_back(&node);
        } else if (node.state() == FileNode::kPartlyChecked) {
            for (auto child = node.children().rbegin(); child != node.children().rend(); ++child) {
                pending.push_back(child->get());
            }
        }
    }
}

}  // namespace

std::vector<const FileNode*> chosenItems(const FileNodeList& roots) {
    std::vector<const FileNode*> chosen;
    for (const auto& root : roots) {
        appendChosen(*root, chosen);
    }
    return chosen;
}

std::vector<const FileNode*> chosenItems(const FileNode& root) {
    std::vector<const FileNode*> chosen;
    appendChosen(root, chosen);
    return chosen;
}

NodeWalk::NodeWalk(platform::FolderWalk::Visitor& visitor, Folder* companion)
    : walk_(visitor), companion_(companion) {}

void NodeWalk::takeFailure() {
    if (walk_.failure()) {
        failure_ = walk_.failure();
    }
}

// A root is its folder's entry by its own name's bytes; its folder is the one a scan listed it in, or the one
// its path names.
bool NodeWalk::openRootFolder(const FileNode& root) {
    QString folderPath;
    if (const FileNode::ListedFolder* listed = root.listedIn()) {
        folderPath = listed->path;
    } else {
        const QString path = platform::cleanMacPath(root.path()).value_or(QString());
        const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
        folderPath = slash <= 0 ? QStringLiteral("/") : path.left(slash);
    }
    // The roots beside each other share their folder while nothing is mounted or unmounted; after that it is
    // opened again by its path, where its volume may have gone.
    auto mounts = platform::VolumeFence::current();
    if (!folder_ || folderPath != folderPath_ || mounts != mounts_) {
        walk_.finish();
        takeFailure();
        folder_ = Folder::open(folderPath);
        if (!folder_) {
            failure_ = platform::PathFailure{QFile::encodeName(folderPath).toStdString(), errno};
            root_ = nullptr;
            return false;
        }
        folderPath_ = folderPath;
        mounts_ = std::move(mounts);
        walk_.begin(*folder_, companion_);
    }
    root_ = &root;
    return true;
}

bool NodeWalk::reach(const FileNode& item) {
    failure_.reset();
    blocked_ = nullptr;
    above_.clear();
    names_.clear();
    for (const FileNode* at = item.father(); at != nullptr; at = at->father()) {
        above_.push_back(at);
    }
    std::reverse(above_.begin(), above_.end());
    const FileNode& root = above_.empty() ? item : *above_.front();
    if (&root != root_ && !openRootFolder(root)) {
        return false;
    }
    for (const FileNode* node : above_) {
        names_.push_back(node->nativeName());
    }
    // Leaving the folders of the last item may fail (told to the visitor) and still reach this one.
    const bool reached = walk_.moveTo(names_) || walk_.depth() == above_.size();
    takeFailure();
    if (!reached) {
        blocked_ = above_[walk_.depth()];
    }
    return reached;
}

bool NodeWalk::walk(const FileNode& item) {
    failure_.reset();
    if (!folder_) {
        return false;
    }
    const bool walked = walk_.walk(item.nativeName());
    takeFailure();
    return walked;
}

bool NodeWalk::finish() {
    failure_.reset();
    const bool left = !folder_ || walk_.finish();
    takeFailure();
    return left;
}

}  // namespace files
