/*
 * Implements a compact tree node: names up to 24 bytes live inside the node and longer ones on the
 * heap, while children, a listed folder and rarely used fields live in a part made on first write.
 * A path is rebuilt by walking up the fathers to the first node that has its own path, a listed
 * folder, or no father. Background copies are registered in a process-wide list and counted; every
 * member that changes a node first calls `settleSnapshots`, which, while any copy is pending,
 * takes each pending copy itself through a `once_flag`, so the copy shows the tree as it was when
 * requested. Destruction and sorting use explicit work lists and do not recurse.
 */
#include "services/files/FileNode.h"

#include "platform/Allocator.h"
#include "platform/Dispatch.h"
#include "services/utilities/SystemFolder.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <utility>

// What a node made from a path, or drawn by the file list, keeps.
struct Extra {
    std::optional<QString> path;  // the node's path, which does not follow from its father's
    QRectF checkBoxRect;
    qint32 isButtonState = 0;
};

// Made only when one of these is needed, so most scanned leaves carry just a null pointer.
struct FileNode::Rare {
    FileNodeList children;
    QExplicitlySharedDataPointer<ListedFolder> listedIn;
    std::unique_ptr<Extra> extra;

    Extra& more() {
        if (!extra) {
            extra = std::make_unique<Extra>();
        }
        return *extra;
    }
};

// A snapshot waiting to be taken: by its worker, or by the first change to the tree, whoever comes first.
struct FileNode::PendingSnapshot {
    // Plain pointers into the live tree; they stay valid because any destruction or change settles
    // the snapshot first.
    std::vector<const FileNode*> roots;
    bool whole = false;
    // Whichever thread gets here first, the worker or a thread about to change the tree, copies;
    // the other waits and finds `taken` filled.
    std::once_flag once;
    FileNodeList taken;
};

