/*
 * Walks folders on disk either to build node subtrees with their sizes (walkFolder) or only to
 * total their bytes (sumFolder), and keeps node lists ordered largest first. Both walks use an
 * explicit stack of levels: each level lists its folder once and enters its subfolders one by one
 * through the parent's descriptor. At the first level with several subfolders, the walk fans out
 * through concurrentPerform. List edits and re-sorts run inside mainSync, so they touch the tree
 * only on the main thread.
 */
#include "services/files/NodeTreeOperator.h"

#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Folder.h"

#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <iterator>
#include <mutex>
#include <vector>

using platform::FileKind;
using platform::FileSystem;
using platform::Folder;

namespace {

// Largest first; equal sizes by name, so that a walk always gives the same order.
bool largerThenByName(const std::unique_ptr<FileNode>& a, const std::unique_ptr<FileNode>& b) {
    if (a->size() != b->size()) {
        return a->size() > b->size();
    }
    return a->nativeName() < b->nativeName();
}

}  // namespace

// Shared is held by a shared pointer and keeps its own copy of `work`, so a helper that the global
// queue starts after this call has returned still reads live state.
void NodeTreeOperator::concurrentPerform(std::size_t count, const std::function<void(std::size_t)>& work) {
    struct Shared {
        std::function<void(std::size_t)> work;
        std::size_t count = 0;
        std::atomic<std::size_t> next{0};
        std::atomic<std::size_t> done{0};
        std::mutex mutex;
        std::condition_variable finished;

        // A helper that starts late finds nothing left and ends at once.
        void drain() {
            // Each fetch-add hands out one index, so every index below count runs exactly once,
            // whichever thread claims it.
            for (std::size_t i = next++; i < count; i = next++) {
                work(i);
                // Only the call that completes the last index sees done reach count.
                if (++done == count) {
                    // Notifying under the mutex keeps the wake-up from falling between the
                    // waiter's check of done and its sleep.
                    const std::lock_guard lock(mutex);
                    finished.notify_all();
                }
            }
        }
    };
    // With no work, the helper count below would wrap around, since it computes min(0, cores) - 1.
    if (count == 0) {
        return;
    }
    auto shared = std::make_shared<Shared>();
    shared->work = work;
    shared->count = count;
    // The calling thread drains too, so 5 items on 8 cores start 4 helpers, and a single item
    // starts none.
    const auto helpers =
        std::min<std::size_t>(count, static_cast<std::size_t>(QThread::idealThreadCount())) - 1;
    for (std::size_t h = 0; h < helpers; ++h) {
        platform::globalAsync([shared] { shared->drain(); });
    }
    shared->drain();
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done.load() == count; });
}

quint64 NodeTreeOperator::getOneFileSizeWithPath(const QString& path) {
    const platform::FileInfo info = FileSystem::info(path);
    if (info.kind == FileKind::Missing || info.kind == FileKind::Directory) {
        return 0;
    }
    return static_cast<quint64>(info.size);
}

