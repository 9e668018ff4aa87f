/*
 * Drives the file screens' tree: it starts scans through EumeRoot, keeps checked states consistent
 * between nodes, their children and their fathers, and removes checked items on the global queue.
 * The tree and all delegate calls are handled on the main thread; aDelegate_ is told of reloads,
 * select-all state and removal progress. A Change guard counts nested changes in changeDepth_, so
 * reloadTree and changeSelectAllButtonState only set pending flags until the outermost change
 * ends. Each removal shares a RemoveRun with its background block, and clearing the run's owner
 * makes its later steps do nothing.
 */
#include "services/files/Controller.h"

#include "platform/Dispatch.h"
#include "platform/FileBrowser.h"
#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "services/files/NodeTreeOperator.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <utility>

// One removal run, shared with its block on the global queue; `owner` is cleared on the main thread when the
// controller dies or starts another removal, and every step that touches the tree runs there too.
struct Controller::RemoveRun {
    explicit RemoveRun(Controller* self) : owner(self) {}

    // Runs step synchronously on the main thread, and only while the controller still owns the
    // run; owner is read there, the same thread that clears it.
    void onMain(const std::function<void(Controller&)>& step) const {
        platform::mainSync([&] {
            if (Controller* self = owner.load()) {
                step(*self);
            }
        });
    }

    std::atomic<Controller*> owner;
    // Set by stopRemove and checked by the background block before each item.
    std::atomic_bool isStopRemove{false};
};

Controller::~Controller() {
    // The run can outlive the controller inside its block; clearing owner makes its remaining
    // onMain steps do nothing.
    if (removeRun_) {
        removeRun_->owner.store(nullptr);
    }
}

void Controller::eumeAllRootFileNodeWithRootArr(SharedFileNodeList rootArr, const QString& rootPath,
                                                bool copyAll, bool copyFiles) {
    // These two flags decide which notification endScan sends.
    isCopyAllFiles_ = copyAll;
    isCopyFiles_ = copyFiles;
    // Each scan gets a fresh EumeRoot, and the previous one is destroyed.
    eumeRoot_ = std::make_unique<EumeRoot>();
    eumeRoot_->setEumeDelegate(this);
    eumeRoot_->eumeAllRootFileNodeWithRootArr(rootArr, rootPath);
    aRootArr_ = std::move(rootArr);
}

// The file list is told too: it shows what its scan found as soon as the scan has ended.
void Controller::endScan() {
    if (aDelegate_ == nullptr) {
        return;
    }
    // Not copy-all reloads the tree; copy-all with copyFiles calls copyFileScanFiles; copy-all
    // alone calls endScanFiles.
    if (!isCopyAllFiles_) {
        aDelegate_->reloadTreeList();
    } else if (isCopyFiles_) {
        aDelegate_->copyFileScanFiles();
    } else {
        aDelegate_->endScanFiles();
    }
}

void Controller::endEumeNode() {
    reloadTree();
}

void Controller::getNodeListWithFaterNode(FileNode* node) {
    // Browsing before any scan creates the EumeRoot here, with this controller as its delegate.
    if (!eumeRoot_) {
        eumeRoot_ = std::make_unique<EumeRoot>();
        eumeRoot_->setEumeDelegate(this);
    }
    eumeRoot_->getNodeListWithFaterNode(node);
}

float Controller::getProgress() const {
    return eumeRoot_ ? eumeRoot_->getProgress() : 0.0F;
}

void Controller::stopScan() {
    if (eumeRoot_) {
        eumeRoot_->stopScan();
    }
}

// Holds back the screen's refreshes while one change runs through the tree, then sends each that was asked
// for once: checking the root of a tree expanded a thousand times over asks a thousand times.
class Controller::Change {
public:
    // Nested guards only count up and down; only the outermost destructor sends anything.
    explicit Change(Controller& controller) : controller_(controller) { ++controller_.changeDepth_; }
    Change(const Change&) = delete;
    Change& operator=(const Change&) = delete;
    ~Change() {
        if (--controller_.changeDepth_ > 0) {
            return;
        }
        // Each pending notification is cleared and sent once, the select-all state before the
        // reload.
        if (std::exchange(controller_.selectAllPending_, false)) {
            controller_.changeSelectAllButtonState();
        }
        if (std::exchange(controller_.reloadPending_, false)) {
            controller_.reloadTree();
        }
    }

private:
    Controller& controller_;
};

