/*
 * Works out which entries are no part of a volume's content and measures that content. Paths to
 * leave out are turned into device and inode identities when the ContentFolder is made. leavesOut
 * then compares each walked entry against them, and both the byte count here and ContentCopy use
 * it to prune their walks.
 */
#include "simmac/state/ContentFolder.h"

#include "simmac/state/SimPaths.h"

#include "platform/OpenInMac.h"

#include <algorithm>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace simmac {
namespace {

using platform::Folder;
using platform::FolderWalk;

Folder::Identity identityOf(const struct stat& st) {
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// The entry itself, a link included.
std::optional<Folder::Identity> identityOf(const QString& macPath) {
    // O_NOFOLLOW with O_PATH opens the link itself; a path that does not exist yields nothing and
    // so is not left out.
    const platform::Descriptor fd = platform::openInMac(macPath, O_PATH | O_NOFOLLOW);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    return identityOf(st);
}

QString folderOf(const Volume& v) {
    // An unmounted volume's files lie in its store folder.
    return v.isMounted() ? v.mountPoint : SimPaths::store(v.uuid);
}

// Adds up the apparent sizes of the regular files of the content. What cannot be read is left out and the
// count goes on, as a file system's own count would not stop at one folder.
class ByteCount : public FolderWalk::Visitor {
public:
    explicit ByteCount(const ContentFolder& content) : content_(content) {}

    int visit(const FolderWalk::Entry& entry) override {
        if (content_.leavesOut(entry)) {
            return kSkipped;
        }
        // Only regular files add to the total; links, folders and other entries add nothing
        // themselves.
        if (S_ISREG(entry.status.st_mode)) {
            total_ += static_cast<qint64>(entry.status.st_size);
        }
        return 0;
    }
    int enter(const FolderWalk::Entry& entry, Folder& /*inner*/,
              std::optional<Folder>& /*companion*/) override {
        return content_.leavesOut(entry) ? kSkipped : 0;
    }
    // Returning true keeps the walk going past an entry that cannot be read.
    bool failed(const platform::PathFailure& /*failure*/) override { return true; }

    qint64 total() const { return total_; }

private:
    const ContentFolder& content_;
    qint64 total_ = 0;
};

}  // namespace

ContentFolder::ContentFolder(QString macFolder, const QSet<QString>& skipped)
    : folder_(std::move(macFolder)) {
    for (const QString& path : skipped) {
        if (const auto identity = identityOf(path)) {
            skipped_.push_back(*identity);
        }
    }
    // Only the root volume leaves out the content of /System/Volumes and the simulated Mac's own
    // folder.
    if (folder_ == QLatin1String("/")) {
        emptied_ = identityOf(QStringLiteral("/System/Volumes"));
        if (const auto own = identityOf(SimPaths::folder())) {
            skipped_.push_back(*own);  // the simulated Mac's own data
        }
    }
}

ContentFolder ContentFolder::of(const SimState& state, const Volume& volume) {
    const QString folder = folderOf(volume);
    if (folder != QLatin1String("/")) {
        return ContentFolder(folder, {});
    }
    // Other volumes' mount points are left out so their files are not counted as part of the
    // root's content.
    QSet<QString> skipped{QStringLiteral("/Volumes"), QStringLiteral("/tmp")};
    for (const QString& id : state.nodeIds()) {
        const QString mountPoint = state.node(id).volume->mountPoint;
        // Unmounted volumes and the root itself are not added.
        if (!mountPoint.isEmpty() && mountPoint != QLatin1String("/")) {
            skipped.insert(mountPoint);
        }
    }
    return ContentFolder(folder, skipped);
}

bool ContentFolder::leavesOut(const FolderWalk::Entry& entry) const {
    // emptied_ is matched against the folder holding the entry, so /System/Volumes itself stays
    // while everything directly in it is left out; the other identities match the entry itself.
    return (emptied_ && entry.folder.identity() == *emptied_) ||
           std::find(skipped_.begin(), skipped_.end(), identityOf(entry.status)) != skipped_.end();
}

qint64 ContentFolder::fileBytes() const {
    auto folder = Folder::open(folder_, false);
    const auto names = folder ? folder->names() : std::nullopt;
    // A folder that cannot be opened or listed counts as zero bytes.
    if (!names) {
        return 0;
    }
    ByteCount count(*this);
    FolderWalk walk(count);
    walk.begin(*folder);
    for (const std::string& name : *names) {
        walk.walk(name);
    }
    return count.total();
}

}  // namespace simmac