QString NodeTreeOperator::pathInFolder(const QString& folder, const QString& name) {
    // "/" with "a" gives "/a"; "/x" with "a" gives "/x/a".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

quint64 NodeTreeOperator::getFileSizeWithPat(const QString& path, FileNode* root, quint64 total) {
    // A file or link adds its own size; a folder that cannot be opened adds nothing.
    if (FileSystem::info(path).kind != FileKind::Directory) {
        return total + getOneFileSizeWithPath(path);
    }
    auto folder = Folder::open(path);
    return folder ? total + walkFolder(*folder, root, true) : total;
}

quint64 NodeTreeOperator::getFileSizeIn(const Folder& parent, std::string_view name, FileNode* root,
                                        bool spread) {
    auto folder = parent.child(name);
    return folder ? walkFolder(*folder, root, spread) : 0;
}

// The walks below keep their folders on a stack of their own, so the depth of a tree never matters. The first
// folder with more than one subfolder walks them side by side (`spread`): they are separate trees, and the
// lstat calls of a whole volume keep every core busy. Below it each walk goes one folder after another.
namespace {

struct ScanLevel {
    Folder folder;
    FileNode* node;
    bool spread;
    std::size_t first = 0;  // where this walk's children start in the node's list
    std::vector<FileNode*> subfolders{};
    std::size_t next = 0;
};

struct SumLevel {
    Folder folder;
    bool spread;
    quint64 total = 0;
    std::vector<std::string> subfolders{};
    std::size_t next = 0;
};

void list(ScanLevel& level, const NodeTreeOperator& walker) {
    const auto entries = level.folder.entries();
    // An unreadable folder lists nothing and gets no subfolders, so the walk leaves it at once.
    if (!entries) {
        return;
    }
    FileNodeList& children = level.node->children();
    // Nodes already in the list stay, and this walk's total counts only from here on.
    level.first = children.size();
    children.reserve(level.first + entries->size());
    for (const Folder::Entry& entry : *entries) {
        // A stop leaves the list cut short between entries, and the walk then totals what it has.
        if (walker.isStopScan()) {
            break;
        }
        const bool isFolder = entry.kind == FileKind::Directory;
        children.push_back(std::make_unique<FileNode>(level.node, entry.name, isFolder));
        if (isFolder) {
            level.subfolders.push_back(children.back().get());
        } else {
            children.back()->setSize(static_cast<quint64>(entry.size));
        }
    }
}

}  // namespace

quint64 NodeTreeOperator::walkFolder(Folder& folder, FileNode* node, bool spread) {
    std::vector<ScanLevel> stack;
    // The caller's folder is moved in and handed back on return.
    stack.push_back({std::move(folder), node, spread});
    list(stack.back(), *this);
    for (;;) {
        // The level is taken afresh on each pass, since a push_back may move the stack's levels.
        ScanLevel& level = stack.back();
        if (level.next == 0 && level.spread && level.subfolders.size() > 1) {
            // Each subfolder is opened anew from this level's folder and walked on a stack of its
            // own with spread off. Each task writes only its own node's subtree.
            concurrentPerform(level.subfolders.size(), [&](std::size_t i) {
                FileNode* sub = level.subfolders[i];
                if (auto inner = level.folder.child(sub->nativeName()); inner && !isStopScan()) {
                    sub->setSize(walkFolder(*inner, sub, false));
                }
            });
            level.next = level.subfolders.size();
        }
        if (level.next == level.subfolders.size() || isStopScan()) {
            FileNodeList& children = level.node->children();
            quint64 total = 0;
            for (std::size_t i = level.first; i < children.size(); ++i) {
                total += children[i]->size();
            }
            // The whole list is sorted, including nodes from before `first`.
            std::sort(children.begin(), children.end(), largerThenByName);
            ScanLevel done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                // The top node's size is left to the caller, as the side-by-side branch does with
                // setSize.
                folder = std::move(done.folder);
                return total;
            }
            done.node->setSize(total);
            // Coming back through the parent's descriptor can fail; the parent is then ended with
            // the subfolders it has already walked.
            if (!stack.back().folder.comeBackFrom(done.folder)) {
                stack.back().next =
                    stack.back().subfolders.size();  // lost its place: the rest cannot be read
            }
            continue;
        }
        FileNode* sub = level.subfolders[level.next++];
        // A subfolder that cannot be entered stays with no children and is skipped.
        if (auto inner = level.folder.enter(sub->nativeName())) {
            // For example, for a folder whose one subfolder holds two more, spread passes to that
            // one subfolder, which then walks its two side by side.
            const bool spreadBelow = level.spread && level.subfolders.size() == 1;
            stack.push_back({std::move(*inner), sub, spreadBelow});
            list(stack.back(), *this);
        }
    }
}

quint64 NodeTreeOperator::bytesBelow(const QString& path) {
    if (FileSystem::info(path).kind != FileKind::Directory) {
        return getOneFileSizeWithPath(path);
    }
    auto folder = Folder::open(path);
    return folder ? sumFolder(*folder, true) : 0;
}

quint64 NodeTreeOperator::bytesBelow(const FileNode& node) {
    auto folder = folderOf(node);
    // A node that is no folder, or one that cannot be reached by descriptor, falls back to its
    // path.
    return folder ? sumFolder(*folder, true) : bytesBelow(node.path());
}

std::optional<Folder> NodeTreeOperator::folderOf(const FileNode& node) {
    std::vector<const FileNode*> below;
    const FileNode* top = &node;
    // Climbs while a node has neither a path of its own nor a listing folder, keeping the nodes it
    // passes.
    while (top->ownPath() == nullptr && top->listedIn() == nullptr && top->father() != nullptr) {
        below.push_back(top);
        top = top->father();
    }
    std::optional<Folder> folder;
    std::string name;
    if (const FileNode::ListedFolder* listed = top->listedIn()) {
        folder = Folder::open(listed->path);
        name = top->nativeName();
        // A listed node is opened as an entry of the folder it was listed in, by its stored name.
        folder = folder ? folder->child(name) : std::nullopt;
    } else {
        folder = Folder::openParent(top->path(), name);
        folder = folder ? folder->chosenChild(name) : std::nullopt;  // a volume may be chosen by its path
    }
    // The nodes were kept bottom up, so they are entered from the end: for c in b under top a,
    // below holds c then b, so b is opened in a before c is opened in b.
    for (auto it = below.rbegin(); folder && it != below.rend(); ++it) {
        folder = folder->child((*it)->nativeName());
    }
    return folder;
}

