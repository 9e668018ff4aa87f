/*
 * Answers questions about items on the simulated Mac and changes them, each path first turned into
 * a descriptor by openInMac or Folder::open/openParent and then handled with the *at system calls
 * relative to it. Removal and copying walk a tree with FolderWalk: Removal deletes what it is
 * shown, CopyAs copies under the caller's name. Failures are logged with their errno through
 * logFailure and answered as false, -1 or nullopt. The creation mask is read once, during static
 * initialization.
 */
#include "platform/FileSystem.h"

#include "platform/AtomicWrite.h"
#include "platform/Descriptor.h"
#include "platform/Folder.h"
#include "platform/FolderWalk.h"
#include "platform/LogCategories.h"
#include "platform/MacPath.h"
#include "platform/OpenInMac.h"
#include "platform/TreeCopy.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

void logFailure(const char* what, const QString& macPath, int error) {
    qCWarning(lcPlatform, "%s %s: %s", what, qUtf8Printable(macPath), std::strerror(error));
}

// The item itself: links before its last component are followed, the last one only when asked.
bool statAt(const QString& macPath, bool followLinks, struct stat& st) {
    // O_PATH needs no read permission and, with O_NOFOLLOW on a link, opens the link itself, so
    // fstat reports the link rather than its target.
    const Descriptor fd = openInMac(macPath, O_PATH | (followLinks ? 0 : O_NOFOLLOW));
    return fd.valid() && ::fstat(fd.get(), &st) == 0;
}

// Where the descriptor leads on the host.
QString hostPathOf(const Descriptor& fd) {
    // readlink truncates without saying so: a result that fills the buffer may be cut, so the
    // buffer doubles from 4096 bytes until the result fits. An empty string on failure, which
    // canonicalPath takes as failure.
    std::vector<char> target(4096);
    const std::string link = "/proc/self/fd/" + std::to_string(fd.get());
    for (;;) {
        const ssize_t n = ::readlink(link.c_str(), target.data(), target.size());
        if (n < 0) {
            return {};
        }
        if (static_cast<size_t>(n) < target.size()) {
            return QFile::decodeName(QByteArray(target.data(), n));
        }
        target.resize(target.size() * 2);
    }
}

// Compares folder identities rather than paths, so the root reached by another path still counts.
bool isSimRootFolder(const Folder& folder) {
    if (!hasSimRoot()) {
        return false;
    }
    const auto root = Folder::open(QStringLiteral("/"), false);
    return root && root->identity() == folder.identity();
}

// Removes what it walks: files as it meets them, each folder once it is empty. What cannot be removed stays,
// and the removal goes on with the rest.
class Removal : public FolderWalk::Visitor {
public:
    // Non-folders are unlinked when met, and each folder in leave after its contents; an entry
    // already gone (ENOENT) counts as removed.
    int visit(const FolderWalk::Entry& entry) override { return unlink(entry, 0); }
    int enter(const FolderWalk::Entry& /*entry*/, Folder& /*inner*/,
              std::optional<Folder>& /*companion*/) override {
        return 0;
    }
    int leave(const FolderWalk::Entry& entry, Folder& /*inner*/, Folder* /*companion*/) override {
        return unlink(entry, AT_REMOVEDIR);
    }
    bool failed(const PathFailure& /*failure*/) override { return true; }

private:
    static int unlink(const FolderWalk::Entry& entry, int flags) {
        const std::string name(entry.name);
        // A folder still holding something that could not be removed fails here with its errno and
        // stays.
        return ::unlinkat(entry.folder.descriptor(), name.c_str(), flags) == 0 || errno == ENOENT ? 0 : errno;
    }
};

// A copy whose chosen entry gets the name the caller gave.
class CopyAs : public TreeCopy {
public:
    CopyAs(Folder::Identity skip, std::string name) : TreeCopy(skip, false), name_(std::move(name)) {}

protected:
    std::string nameOfCopy(const FolderWalk::Entry& /*entry*/) override { return name_; }

private:
    const std::string name_;
};

}  // namespace