void Controller::changeSelectWithNode(FileNode* node, qint64 state) {
    // changeSelectWithNode recurses through changeChildrenFilNodeStateWithFileNode; the guard
    // merges the refreshes of the whole subtree into one.
    const Change change(*this);
    changeChildrenFilNodeStateWithFileNode(node, state);
    changeSelectAllButtonState();
    reloadTree();
}

void Controller::changeChildrenFilNodeStateWithFileNode(FileNode* node, qint64 state) {
    // Any state but unchecked checks the node itself, while children receive the state unchanged:
    // with kPartlyChecked the node becomes kChecked and each child kPartlyChecked.
    node->setState(state != FileNode::kUnchecked ? FileNode::kChecked : FileNode::kUnchecked);
    if (!node->isDirectory()) {
        return;
    }
    // By index: the delegate's calls below must not leave an iterator dangling.
    for (std::size_t i = 0; i < node->children().size(); ++i) {
        FileNode* child = node->children()[i].get();
        child->setState(state);
        // Descends only when the node whose children are being set is expanded; whether the child
        // itself is expanded is not checked.
        if (child->isDirectory() && node->isExpand()) {
            changeSelectWithNode(child, state);
        }
    }
}

void Controller::changeFatherNodeSelectStateWithFileNode(FileNode* node, qint64 /*state*/) {
    // Walks up from node, recomputing each father from all of its children; the state argument is
    // unused.
    for (FileNode* current = node;;) {
        if (FileNode* father = current->father()) {
            const FileNodeList& siblings = father->children();
            const auto checked = std::count_if(siblings.begin(), siblings.end(), [](const auto& sibling) {
                return sibling->state() == FileNode::kChecked;
            });
            const bool partly = std::any_of(siblings.begin(), siblings.end(), [](const auto& sibling) {
                return sibling->state() == FileNode::kPartlyChecked;
            });
            // All children checked checks the father; some checked or any partly checked makes it
            // partly checked; otherwise unchecked. With three children and one checked, the father
            // becomes partly checked.
            if (checked == static_cast<std::ptrdiff_t>(siblings.size())) {
                father->setState(FileNode::kChecked);
            } else {
                father->setState(checked > 0 || partly ? FileNode::kPartlyChecked : FileNode::kUnchecked);
            }
        }
        // Refreshes after every level; outside a Change each level reaches the delegate
        // separately.
        changeSelectAllButtonState();
        reloadTree();
        current = current->father();
        // Stops once current has become a root (its state was set in this round) or when node
        // itself had no father.
        if (current == nullptr || current->father() == nullptr) {
            return;
        }
    }
}

void Controller::selectAllFileNode(qint64 state) {
    const Change change(*this);
    if (aRootArr_) {
        for (std::size_t i = 0; i < aRootArr_->size(); ++i) {
            FileNode* root = (*aRootArr_)[i].get();
            root->setState(state);
            // A collapsed root takes only its own state; its children keep theirs.
            if (root->isExpand()) {
                changeSelectWithNode(root, state);
            }
        }
    }
    changeSelectAllButtonState();
    reloadTree();
}

void Controller::changeSelectAllButtonState() {
    // Inside a Change the request is only recorded, to be sent by the guard.
    if (changeDepth_ > 0) {
        selectAllPending_ = true;
    } else if (aDelegate_ != nullptr) {
        aDelegate_->changeSelectAllButtonState();
    }
}

void Controller::reloadTree() {
    if (changeDepth_ > 0) {
        reloadPending_ = true;
    } else if (aDelegate_ != nullptr) {
        aDelegate_->reloadTreeList();
    }
}

void Controller::openFileWithFileNode(const FileNode* node) {
    // Null nodes and nodes without a path are ignored.
    if (node != nullptr && !node->path().isEmpty()) {
        platform::revealInFileBrowser(node->path());
    }
}

void Controller::pereviewFileWithFileNode(const FileNode* node) {
    if (node != nullptr && !node->path().isEmpty()) {
        platform::openInFileBrowser(node->path());
    }
}