quint64 NodeTreeOperator::sumFolder(Folder& folder, bool spread) {
    const auto count = [](SumLevel& level) {
        for (const Folder::Entry& entry : level.folder.entries().value_or(std::vector<Folder::Entry>{})) {
            if (entry.kind == FileKind::Directory) {
                level.subfolders.push_back(entry.name);
            } else {
                level.total += static_cast<quint64>(entry.size);
            }
        }
    };
    std::vector<SumLevel> stack;
    stack.push_back({std::move(folder), spread});
    count(stack.back());
    for (;;) {
        SumLevel& level = stack.back();
        if (level.next == 0 && level.spread && level.subfolders.size() > 1) {
            // There is one slot per subfolder, so tasks write without a lock; the slots are added
            // up only after every task has returned.
            std::vector<quint64> sizes(level.subfolders.size());
            concurrentPerform(level.subfolders.size(), [&](std::size_t i) {
                if (auto inner = level.folder.child(level.subfolders[i])) {
                    sizes[i] = sumFolder(*inner, false);
                }
            });
            for (const quint64 size : sizes) {
                level.total += size;
            }
            level.next = level.subfolders.size();
        }
        if (level.next == level.subfolders.size()) {
            SumLevel done = std::move(stack.back());
            stack.pop_back();
            if (stack.empty()) {
                folder = std::move(done.folder);
                return done.total;
            }
            stack.back().total += done.total;
            if (!stack.back().folder.comeBackFrom(done.folder)) {
                stack.back().next = stack.back().subfolders.size();
            }
            continue;
        }
        const std::string& name = level.subfolders[level.next++];
        if (auto inner = level.folder.enter(name)) {
            const bool spreadBelow = level.spread && level.subfolders.size() == 1;
            stack.push_back({std::move(*inner), spreadBelow});
            count(stack.back());
        }
    }
}

void NodeTreeOperator::rootArrSortWithRootArr(FileNodeList& list) {
    // A stable sort keeps nodes of equal size in their present order, and mainSync returns only
    // once the sort is done.
    platform::mainSync([&] { std::stable_sort(list.begin(), list.end(), FileNode::largerFirst); });
}

void NodeTreeOperator::fileInsertFatherWithRootArr(FileNodeList& list, FileNodeList nodes) {
    orderForInsertion(nodes);
    mergeOrdered(list, std::move(nodes));
}

// Inserted one by one, a node goes ahead of the earlier ones of its size.
void NodeTreeOperator::orderForInsertion(FileNodeList& nodes) {
    // Reversing before the stable sort puts later nodes of a size first: A(5), B(5), C(9) become
    // C, B, A, the same order that inserting A, then B, then C gives.
    std::reverse(nodes.begin(), nodes.end());
    std::stable_sort(nodes.begin(), nodes.end(), FileNode::largerFirst);
}

void NodeTreeOperator::mergeOrdered(FileNodeList& list, FileNodeList ordered) {
    platform::mainSync([&] {
        // Into an unsorted list, each node goes before the first one that is not larger. Taking
        // `ordered` from its end, C, B, A above go into X(3), Y(7) as C, B, A, X, Y.
        if (!std::is_sorted(list.begin(), list.end(), FileNode::largerFirst)) {
            for (auto it = ordered.rbegin(); it != ordered.rend(); ++it) {
                auto& node = *it;
                const auto at = std::find_if(list.begin(), list.end(), [&](const auto& other) {
                    return other->size() <= node->size();
                });
                list.insert(at, std::move(node));
            }
            return;
        }
        // Into a list that is already largest first, a merge gives the order of one-by-one insertion without
        // moving the list once per node.
        if (list.empty()) {
            list = std::move(ordered);
            return;
        }
        FileNodeList merged;
        merged.reserve(list.size() + ordered.size());
        // On ties std::merge takes from its first range, so new nodes land ahead of list nodes of
        // their size, just as inserting before the first node that is not larger does.
        std::merge(std::make_move_iterator(ordered.begin()), std::make_move_iterator(ordered.end()),
                   std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
                   std::back_inserter(merged), FileNode::largerFirst);
        list = std::move(merged);
    });
}

void NodeTreeOperator::sortFatherSizeWithRootFileNode(FileNode* node, quint64 size) {
    platform::mainSync([&] {
        node->setSize(size);
        if (FileNode* father = node->father()) {
            std::stable_sort(father->children().begin(), father->children().end(), FileNode::largerFirst);
        } else if (opDelegate_ != nullptr) {
            opDelegate_->doRootArrSort();
        }
    });
}
