#include "services/files/DoCopyFiles.h"

#include "platform/Dispatch.h"
#include "platform/Folder.h"
#include "platform/FolderWalk.h"
#include "platform/LogCategories.h"
#include "platform/PathFailure.h"
#include "platform/ReadablePath.h"
#include "platform/TreeCopy.h"
#include "platform/VolumeFence.h"
#include "services/files/NodeWalk.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

using platform::Folder;
using platform::FolderWalk;
using Role = FolderWalk::Role;

namespace {

QString numberedName(const QString& name, int number) {
    // A leading dot starts a hidden name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot + 1) : QString();
    // One substitution: a "%2" inside the name stays text.
    if (extension.isEmpty() || extension == QStringLiteral(" ")) {
        return QStringLiteral("%1 %2").arg(base, QString::number(number));
    }
    return QStringLiteral("%1 %2.%3").arg(base, QString::number(number), extension);
}

// The node's own name when it is free in `folder`, else the first free numbered one.
std::string freeName(const Folder& folder, const FileNode& node) {
    std::string candidate(node.nativeName());
    for (int number = 1; folder.has(candidate); ++number) {
        candidate = numberedName(node.name(), number).toStdString();
    }
    return candidate;
}

// What a failed write says when the destination is full.
bool isFull(int error) {
    return error == ENOSPC || error == EDQUOT;
}

// What a failure says when the destination itself may have gone.
bool mayBeGone(int error) {
    return error == ENOENT || error == ENODEV || error == EIO || error == ENXIO || error == ESTALE;
}

// `node` lies below `folder` in the tree.
bool isBelow(const FileNode& node, const FileNode& folder) {
    for (const FileNode* at = node.father(); at != nullptr; at = at->father()) {
        if (at == &folder) {
            return true;
        }
    }
    return false;
}

}  // namespace

// One run, shared between the worker and its block on the global queue. `owner` is cleared on the main thread
// when the worker dies or starts again, and every report runs there too. The run's walk tells it each entry
// and each failure on the run's thread.
class DoCopyFiles::Run : public platform::TreeCopy, public std::enable_shared_from_this<Run> {
public:
    Run(DoCopyFiles* owner, const QString& copyPath, std::function<void(const QString&)> gate)
        : TreeCopy({}, true), owner_(owner), destinationPath_(copyPath), gate_(std::move(gate)) {}

    void abandon() { owner_.store(nullptr); }
    bool isCancel() const { return isCancel_.load(); }
    void setIsCancel(bool cancel) { isCancel_.store(cancel); }
    bool isRunning() const { return running_.load(); }

    void copyRoots(FileNodeList roots) {
        if (destinationPath_.startsWith(QLatin1Char('/'))) {
            destination_ = Folder::open(destinationPath_, false);
        }
        if (destination_) {
            setSkip(destination_->identity());
        }
        mounts_ = platform::VolumeFence::current();
        {
            files::NodeWalk walk(*this, destination_ ? &*destination_ : nullptr);
            copyEach(walk, roots);
        }
        settlePath();
        roots.clear();
        destination_.reset();  // nothing of the destination stays open: its volume may be ejected
        running_.store(false);
        platform::mainAsync([run = shared_from_this()] {
            DoCopyFiles* owner = run->owner_.load();
            if (owner != nullptr && owner->delegate_ != nullptr) {
                owner->delegate_->copyStopped();
            }
        });
    }

    // What the walk asks and tells, on this run's thread.
    bool goOn() override { return !hasEnded() && !endNow_.load(); }
    int visit(const FolderWalk::Entry& entry) override {
        return pass(entry) ? TreeCopy::visit(entry) : kSkipped;
    }
    int enter(const FolderWalk::Entry& entry, Folder& inner, std::optional<Folder>& companion) override {
        if (!pass(entry)) {
            return kSkipped;
        }
        const int error = TreeCopy::enter(entry, inner, companion);
        const bool intoItself = destination_ && inner.identity() == destination_->identity();
        destinationFailed_ = error > 0 && entry.role == Role::OnTheWay && !intoItself;
        return error;
    }
    // A full destination, or one that has gone, ends the run at once with that reason; anything else fails
    // the item, and the run goes on.
    bool failed(const platform::PathFailure& failure) override {
        if (isFull(failure.error) || (mayBeGone(failure.error) && !destinationStands())) {
            record(destinationPath_, failure.error);
            endNow_.store(true);
            return false;
        }
        record(platform::readablePath(failure.path), failure.error);
        return true;
    }

protected:
    // Inside a folder the copy made, chosen items are the entries of one folder: their names are free.
    std::string nameOfCopy(const FolderWalk::Entry& entry) override {
        return entry.companion->made() ? std::string(entry.name) : freeName(*entry.companion, *item_);
    }
    // The destination is the new folder made for this copy.
    bool isOwn(const Folder& folder) override {
        return folder.made() || (destination_ && &folder == &*destination_);
    }
    bool goOnWithin(const FolderWalk::Entry& entry) override {
        if (gate_) {
            gate_(entry.folder.macPathOf(entry.name));
        }
        return goOn();
    }

private:
    void copyEach(files::NodeWalk& walk, const FileNodeList& roots) {
        const std::size_t count = roots.size();
        for (std::size_t i = 0; i < count && !hasEnded(); ++i) {
            if (i == 0) {
                report([](DoCopyFilesDelegate& delegate) { delegate.topCopyProgress(5.0F); });
            }
            copyRoot(walk, *roots[i]);
            if (endNow_.load()) {
                reportFailure();
                break;
            }
            if (hasEnded()) {
                break;
            }
            if (destination_ && mountsChanged() && !destinationStands()) {
                qCWarning(lcServices) << "copy destination folder gone:" << destinationPath_;
                record(destinationPath_, ENODEV);
                reportFailure();
                break;
            }
            const auto percent = static_cast<float>(std::max<std::size_t>(5, 100 * (i + 1) / count));
            qCDebug(lcServices, "aa-----%f", static_cast<double>(percent));
            if (i + 1 == count && !anyItemFailed_ && destination_ && !destination_->flush()) {
                record(destinationPath_, errno);
            }
            if (i + 1 == count && anyItemFailed_) {
                reportFailure();
                break;
            }
            report([percent](DoCopyFilesDelegate& delegate) { delegate.topCopyProgress(percent); });
        }
        sendReports(true);
    }