namespace {

struct PendingList {
    std::mutex mutex;
    // Type-erased owners of `PendingSnapshot`s, so this list needs no access to the private type.
    std::vector<std::shared_ptr<void>> snapshots;
};

PendingList& pendingList() {
    static auto* list = new PendingList;  // never destroyed: a worker may still finish at exit
    return *list;
}

// Set while this thread takes a snapshot: its own new nodes must not wait for it.
thread_local bool t_takingSnapshot = false;

const FileNodeList& noChildren() {
    // Lets a const read of a node without the extra part return an empty list without making that
    // part.
    static const FileNodeList none;
    return none;
}

QString inFolder(const QString& folder, const QString& name) {
    // Avoids a doubled separator: "/" with "a" gives "/a", "/x" with "a" gives "/x/a".
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

}  // namespace

FileNode::FileNode(const QString& path, const QString& name, bool isDirectory, FileNode* father)
    : father_(father), isDirectory_(isDirectory) {
    const QByteArray utf8 = name.toUtf8();
    storeName({utf8.constData(), static_cast<size_t>(utf8.size())});
    // The path is kept only when it cannot be rebuilt: father "/x", name "a" and path "/x/a" keep
    // nothing, while a node without a father always keeps its path.
    if (father == nullptr || inFolder(father->path(), name) != path) {
        rare().more().path = path;
    }
}

FileNode::FileNode(FileNode* father, std::string_view nativeName, bool isDirectory)
    : father_(father), isDirectory_(isDirectory) {
    storeName(nativeName);
}

FileNode::FileNode(const QExplicitlySharedDataPointer<ListedFolder>& folder, std::string_view nativeName,
                   bool isDirectory)
    : isDirectory_(isDirectory) {
    storeName(nativeName);
    rare().listedIn = folder;
}

// The children go first, one level after another: a tree far deeper than the stack ends without recursion.
FileNode::~FileNode() {
    // A pending snapshot may still read this node, so it is taken before anything is freed.
    settleSnapshots();
    freeName();
    if (!rare_ || rare_->children.empty()) {
        return;
    }
    FileNodeList pending = std::move(rare_->children);
    while (!pending.empty()) {
        std::unique_ptr<FileNode> node = std::move(pending.back());
        pending.pop_back();
        // Each popped node loses its children before it is destroyed, so its own destructor finds
        // none and returns early.
        if (node->rare_) {
            for (auto& child : node->rare_->children) {
                pending.push_back(std::move(child));
            }
            node->rare_->children.clear();
        }
    }
}

void FileNode::storeName(std::string_view name) {
    // The previous name must have been freed first; `setName` calls `freeName` before this.
    nameLength_ = static_cast<std::uint32_t>(name.size());
    if (nameLength_ <= kShortName) {
        std::memcpy(name_.inPlace, name.data(), name.size());
        return;
    }
    auto apart = std::make_unique<char[]>(name.size());
    std::memcpy(apart.get(), name.data(), name.size());
    name_.apart = apart.release();  // owned by the node until `freeName`
}

void FileNode::freeName() {
    if (nameLength_ > kShortName) {
        // Frees the heap name when this scope ends.
        std::unique_ptr<char[]> owned(name_.apart);
    }
    nameLength_ = 0;
}

FileNode::Rare& FileNode::rare() {
    if (!rare_) {
        rare_ = std::make_unique<Rare>();
    }
    return *rare_;
}

const QString* FileNode::ownPath() const {
    return rare_ && rare_->extra && rare_->extra->path ? &*rare_->extra->path : nullptr;
}

const FileNode::ListedFolder* FileNode::listedIn() const {
    return rare_ ? rare_->listedIn.data() : nullptr;
}

QString FileNode::name() const {
    const std::string_view native = nativeName();
    return QString::fromUtf8(native.data(), static_cast<qsizetype>(native.size()));
}

void FileNode::setName(const QString& name) {
    settleSnapshots();
    freeName();
    const QByteArray utf8 = name.toUtf8();
    storeName({utf8.constData(), static_cast<size_t>(utf8.size())});
}

QString FileNode::path() const {
    QVarLengthArray<const FileNode*, 32> below;
    const FileNode* node = this;
    // Example: a child "x.txt" of a root "docs" listed in "/data" gives "/data/docs/x.txt"; up to
    // 32 levels are gathered without a heap allocation.
    while (node->ownPath() == nullptr && node->listedIn() == nullptr && node->father_ != nullptr) {
        below.append(node);
        node = node->father_;
    }
    QString path;
    if (const QString* own = node->ownPath()) {
        path = *own;
    } else if (const ListedFolder* folder = node->listedIn()) {
        path = inFolder(folder->path, node->name());
    } else {
        path = node->name();
    }
    for (auto it = below.crbegin(); it != below.crend(); ++it) {
        // A base that already ends in '/', such as "/", gets no second separator.
        if (!path.endsWith(u'/')) {
            path += u'/';
        }
        path += (*it)->name();
    }
    return path;
}

void FileNode::setPath(const QString& path) {
    settleSnapshots();
    rare().more().path = path;
}

void FileNode::setIsDirectory(bool isDirectory) {
    settleSnapshots();
    isDirectory_ = isDirectory;
}

bool FileNode::isSystemFile() const {
    return SystemFolder::isSystemFileWithFilePath(path());
}

FileNodeList& FileNode::children() {
    // The caller may change the list through the returned reference, so a pending snapshot is
    // taken first.
    settleSnapshots();
    return rare().children;
}

const FileNodeList& FileNode::children() const {
    return rare_ ? rare_->children : noChildren();
}

void FileNode::setState(qint64 state) {
    settleSnapshots();
    state_.store(static_cast<std::int8_t>(state));
}

void FileNode::setFather(FileNode* father) {
    settleSnapshots();
    // The current path is fixed before the father changes, so moving the node keeps the path it
    // had.
    if (ownPath() == nullptr) {
        setPath(path());  // the path stays what it was
    }
    father_ = father;
}

void FileNode::setSize(quint64 size) {
    settleSnapshots();
    size_ = size;
}

qint32 FileNode::isButtonState() const {
    return rare_ && rare_->extra ? rare_->extra->isButtonState : 0;
}

void FileNode::setIsButtonState(qint32 value) {
    settleSnapshots();
    rare().more().isButtonState = value;
}

QRectF FileNode::checkBoxRect() const {
    return rare_ && rare_->extra ? rare_->extra->checkBoxRect : QRectF();
}

void FileNode::setCheckBoxRect(const QRectF& rect) {
    settleSnapshots();
    rare().more().checkBoxRect = rect;
}

QString FileNode::displayName() const {
    const QString full = path();
    qsizetype end = full.size();
    // Trailing slashes are dropped, but never the first character: "/a/b/" gives "b", and "///"
    // gives "/". A path with no slash is returned whole.
    while (end > 1 && full.at(end - 1) == QLatin1Char('/')) {
        --end;
    }
    const QString trimmed = full.left(end);
    if (trimmed == QStringLiteral("/")) {
        return trimmed;
    }
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

void FileNode::decendingSort() {
    std::vector<FileNode*> pending{this};
    while (!pending.empty()) {
        // The non-const `children()` makes the extra part on every node visited, leaves included;
        // the stable sort keeps the previous order among equal sizes.
        FileNodeList& list = pending.back()->children();
        pending.pop_back();
        std::stable_sort(list.begin(), list.end(), largerFirst);
        for (const auto& child : list) {
            pending.push_back(child.get());
        }
    }
}

// The root `node` and, below each node that the copy enters, its children, copied one level after another.
std::unique_ptr<FileNode> FileNode::copyOf(const FileNode& node, bool whole) {
    const auto copyOne = [](const FileNode& from, FileNode* father) {
        auto copy = std::make_unique<FileNode>(father, from.nativeName(), from.isDirectory_);
        if (from.rare_ && from.rare_->listedIn) {
            copy->rare().listedIn = from.rare_->listedIn;
        }
        if (from.rare_ && from.rare_->extra) {
            copy->rare().extra = std::make_unique<Extra>(*from.rare_->extra);
        }
        // A copied root has no father, so one that could only rebuild its path through a father
        // stores its full path instead.
        if (father == nullptr && !copy->listedIn() && copy->ownPath() == nullptr) {
            copy->rare().more().path = from.path();
        }
        copy->state_.store(from.state_.load());
        copy->size_ = from.size_;
        copy->isExpand_ = from.isExpand_;
        return copy;
    };
    auto root = copyOne(node, nullptr);
    std::vector<std::pair<const FileNode*, FileNode*>> pending{{&node, root.get()}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        // Example: a partly checked folder gets its children copied, while a checked or unchecked
        // one is copied with none, whatever lies below it.
        if ((!whole && from->state() != kPartlyChecked) || !from->rare_ || from->rare_->children.empty()) {
            continue;
        }
        FileNodeList& children = to->rare().children;
        children.reserve(from->rare_->children.size());
        for (const auto& child : from->rare_->children) {
            children.push_back(copyOne(*child, to));
            pending.emplace_back(child.get(), children.back().get());
        }
    }
    return root;
}

FileNodeList FileNode::checkedSnapshot(const FileNodeList& roots) {
    FileNodeList copies;
    copies.reserve(roots.size());
    for (const auto& root : roots) {
        copies.push_back(copyOf(*root, false));
    }
    return copies;
}

void FileNode::take(PendingSnapshot& pending) {
    std::call_once(pending.once, [&] {
        // Marks this thread so changes it makes while copying do not try to settle the same
        // snapshot again.
        t_takingSnapshot = true;
        pending.taken.reserve(pending.roots.size());
        for (const FileNode* root : pending.roots) {
            pending.taken.push_back(copyOf(*root, pending.whole));
        }
        t_takingSnapshot = false;
    });
}

void FileNode::takePendingSnapshots() {
    if (t_takingSnapshot) {
        return;
    }
    std::vector<std::shared_ptr<void>> pending;
    {
        const std::lock_guard lock(pendingList().mutex);
        // The list is copied under the lock and taken outside it, so the worker can unregister
        // meanwhile; the copied owners keep each snapshot alive.
        pending = pendingList().snapshots;
    }
    for (const auto& snapshot : pending) {
        take(*static_cast<PendingSnapshot*>(snapshot.get()));
    }
}

void FileNode::checkedSnapshotInBackground(const FileNodeList& roots,
                                           std::function<void(FileNodeList)> done) {
    copyInBackground(roots, false, std::move(done));
}

void FileNode::wholeCopyInBackground(const FileNodeList& roots, std::function<void(FileNodeList)> done) {
    copyInBackground(roots, true, std::move(done));
}

// A large tree is made on one worker thread and let go on another: its pages go back to the system only when
// asked for, once the last of the releases under way has ended.
void FileNode::releaseInBackground(SharedFileNodeList list) {
    if (!list) {
        return;
    }
    pendingReleases_.fetch_add(1);
    platform::globalAsync([list = std::move(list)]() mutable {
        list.reset();
        // `fetch_sub` returns the previous value, so 1 means this was the last release under way.
        if (pendingReleases_.fetch_sub(1) == 1) {
            platform::releaseFreedMemory();
        }
    });
}

void FileNode::copyInBackground(const FileNodeList& roots, bool whole,
                                std::function<void(FileNodeList)> done) {
    // The snapshot is registered and counted before this call returns, so any change made
    // afterwards finds it and takes it first.
    auto pending = std::make_shared<PendingSnapshot>();
    pending->whole = whole;
    pending->roots.reserve(roots.size());
    for (const auto& root : roots) {
        pending->roots.push_back(root.get());
    }
    {
        const std::lock_guard lock(pendingList().mutex);
        pendingList().snapshots.push_back(pending);
        pendingSnapshots_.fetch_add(1, std::memory_order_release);
    }
    platform::globalAsync([pending, done = std::move(done)] {
        // Returns at once if a change to the tree has already taken it; `done` then runs on the
        // worker with the result.
        take(*pending);
        {
            const std::lock_guard lock(pendingList().mutex);
            std::erase(pendingList().snapshots, pending);
            pendingSnapshots_.fetch_sub(1, std::memory_order_release);
        }
        done(std::move(pending->taken));
    });
}