// When the item cannot be opened the default result is returned; mode keeps only the permission
// bits, not the type.
FileInfo FileSystem::info(const QString& macPath, bool followLinks) {
    FileInfo result;
    struct stat st {};
    if (!statAt(macPath, followLinks, st)) {
        return result;
    }
    result.kind = fileKindOf(st.st_mode);
    result.size = static_cast<qint64>(st.st_size);
    result.modifiedSecs = static_cast<qint64>(st.st_mtim.tv_sec);
    result.mode = st.st_mode & 07777;
    return result;
}

// Follows links, so a link whose target is missing counts as not existing.
bool FileSystem::exists(const QString& macPath) {
    return info(macPath, true).kind != FileKind::Missing;
}

bool FileSystem::isDirectory(const QString& macPath) {
    return info(macPath, true).kind == FileKind::Directory;
}

// Asks the kernel for the host paths of the item and of the Mac root, and strips the root's
// prefix: with root /home/u/mac, /home/u/mac/Users/a gives /Users/a, the root itself gives "/",
// and a link leading outside gives nullopt.
std::optional<QString> FileSystem::canonicalPath(const QString& macPath) {
    const Descriptor item = openInMac(macPath, O_PATH);
    const Descriptor root = openInMac(QStringLiteral("/"), O_PATH);
    if (!item.valid() || !root.valid()) {
        return std::nullopt;
    }
    const QString path = hostPathOf(item);
    const QString rootPath = hostPathOf(root);
    if (path.isEmpty() || rootPath.isEmpty()) {
        return std::nullopt;
    }
    if (rootPath == u"/") {
        return path;
    }
    if (path == rootPath) {
        return QStringLiteral("/");
    }
    // The added '/' keeps a sibling such as /home/u/macx from passing as inside /home/u/mac.
    if (path.startsWith(rootPath + u'/')) {
        return path.mid(rootPath.size());
    }
    return std::nullopt;
}

bool FileSystem::isSymLink(const QString& macPath) {
    return info(macPath).kind == FileKind::SymLink;
}

// -1 for a missing item; a link answers with its target's size.
qint64 FileSystem::fileSize(const QString& macPath) {
    const FileInfo i = info(macPath, true);
    return i.kind == FileKind::Missing ? -1 : i.size;
}

// Names are decoded from the host's bytes with QFile::decodeName and sorted by QString order;
// ".sim" is hidden only in the simulated root folder.
std::optional<std::vector<DirEntry>> FileSystem::list(const QString& macPath) {
    const auto folder = Folder::open(macPath, false);
    auto listed = folder ? folder->entries() : std::nullopt;
    if (!listed) {
        logFailure("cannot list", macPath, errno);
        return std::nullopt;
    }
    const bool atSimRoot = isSimRootFolder(*folder);
    std::vector<DirEntry> entries;
    entries.reserve(listed->size());
    for (const Folder::Entry& entry : *listed) {
        if (atSimRoot && entry.name == ".sim") {
            continue;  // the simulated Mac's own data
        }
        entries.push_back({QFile::decodeName(entry.name.c_str()), entry.kind, entry.size});
    }
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
    return entries;
}

// Makes missing parents first by recursion: for /a/b/c with only /a there, mkpath(/a/b) makes b,
// then c is made. An existing folder, or a link to one, is success; any other item fails with
// ENOTDIR, and only ENOENT leads to making anything.
bool FileSystem::mkpath(const QString& macPath) {
    struct stat st {};
    if (statAt(macPath, true, st)) {
        if (S_ISDIR(st.st_mode)) {
            return true;
        }
        logFailure("cannot make the folder", macPath, ENOTDIR);
        return false;
    }
    const int error = errno;
    const auto clean = cleanMacPath(macPath);
    // An uncleanable path is reported as ENOENT.
    if (error != ENOENT || !clean || *clean == u"/") {
        logFailure("cannot make the folder", macPath, clean ? error : ENOENT);
        return false;
    }
    const qsizetype slash = clean->lastIndexOf(u'/');
    // The parent of a top-level path such as "/a" is "/".
    if (!mkpath(slash == 0 ? QStringLiteral("/") : clean->left(slash))) {
        return false;
    }
    std::string name;
    const auto folder = Folder::openParent(*clean, name, false);
    // EEXIST is accepted when a folder appeared meanwhile, made by another caller.
    if (folder && (::mkdirat(folder->descriptor(), name.c_str(), 0777) == 0 ||
                   (errno == EEXIST && isDirectory(*clean)))) {
        return true;
    }
    logFailure("cannot make the folder", macPath, errno);
    return false;
}

