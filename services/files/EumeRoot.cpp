/*
 * Scans a root path on the global queue and fills the shared list of root nodes through steps run
 * on the main thread. `eumeAllRootFileNodeWithRootArr` installs the list and a fresh tree
 * operator, then lists the top level and hands files and folders over at once, folders unsized.
 * `getRootNodeListWithPath` then runs a deep scan: files first, then each top-level folder sized
 * by helper tasks and handed over in batches about every 100 ms. Each scan shares a `Run` with its
 * workers; starting another scan or destroying the scanner clears its owner, so later steps of the
 * old scan do nothing. `getProgress` reads the run's counters, and `getNodeListWithFaterNode`
 * lists one node's children on demand.
 */
#include "services/files/EumeRoot.h"

#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/Folder.h"

#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

using platform::FileKind;
using platform::FileSystem;
using platform::Folder;

namespace {

// How often a deep scan hands what it has walked to the main thread.
constexpr std::chrono::milliseconds kHandOverPeriod{100};

// Names on disk are raw bytes; they are read as UTF-8 so they can be compared with the skip list.
QString decoded(const std::string& name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

using ListedFolder = QExplicitlySharedDataPointer<FileNode::ListedFolder>;

// A link is one item, never a folder, even when it leads to one: what it leads to may lie on another disk.
std::unique_ptr<FileNode> sized(std::unique_ptr<FileNode> node, const Folder::Entry& entry) {
    // Folders keep size 0 here; a deep scan sets it once the folder has been walked.
    if (!node->isDirectory()) {
        node->setSize(static_cast<quint64>(entry.size));
    }
    return node;
}

// A root for an entry of the folder a scan lists.
std::unique_ptr<FileNode> rootForEntry(const ListedFolder& folder, const Folder::Entry& entry) {
    // The node stores only its name and the shared listed folder; its path is rebuilt from them
    // when asked.
    return sized(std::make_unique<FileNode>(folder, entry.name, entry.kind == FileKind::Directory), entry);
}

// Compares raw bytes, so the order is byte order and not locale order: "B" sorts before "a".
void sortByName(std::vector<Folder::Entry>& entries) {
    std::sort(entries.begin(), entries.end(),
              [](const Folder::Entry& a, const Folder::Entry& b) { return a.name < b.name; });
}

}  // namespace

// What a background scan shares with its scanner. `owner` is cleared on the main thread when the scanner
// dies or starts another scan, so a hand-over, which runs there too, never reaches a dead scanner.
struct EumeRoot::Run {
    // The run keeps its own hold on the operator, so its workers still reach the stopped operator
    // after the scanner has replaced `treeOperator_`.
    Run(EumeRoot* self, std::shared_ptr<NodeTreeOperator> op) : owner(self), treeOperator(std::move(op)) {}

    bool abandoned() const { return owner.load() == nullptr; }
    // True once the scanner has let the run go, or once the operator it started with has been told
    // to stop.
    bool stopped() const { return abandoned() || treeOperator->isStopScan(); }
    void onMain(const std::function<void(EumeRoot&)>& step) const {
        // The owner is read on the main thread, where it is also cleared, so a step never runs
        // after its run has been abandoned.
        platform::mainSync([&] {
            if (EumeRoot* self = owner.load()) {
                step(*self);
            }
        });
    }

    std::atomic<EumeRoot*> owner;
    const std::shared_ptr<NodeTreeOperator> treeOperator;
    // The number of top-level entries the scan will hand over; `eumeFileCount` counts those handed
    // over so far, and `ended` is set by `endRun`.
    std::atomic<int> allFileCount{0};
    std::atomic<int> eumeFileCount{0};
    std::atomic_bool ended{false};
};

struct EumeRoot::TopLevel {
    // Empty when the folder could not be opened; `entries` is then empty too. `listed` is shared
    // by every root made from the entries.
    std::optional<Folder> folder;
    std::vector<Folder::Entry> entries;
    ListedFolder listed;
};

// The top-level folders of a deep scan, walked by helpers from the global queue; each finished one is noted
// for the next hand-over.
struct EumeRoot::FolderWalk {
    Folder folder;
    // `names`, `nodes` and `sizes` are parallel: index i is one top-level folder.
    std::vector<std::string> names;
    FileNodeList nodes;
    std::vector<quint64> sizes;
    bool spread = false;
    // The next index a helper claims; each index is claimed by exactly one helper.
    std::atomic<std::size_t> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    // Indexes finished since the main loop last took a batch, guarded by `mutex`; `done` counts
    // all finished so far.
    std::vector<std::size_t> finished;
    std::size_t done = 0;