    // The checked items of the root, each reached through the partly checked folders above it, which are
    // made anew in the copy (a real folder already standing at such a name is reused). A partly checked node
    // that is no folder any more (the tree was made before it changed) is one item, copied as such.
    void copyRoot(files::NodeWalk& walk, const FileNode& root) {
        const FileNode* passedBy = nullptr;  // a node whose chosen items below cannot be reached
        for (const FileNode* item : files::chosenItems(root)) {
            if (!goOn()) {
                return;
            }
            if (passedBy != nullptr && isBelow(*item, *passedBy)) {
                continue;
            }
            if (walk.reach(*item)) {
                copyItem(walk, *item, item == &root);
                continue;
            }
            const FileNode* blocked = walk.blocked();
            if (destinationFailed_ || !walk.failure()) {
                missingFolder(walk.failure() ? walk.failure()->error : ENOENT);
                return;
            }
            if (blocked != nullptr && walk.failure()->error == ENOTDIR) {
                copyItem(walk, *blocked, blocked == &root);
            } else {
                // The root's own folder that cannot be opened fails the root.
                const platform::PathFailure failure =
                    blocked != nullptr
                        ? *walk.failure()
                        : platform::PathFailure{root.path().toStdString(), walk.failure()->error};
                qCWarning(lcServices).noquote() << "cannot reach" << failure.text();
                if (!failed(failure)) {
                    return;
                }
            }
            passedBy = blocked != nullptr ? blocked : &root;
        }
        walk.finish();
    }

    void copyItem(files::NodeWalk& walk, const FileNode& node, bool top) {
        if (top) {
            report([path = node.path()](DoCopyFilesDelegate& delegate) { delegate.topCopyFilePath(path); });
        }
        sendReports(false);
        if (!top) {
            reportPath(node);
        }
        if (gate_) {
            gate_(node.path());
        }
        if (!goOn()) {
            return;
        }
        if (!destination_) {
            missingFolder(ENOENT);
            return;
        }
        item_ = &node;
        if (walk.walk(node)) {
            qCDebug(lcServices, "error--(null)");
        } else if (walk.failure()) {
            qCWarning(lcServices, "error--could not copy %s", qUtf8Printable(node.path()));
        }
    }

    // Before each entry inside a chosen folder: whether to go on once the gate has let the run pass.
    bool pass(const FolderWalk::Entry& entry) {
        if (!gate_ || entry.role != Role::Inside) {
            return true;
        }
        gate_(entry.folder.macPathOf(entry.name));
        return goOn();
    }

    // Writes through the open folder go on landing in it after its volume is unmounted or unplugged, where
    // nothing reaches them: once something was mounted or unmounted, only the folder still standing at its
    // path means the items arrived.
    bool mountsChanged() {
        auto now = platform::VolumeFence::current();
        const bool changed = now != mounts_;
        mounts_ = std::move(now);
        return changed;
    }
    bool destinationStands() const {
        const std::optional<Folder> now = Folder::open(destinationPath_, false);
        return now && destination_ && now->identity() == destination_->identity();
    }

    bool hasEnded() const { return isCancel() || failureReported_ || owner_.load() == nullptr; }

    void record(const QString& path, int error) {
        anyItemFailed_ = true;
        const std::lock_guard lock(failuresMutex_);
        if (failures_.size() < kKeptFailures) {
            failures_.push_back({path, platform::reasonText(error), error});
        }
        ++failureCount_;
    }

    // Queued on this thread, and delivered in order on the main thread by `sendReports`; dropped after a
    // cancel or a failure report.
    void report(std::function<void(DoCopyFilesDelegate&)> call) { pending_.push_back(std::move(call)); }