void Controller::deleteFilesWithDic(const FileNodeList& list) {
    // With an empty list nothing starts and any previous run carries on.
    if (list.empty()) {
        return;
    }
    QStringList items;
    // A checked node contributes its own path, not its children's; partly checked nodes are
    // searched deeper and unchecked ones skipped.
    deleteFilesWithDic(list, items);
    if (removeRun_) {
        // The previous run is only disowned: its block keeps removing files but no longer reaches
        // this controller.
        removeRun_->owner.store(nullptr);
    }
    removeRun_ = std::make_shared<RemoveRun>(this);
    // The block gets its own copy of the paths and a share of the run.
    platform::globalAsync([run = removeRun_, items] { removeSelectFilesWithDic(run, items); });
}

void Controller::deleteFilesWithDic(const FileNodeList& list, QStringList& deleteArr) {
    for (const auto& node : list) {
        if (node->state() == FileNode::kChecked) {
            deleteArr.append(node->path());
        } else if (node->state() == FileNode::kPartlyChecked) {
            deleteFilesWithDic(node->children(), deleteArr);
        }
    }
}

void Controller::stopRemove() {
    if (removeRun_) {
        removeRun_->isStopRemove.store(true);
    }
}

void Controller::removeSelectFilesWithDic(const std::shared_ptr<RemoveRun>& run, const QStringList& items) {
    const auto count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        const QString& path = items.at(i);
        // Stop is checked before each item; endRemove then reports the item that was not removed.
        if (run->isStopRemove.load()) {
            run->onMain([&](Controller& self) { self.endRemove(path); });
            return;
        }
        // With 4 items the progress reads 0, 25, 50, 75; a single item shows 30, and endRemove
        // later sends 100.
        const auto percent = static_cast<int>(count == 1 ? 30 : 100 * i / count);
        // onMain waits for the step to run, so the lambdas can capture path and percent by
        // reference.
        run->onMain([&](Controller& self) {
            if (self.aDelegate_ != nullptr) {
                self.aDelegate_->changeProgressWithPoint(percent, path);
            }
        });
        // A failed removal is logged and skipped, and its node stays in the tree.
        if (!platform::FileSystem::remove(path)) {
            qCWarning(lcServices, "--delete file error ---::could not remove %s", qUtf8Printable(path));
            continue;
        }
        run->onMain([&](Controller& self) { self.removeFromTree(path); });
    }
    // When no node was checked, items is empty and nothing is reported at all.
    if (count > 0) {
        run->onMain([&](Controller& self) { self.endRemove(items.last()); });
    }
}

void Controller::endRemove(const QString& path) {
    // Applies state 0 to every root and to the subtrees of expanded ones, then reports 100 with
    // the given path.
    selectAllFileNode(0);
    if (aDelegate_ != nullptr) {
        aDelegate_->changeProgressWithPoint(100, path);
    }
}

// Found by path, since the tree may have changed while the item was being removed.
void Controller::removeFromTree(const QString& path) {
    FileNodeList* list = aRootArr_.get();
    while (list != nullptr) {
        // A node matches when its path equals path or when path starts with the folder prefix
        // pathInFolder builds for it, which leads the search down into that folder.
        const auto found = std::find_if(list->begin(), list->end(), [&](const auto& node) {
            return path == node->path() ||
                   path.startsWith(NodeTreeOperator::pathInFolder(node->path(), QString()));
        });
        if (found == list->end()) {
            return;
        }
        FileNode* node = found->get();
        // A containing folder matched, so the search continues among its children.
        if (node->path() != path) {
            list = &node->children();
            continue;
        }
        // The father is taken before erase destroys the node.
        FileNode* father = node->father();
        list->erase(found);
        if (father != nullptr) {
            // Removing a node unchecks its father and every remaining sibling; a top-level node
            // has no father, so nothing else changes.
            changeChildrenFilNodeStateWithFileNode(father, FileNode::kUnchecked);
        }
        return;
    }
}

void Controller::moveFileToTrash(const QString& location) {
    const bool moved = platform::FileSystem::moveToTrash(location);
    // Logged at info level either way; a successful move logs the text "(null)".
    qCInfo(lcServices, "--delete file error ---::%s",
           moved ? "(null)" : qUtf8Printable(QStringLiteral("could not move %1 to the Trash").arg(location)));
}

void Controller::moveFileToTarsh() {
    // Only refreshes the tree; nothing is moved here.
    reloadTree();
}