    explicit FolderWalk(Folder top) : folder(std::move(top)) {}

    void drain(const Run& run) {
        // Once the run stops, the remaining indexes are still claimed and marked finished,
        // unsized, so `done` reaches the total and the waiting loop ends.
        for (std::size_t i = next++; i < nodes.size(); i = next++) {
            if (!run.stopped()) {
                sizes[i] = run.treeOperator->getFileSizeIn(folder, names[i], nodes[i].get(), spread);
            }
            // `sizes[i]` is written before the index is published under the lock, so the main loop
            // reads it only after it has been written.
            const std::lock_guard lock(mutex);
            finished.push_back(i);
            ++done;
            changed.notify_all();
        }
    }
};

EumeRoot::EumeRoot() = default;

EumeRoot::~EumeRoot() {
    // Abandoned first, so no step of the running scan reaches this object; the operator is then
    // stopped so its workers return.
    abandonRun();
    if (treeOperator_) {
        treeOperator_->stopScan();
        treeOperator_->setOpDelegate(nullptr);
    }
}

bool EumeRoot::isSkipName(const QString& name) {
    static constexpr std::array<QLatin1String, 8> names = {
        QLatin1String(".DS_Store"), QLatin1String(".Trashes"),   QLatin1String(".Trash"),
        QLatin1String(".vol"),      QLatin1String(".fseventsd"), QLatin1String(".Spotlight-V100"),
        QLatin1String(".Volumes"),  QLatin1String(".Volume")};
    // Exact, case-sensitive match of the whole name.
    return std::find(names.begin(), names.end(), name) != names.end();
}

void EumeRoot::abandonRun() {
    if (run_) {
        run_->owner.store(nullptr);
    }
}

std::shared_ptr<EumeRoot::Run> EumeRoot::startRun() {
    // Only one run is live at a time: the previous one loses its owner before the new one is made.
    abandonRun();
    run_ = std::make_shared<Run>(this, treeOperator_);
    return run_;
}

void EumeRoot::eumeAllRootFileNodeWithRootArr(SharedFileNodeList rootArr, const QString& rootPath) {
    // The old operator is stopped so the old run's workers return; the new run gets a fresh
    // operator that has not been stopped.
    rootNodeArr_ = std::move(rootArr);
    if (treeOperator_) {
        treeOperator_->stopScan();
    }
    treeOperator_ = std::make_shared<NodeTreeOperator>();
    treeOperator_->setOpDelegate(this);
    platform::globalAsync([run = startRun(), rootPath] { eumeRootListNode(run, rootPath); });
}

void EumeRoot::getRootNodeListWithPath(const QString& rootPath) {
    // Needs the root list installed by `eumeAllRootFileNodeWithRootArr`; before that the call does
    // nothing.
    if (!rootNodeArr_) {
        return;
    }
    platform::globalAsync([run = startRun(), rootPath] { deepScan(run, rootPath); });
}

std::optional<EumeRoot::TopLevel> EumeRoot::topLevelEntries(const std::shared_ptr<Run>& run,
                                                            const QString& rootPath, bool skipSystemNames) {
    // A path that is not a folder ends the run at once: a file becomes the only root, named after
    // its last path component and sized, while a missing path adds nothing. `nullopt` tells the
    // caller there is nothing left to scan.
    const FileKind kind = FileSystem::info(rootPath, true).kind;
    if (kind != FileKind::Directory) {
        std::unique_ptr<FileNode> file;
        if (kind != FileKind::Missing) {
            file = std::make_unique<FileNode>(rootPath, QString(), false, nullptr);
            file->setName(file->displayName());
            file->setSize(NodeTreeOperator::getOneFileSizeWithPath(rootPath));
        }
        run->onMain([&](EumeRoot& self) {
            if (file) {
                self.insertFileInRootArrWithFile(std::move(file));
            }
            self.endRun();
        });
        // `allFileCount` stays 0 on this path, so progress reads 0 until `endRun` makes it 100.
        return std::nullopt;
    }
    TopLevel top{Folder::open(rootPath), {}, FileNode::ListedFolder::make(rootPath)};
    if (top.folder) {
        top.entries = top.folder->entries().value_or(std::vector<Folder::Entry>{});
    }
    // Only the shallow listing drops system names; the deep scan keeps every entry.
    if (skipSystemNames) {
        std::erase_if(top.entries,
                      [](const Folder::Entry& entry) { return isSkipName(decoded(entry.name)); });
    }
    sortByName(top.entries);
    run->allFileCount.store(static_cast<int>(top.entries.size()));
    return top;
}

void EumeRoot::eumeRootListNode(const std::shared_ptr<Run>& run, const QString& rootPath) {
    const auto top = topLevelEntries(run, rootPath, true);
    if (!top) {
        return;
    }
    FileNodeList files;
    FileNodeList folders;
    for (const Folder::Entry& entry : top->entries) {
        // Only abandonment is checked here; a stop request still lets the listing be handed over
        // and ended.
        if (run->abandoned()) {
            return;
        }
        auto node = rootForEntry(top->listed, entry);
        (node->isDirectory() ? folders : files).push_back(std::move(node));
    }
    // Only files have sizes to order by; the unsized folders follow in name order.
    NodeTreeOperator::orderForInsertion(files);
    run->onMain([&](EumeRoot& self) {
        self.handOver(std::move(files), std::move(folders));
        self.endRun();
    });
}

void EumeRoot::deepScan(const std::shared_ptr<Run>& run, const QString& rootPath) {
    auto top = topLevelEntries(run, rootPath, false);
    if (!top) {
        return;
    }
    FileNodeList files;
    std::shared_ptr<FolderWalk> walk;
    if (top->folder) {
        walk = std::make_shared<FolderWalk>(std::move(*top->folder));
    }
    for (const Folder::Entry& entry : top->entries) {
        auto node = rootForEntry(top->listed, entry);
        if (node->isDirectory() && walk) {
            walk->names.push_back(entry.name);
            walk->nodes.push_back(std::move(node));
        } else {
            files.push_back(std::move(node));
        }
    }
    // A stopped scan returns without `endRun`, so `ended` stays false and progress stays below
    // 100.
    if (run->stopped()) {
        return;
    }
    NodeTreeOperator::orderForInsertion(files);
    // Files are handed over before any folder is walked, so they appear first.
    run->onMain([&](EumeRoot& self) { self.handOver(std::move(files), {}); });
    if (walk && !walkTopLevelFolders(run, walk)) {
        return;
    }
    run->onMain([](EumeRoot& self) { self.endRun(); });
}

bool EumeRoot::walkTopLevelFolders(const std::shared_ptr<Run>& run, std::shared_ptr<FolderWalk> walk) {
    // Example: with 3 folders and 8 ideal threads, 3 helpers run and `spread` is true; with 20
    // folders, 8 helpers share them and `spread` is false.
    const std::size_t count = walk->nodes.size();
    const auto threads = static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()));
    walk->sizes.resize(count);
    walk->spread = count < threads;  // few folders: each walks its own subfolders side by side
    for (std::size_t h = 0; h < std::min(count, threads); ++h) {
        platform::globalAsync([run, walk] { walk->drain(*run); });
    }
    // With no folders the loop is skipped and the walk counts as complete.
    for (bool all = count == 0; !all;) {
        std::vector<std::size_t> batch;
        {
            std::unique_lock lock(walk->mutex);
            // Wakes when every folder is done, or after the hand-over period at the latest, so
            // finished folders appear without waiting for the slow ones.
            walk->changed.wait_for(lock, kHandOverPeriod, [&] { return walk->done == count; });
            batch.swap(walk->finished);
            all = walk->done == count;
        }
        // Returns without waiting for the helpers; they hold their own references to `run` and
        // `walk`, so both outlive this call.
        if (run->stopped()) {
            return false;
        }
        FileNodeList folders;
        for (const std::size_t i : batch) {
            // Each index appears in a batch exactly once, so every node is moved out only once.
            walk->nodes[i]->setSize(walk->sizes[i]);
            folders.push_back(std::move(walk->nodes[i]));
        }
        NodeTreeOperator::orderForInsertion(folders);
        // A period with no finished folder makes no hand-over.
        if (!folders.empty()) {
            run->onMain([&](EumeRoot& self) { self.handOver(std::move(folders), {}); });
        }
    }
    return true;
}