    // Hands what is queued to the main thread in one batch, once the batch before has been delivered, and
    // goes on meanwhile: the run copies an item while the window is told of it, and is never more than that
    // one item ahead. With `wait`, also waits for this batch: the run's last word.
    void sendReports(bool wait) {
        if (sent_) {
            sent_->wait();
            sent_.reset();
        }
        if (!pending_.empty()) {
            sent_ = platform::mainStart([run = shared_from_this(), batch = std::exchange(pending_, {})] {
                for (const auto& call : batch) {
                    DoCopyFiles* owner = run->owner_.load();
                    if (owner != nullptr && owner->delegate_ != nullptr && !run->hasEnded()) {
                        call(*owner->delegate_);
                    }
                }
            });
        }
        if (wait && sent_) {
            sent_->wait();
            sent_.reset();
        }
    }

    // The path of an item below the top level goes without waiting; a path not yet shown when the next comes
    // is passed over, so that thousands of small items do not wait for the screen one by one. Only the path
    // shown is made, on the main thread while the run's nodes live, else by `settlePath` before they go.
    void reportPath(const FileNode& node) {
        const std::lock_guard lock(pathMutex_);
        pendingNode_ = &node;
        if (std::exchange(pathPosted_, true)) {
            return;
        }
        platform::mainAsync([run = shared_from_this()] {
            QString shown;
            {
                const std::lock_guard pathLock(run->pathMutex_);
                shown = run->pendingNode_ != nullptr ? run->pendingNode_->path() : run->pendingPath_;
                run->pendingNode_ = nullptr;
                run->pathPosted_ = false;
            }
            DoCopyFiles* owner = run->owner_.load();
            if (owner != nullptr && owner->delegate_ != nullptr && !run->hasEnded()) {
                owner->delegate_->topCopyFilePath(shown);
            }
        });
    }

    void settlePath() {
        const std::lock_guard lock(pathMutex_);
        if (pendingNode_ != nullptr) {
            pendingPath_ = pendingNode_->path();
            pendingNode_ = nullptr;
        }
    }

    // The run's last word: nothing after it is delivered.
    void reportFailure() {
        report([this](DoCopyFilesDelegate& delegate) {
            DoCopyFiles* owner = owner_.load();
            {
                const std::lock_guard lock(failuresMutex_);
                owner->failures_ = failures_;
                owner->failureCount_ = failureCount_;
            }
            delegate.copyFileError();
            failureReported_ = true;
        });
        sendReports(true);
        failureReported_ = true;
    }

    void missingFolder(int error) {
        qCWarning(lcServices) << "copy destination folder missing:" << destinationPath_;
        record(destinationPath_, error);
        reportFailure();
    }

    std::atomic<DoCopyFiles*> owner_;
    std::atomic_bool isCancel_{false};
    std::atomic_bool running_{true};
    const QString destinationPath_;
    const std::function<void(const QString&)> gate_;
    std::optional<Folder> destination_;
    std::shared_ptr<const platform::VolumeFence> mounts_;  // as the destination was last known to stand
    const FileNode* item_ = nullptr;                       // the chosen item being copied
    bool anyItemFailed_ = false;
    bool destinationFailed_ = false;           // a folder on the way could not be made in the copy
    std::atomic_bool endNow_{false};           // the destination is full or gone
    std::atomic_bool failureReported_{false};  // read by reports delivered on the main thread
    std::vector<std::function<void(DoCopyFilesDelegate&)>> pending_;
    std::optional<platform::MainCall> sent_;  // the batch of reports on its way
    std::mutex failuresMutex_;
    std::vector<Failure> failures_;
    int failureCount_ = 0;
    std::mutex pathMutex_;
    const FileNode* pendingNode_ = nullptr;
    QString pendingPath_;
    bool pathPosted_ = false;
};

DoCopyFiles::~DoCopyFiles() {
    if (run_) {
        run_->abandon();
    }
}

void DoCopyFiles::doCopyFilesWithArr(const FileNodeList& roots, const QString& copyPath) {
    if (run_) {
        run_->abandon();
    }
    failures_.clear();
    failureCount_ = 0;
    run_ = std::make_shared<Run>(this, copyPath, gate_);
    FileNode::checkedSnapshotInBackground(
        roots, [run = run_](FileNodeList snapshot) { run->copyRoots(std::move(snapshot)); });
}

QString DoCopyFiles::createFileWithPath(const QString& folder, const QString& normalName,
                                        const QString& fileName) {
    const auto opened = Folder::open(folder, false);
    if (!opened) {
        return fileName;
    }
    QString candidate = fileName;
    for (int number = 1; opened->has(candidate.toStdString()); ++number) {
        candidate = numberedName(normalName, number);
    }
    return candidate;
}

bool DoCopyFiles::isRunning() const {
    return run_ && run_->isRunning();
}

bool DoCopyFiles::isCancel() const {
    return run_ && run_->isCancel();
}

void DoCopyFiles::setIsCancel(bool cancel) {
    if (run_) {
        run_->setIsCancel(cancel);
    }
}