namespace {

// Read once while the process is still single-threaded: umask can only be read by setting it, which would
// let a file made meanwhile on another thread take the wrong mode.
const mode_t kCreationMask = [] {
    // Setting a mask is the only way to read it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}();

}  // namespace

bool FileSystem::giveUsualMode(const QString& macPath) {
    std::string name;
    const auto folder = Folder::openParent(macPath, name, false);
    // Gives 0666 less the creation mask, the mode a new file gets; the flag 0 means a link at the
    // name has its target changed.
    if (!folder || ::fchmodat(folder->descriptor(), name.c_str(), 0666 & ~kCreationMask, 0) != 0) {
        logFailure("cannot give the usual mode", macPath, errno);
        return false;
    }
    return true;
}

bool FileSystem::makePrivateFolder(const QString& macPath) {
    const auto clean = cleanMacPath(macPath);
    // The parent is made first; left(max(1, …)) turns "/a" into "/".
    if (!clean || *clean == u"/" || !mkpath(clean->left(std::max<qsizetype>(1, clean->lastIndexOf(u'/'))))) {
        return false;
    }
    std::string name;
    const auto folder = Folder::openParent(*clean, name, false);
    if (!folder) {
        logFailure("cannot make the private folder", macPath, errno);
        return false;
    }
    const int fd = folder->descriptor();
    // Made 0700, further limited by the creation mask.
    if (::mkdirat(fd, name.c_str(), 0700) == 0) {
        return true;
    }
    struct stat st {};
    // A folder already there is reused only when it is the process user's own: another user's would stay
    // theirs to change while the work goes on in it.
    if (errno == EEXIST && ::fstatat(fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && ::fchmodat(fd, name.c_str(), 0700, 0) == 0) {
        return true;
    }
    // A name taken by a non-folder or by another user's folder still has errno EEXIST here and is
    // reported as ENOTDIR.
    logFailure("cannot make the private folder", macPath, errno == EEXIST ? ENOTDIR : errno);
    return false;
}

// An unopenable parent counts as success only when nothing is there (ENOENT); a name of "." is
// refused with EBUSY.
bool FileSystem::remove(const QString& macPath) {
    if (!cleanMacPath(macPath)) {
        logFailure("cannot remove", macPath, ENOENT);
        return false;
    }
    std::string name;
    auto folder = Folder::openParent(macPath, name, false);
    if (!folder) {
        return errno == ENOENT;  // nothing there
    }
    if (name == ".") {
        logFailure("cannot remove", macPath, EBUSY);
        return false;
    }
    if (!folder->has(name)) {
        return true;
    }
    Removal removal;
    FolderWalk walk(removal);
    walk.begin(*folder);
    walk.walk(name);
    // Success is judged by the name being gone, because the walk goes on past entries it cannot
    // remove.
    return !folder->has(name);
}

// renameat replaces an entry already at the target name when the kinds allow it.
bool FileSystem::rename(const QString& fromMacPath, const QString& toMacPath) {
    std::string fromName;
    std::string toName;
    const auto from = Folder::openParent(fromMacPath, fromName, false);
    const auto to = Folder::openParent(toMacPath, toName, false);
    if (!from || !to ||
        ::renameat(from->descriptor(), fromName.c_str(), to->descriptor(), toName.c_str()) != 0) {
        logFailure("cannot rename", fromMacPath + QStringLiteral(" to ") + toMacPath, errno);
        return false;
    }
    return true;
}

// Without a simulated root the host's trash is used through QFile::moveToTrash.
bool FileSystem::moveToTrash(const QString& macPath) {
    if (!hasSimRoot()) {
        return QFile::moveToTrash(macPath);
    }
    // On a simulated Mac the trash stays inside it, where a Mac keeps it: a volume's own
    // ".Trashes/<uid>", or the user's "~/.Trash" for the root volume.
    const auto clean = cleanMacPath(macPath);
    if (!clean || *clean == u"/" || info(*clean).kind == FileKind::Missing) {
        logFailure("cannot move to the Trash", macPath, ENOENT);
        return false;
    }
    const QStringList parts = clean->split(u'/', Qt::SkipEmptyParts);
    // Only an item inside a volume, at least three components deep, uses that volume's trash;
    // /Volumes/X itself, or a volume that is a link, goes to the home trash.
    const QString volume =
        parts.size() > 2 && parts[0] == u"Volumes" ? QStringLiteral("/Volumes/") + parts[1] : QString();
    const bool onVolume = !volume.isEmpty() && !isSymLink(volume);
    const QString trash = onVolume ? volume + QStringLiteral("/.Trashes/") + QString::number(::geteuid())
                                   : homeFolder() + QStringLiteral("/.Trash");
    if (!mkpath(trash)) {
        return false;
    }
    const QString name = parts.last();
    QString target = trash + u'/' + name;
    // Name clashes are resolved by numbering: "report", then "report 1", "report 2" and so on
    // until a free name is found.
    for (int n = 1; info(target).kind != FileKind::Missing; ++n) {
        target = trash + u'/' + name + u' ' + QString::number(n);
    }
    return rename(*clean, target);
}

bool FileSystem::copyItem(const QString& fromMacPath, const QString& toMacPath) {
    std::string fromName;
    std::string toName;
    auto from = Folder::openParent(fromMacPath, fromName);
    if (!from || fromName == ".") {
        logFailure("cannot copy", fromMacPath, from ? EINVAL : errno);
        return false;
    }
    auto to = Folder::openParent(toMacPath, toName, false);
    // The destination must not exist yet, so a copy never merges into or replaces an existing
    // item.
    if (!to || toName == "." || to->has(toName)) {
        logFailure("cannot copy to", toMacPath, to ? EEXIST : errno);
        return false;
    }
    CopyAs copy(to->identity(), toName);
    FolderWalk walk(copy);
    walk.begin(*from, &*to);
    // The walk starts from the source's parent with the destination's parent as companion and
    // copies only fromName, which CopyAs renames.
    return walk.walk(fromName);
}

bool FileSystem::copyFile(const QString& fromMacPath, const QString& toMacPath) {
    struct stat st {};
    const bool found = statAt(fromMacPath, false, st);
    // The item itself is checked, not followed: a link fails with EINVAL.
    if (!found || !S_ISREG(st.st_mode)) {
        logFailure("cannot copy the file", fromMacPath, found ? EINVAL : errno);
        return false;
    }
    return copyItem(fromMacPath, toMacPath);
}

// Reads in 64 KiB chunks until end of file rather than trusting the size, so a file that grows or
// reports no size is read whole; EINTR is retried.
std::optional<QByteArray> FileSystem::readAll(const QString& macPath) {
    const Descriptor fd = openInMac(macPath, O_RDONLY);
    if (!fd.valid()) {
        logFailure("cannot read", macPath, errno);
        return std::nullopt;
    }
    QByteArray content;
    std::vector<char> buffer(size_t{1} << 16);
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            logFailure("cannot read", macPath, errno);
            return std::nullopt;
        }
        if (n == 0) {
            return content;
        }
        content.append(buffer.data(), n);
    }
}

bool FileSystem::writeAtomically(const QString& macPath, const QByteArray& content) {
    return platform::writeAtomically(macPath, content);
}

std::unique_ptr<QFile> FileSystem::openForAppend(const QString& macPath) {
    std::string name;
    const auto folder = Folder::openParent(macPath, name, false);
    // O_NOFOLLOW makes a link at the name fail; a new file gets 0644 less the creation mask.
    const int fd = folder ? ::openat(folder->descriptor(), name.c_str(),
                                     O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644)
                          : -1;
    if (fd < 0) {
        logFailure("cannot open for appending:", macPath, errno);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // The QFile owns the descriptor after a successful open (AutoCloseHandle).
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

}  // namespace platform