// `sized` go in by size (files, and the folders of a deep scan once walked), ordered by
// `orderForInsertion` where they were made; `unsized` (the folders of a shallow scan) follow in listing
// order.
void EumeRoot::handOver(FileNodeList sized, FileNodeList unsized) {
    // Counted before the lists are moved from. `run_` here is the run whose step this is, since
    // steps of an abandoned run never reach this object.
    const auto count = static_cast<int>(sized.size() + unsized.size());
    if (!sized.empty()) {
        treeOperator_->mergeOrdered(*rootNodeArr_, std::move(sized));
    }
    for (auto& folder : unsized) {
        rootNodeArr_->push_back(std::move(folder));
    }
    // Every handed-over item raises progress, whether it was merged by size or appended.
    run_->eumeFileCount.fetch_add(count);
}

void EumeRoot::endRun() {
    // Makes `getProgress` report 100 whatever the counters say.
    run_->ended.store(true);
    if (eumeDelegate_ != nullptr) {
        eumeDelegate_->endScan();
    }
}

// The folder is reached by its name as stored on disk below its father's, as deep as it lies. What cannot be
// reached so is judged by its path: a file lists itself, a link nothing (nothing of another disk comes in
// through it), a folder of another volume or one that cannot be read as empty.
void EumeRoot::getNodeListWithFaterNode(FileNode* node) {
    // New children are appended to any already under the node.
    FileNodeList found;
    if (auto folder = NodeTreeOperator::folderOf(*node)) {
        auto entries = folder->entries().value_or(std::vector<Folder::Entry>{});
        sortByName(entries);
        for (const Folder::Entry& entry : entries) {
            found.push_back(sized(
                std::make_unique<FileNode>(node, entry.name, entry.kind == FileKind::Directory), entry));
        }
    } else {
        const QString path = node->path();
        const FileKind kind = FileSystem::info(path).kind;
        if (kind == FileKind::Missing || kind == FileKind::SymLink) {
            return;
        }
        // A plain file lists itself as its only child, with its own path and size; a folder that
        // cannot be reached adds nothing.
        if (kind != FileKind::Directory) {
            found.push_back(std::make_unique<FileNode>(path, node->name(), false, node));
            found.back()->setSize(NodeTreeOperator::getOneFileSizeWithPath(path));
        }
    }
    // Children inherit the state: an unchecked node's children are unchecked, and those of a
    // checked or partly checked node are checked.
    const qint64 state = node->state() == FileNode::kUnchecked ? FileNode::kUnchecked : FileNode::kChecked;
    FileNodeList& children = node->children();
    for (auto& child : found) {
        child->setState(state);
        children.push_back(std::move(child));
    }
    if (eumeDelegate_ != nullptr) {
        eumeDelegate_->endEumeNode();
    }
}

void EumeRoot::insertFileInRootArrWithFile(std::unique_ptr<FileNode> node) {
    // Without a root list the node is dropped.
    if (!rootNodeArr_) {
        return;
    }
    FileNodeList one;
    one.push_back(std::move(node));
    treeOperator_->fileInsertFatherWithRootArr(*rootNodeArr_, std::move(one));
}

void EumeRoot::doRootArrSort() {
    if (rootNodeArr_ && treeOperator_) {
        treeOperator_->rootArrSortWithRootArr(*rootNodeArr_);
    }
}

// Example: 40 top-level entries with 10 handed over gives 25; with no entries and no end it gives
// 0.
float EumeRoot::getProgress() const {
    if (!run_) {
        return 0.0F;
    }
    if (run_->ended.load()) {
        return 100.0F;
    }
    const int all = run_->allFileCount.load();
    return all <= 0 ? 0.0F
                    : static_cast<float>(run_->eumeFileCount.load()) * 100.0F / static_cast<float>(all);
}

void EumeRoot::stopScan() {
    // The running scan's workers see the stop and return without ending the run.
    if (treeOperator_) {
        treeOperator_->stopScan();
    }
}

int EumeRoot::allFileCount() const {
    return run_ ? run_->allFileCount.load() : 0;
}

int EumeRoot::eumeFileCount() const {
    return run_ ? run_->eumeFileCount.load() : 0;
}
