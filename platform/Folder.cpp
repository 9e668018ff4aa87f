/*
 * Implements Folder over open directory descriptors. `open` and `openParent` resolve a Mac path
 * once; from there `openChild` moves by `openat` with O_NOFOLLOW, so no link is crossed, and each
 * child shares its parent's PathPart and VolumeFence. `names` reads raw records with `getdents64`
 * after rewinding the descriptor, and `entries` adds an `fstatat` of each name, dropping vanished
 * names and other volumes' mount points. Deep folders drop their descriptor in `enter` and regain
 * it in `comeBackFrom` through the child's "..", which is checked against the stored device and
 * inode. `makeChild`, `takeAttributesOf` and `flush` serve copies that build a tree beside their
 * source.
 */
#include "platform/Folder.h"

#include "platform/FileCopy.h"
#include "platform/LogCategories.h"
#include "platform/MacPath.h"
#include "platform/OpenInMac.h"
#include "platform/VolumeFence.h"

#include <QFile>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Device and inode together tell folders apart however they were reached; `comeBackFrom` relies on
// this.
Folder::Identity identityOf(const struct stat& st) {
    return {static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// The caller may still tell why from errno: logging can change it.
void logFailure(const char* what, const QString& macPath, int error) {
    qCWarning(lcPlatform, "%s %s: %s", what, qUtf8Printable(macPath), std::strerror(error));
    errno = error;
}

}  // namespace

// A folder's place: the path it was opened by, or its parent's place and its own name. A walk's folders share
// their parents' parts, so a deep walk holds one name per level, and a path is built only when asked for.
struct Folder::PathPart {
    std::shared_ptr<const PathPart> parent;
    std::string name;

    // Gathers the parts from this one up to the root, then joins them from the root down. A '/' is
    // added only when the text does not already end in one, so the parts "/", "Users", "a" give
    // "/Users/a" rather than "//Users/a".
    std::string path() const {
        std::vector<const PathPart*> parts;
        for (const PathPart* part = this; part != nullptr; part = part->parent.get()) {
            parts.push_back(part);
        }
        std::string joined = parts.back()->name;
        for (auto it = parts.rbegin() + 1; it != parts.rend(); ++it) {
            if (joined.empty() || joined.back() != '/') {
                joined += '/';
            }
            joined += (*it)->name;
        }
        return joined;
    }
};

Folder::Folder(Descriptor fd, const struct stat& st, int depth, std::shared_ptr<const VolumeFence> fence,
               std::shared_ptr<const PathPart> path)
    : fd_(std::move(fd)), stat_(st), depth_(depth), fence_(std::move(fence)), path_(std::move(path)) {}

Folder::Folder(Folder&&) noexcept = default;
Folder& Folder::operator=(Folder&&) noexcept = default;
Folder::~Folder() = default;

// A failed open or fstat gives nothing. The root part keeps the cleaned path when `cleanMacPath`
// accepts it, else the path as given. Without `stayOnVolume` there is no fence, so the folder and
// its children may cross mount points.
std::optional<Folder> Folder::open(const QString& macPath, bool stayOnVolume) {
    Descriptor fd = openInMac(macPath, O_RDONLY | O_DIRECTORY);
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    auto path = std::make_shared<const PathPart>(
        PathPart{nullptr, QFile::encodeName(cleanMacPath(macPath).value_or(macPath)).toStdString()});
    return Folder(std::move(fd), st, 0, stayOnVolume ? VolumeFence::current() : nullptr, std::move(path));
}

// A path that cannot be cleaned fails with ENOENT. "/" has no parent, so it opens itself under the
// name ".". Otherwise the path is split at its last slash: "/Users/a" opens "/Users" with the name
// "a", and "/Users" (slash at 0) opens "/" with "Users".
std::optional<Folder> Folder::openParent(const QString& macPath, std::string& name, bool stayOnVolume) {
    const auto clean = cleanMacPath(macPath);
    if (!clean) {
        errno = ENOENT;
        return std::nullopt;
    }
    if (*clean == u"/") {
        name.assign(1, '.');
        return open(*clean, stayOnVolume);
    }
    const qsizetype slash = clean->lastIndexOf(u'/');
    name = QFile::encodeName(clean->mid(slash + 1)).toStdString();
    return open(slash == 0 ? QStringLiteral("/") : clean->left(slash), stayOnVolume);
}

std::string Folder::nativePath() const {
    return path_ ? path_->path() : std::string();
}

// Adds '/' only when the path lacks a trailing one, so "/" and "a" give "/a".
std::string Folder::nativePathOf(std::string_view name) const {
    std::string path = nativePath();
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path.append(name);
}

QString Folder::macPath() const {
    return QFile::decodeName(QByteArray::fromStdString(nativePath()));
}

QString Folder::macPathOf(std::string_view name) const {
    return QFile::decodeName(QByteArray::fromStdString(nativePathOf(name)));
}

Folder::Identity Folder::identity() const {
    return identityOf(stat_);
}

// With no fence this is always false; otherwise the fence judges the entry's status against this
// folder's device.
bool Folder::isOtherVolume(const struct stat& st) const {
    return fence_ && fence_->excludes(st, stat_.st_dev);
}

// O_NOFOLLOW makes a link at the name fail instead of being followed, and O_DIRECTORY rejects
// anything that is not a folder. The fence can only be checked after opening, from the opened
// folder's own status. The child is one level deeper and shares the fence.
std::optional<Folder> Folder::openChild(std::string_view name, bool checkFence) const {
    const std::string entry(name);
    Descriptor fd(::openat(fd_.get(), entry.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0) {
        return std::nullopt;
    }
    if (checkFence && isOtherVolume(st)) {
        errno = EXDEV;
        return std::nullopt;
    }
    auto path = std::make_shared<const PathPart>(PathPart{path_, entry});
    return Folder(std::move(fd), st, depth_ + 1, fence_, std::move(path));
}

std::optional<Folder> Folder::child(std::string_view name) const {
    return openChild(name, true);
}

// Rewinds first, so a second call lists from the start again; the descriptor's position is shared,
// which is why one thread at a time must use it. Each `getdents64` batch is parsed record by
// record, using `d_reclen` to step between records. EINTR retries, any other error gives nothing,
// and a zero-byte read ends the listing.
std::optional<std::vector<std::string>> Folder::names() const {
    if (::lseek(fd_.get(), 0, SEEK_SET) != 0) {
        return std::nullopt;
    }
    // A 32 KiB buffer, reused by every call on the same thread. This is safe because each name is
    // copied out before the call returns.
    thread_local std::vector<char> buffer(size_t{1} << 15);
    std::vector<std::string> names;
    for (;;) {
        const ssize_t n = ::getdents64(fd_.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return std::nullopt;
        }
        if (n == 0) {
            return names;
        }
        for (ssize_t at = 0; at < n;) {
            const char* record = buffer.data() + at;
            unsigned short length = 0;
            // Copies `d_reclen` out with memcpy, so no alignment is assumed for a record inside
            // the char buffer.
            std::memcpy(&length, record + offsetof(struct dirent64, d_reclen), sizeof length);
            at += length;
            const char* name = record + offsetof(struct dirent64, d_name);
            if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0) {
                names.emplace_back(name);
            }
        }
    }
}

std::optional<std::vector<Folder::Entry>> Folder::entries() const {
    auto listed = names();
    if (!listed) {
        return std::nullopt;
    }
    std::vector<Entry> result;
    result.reserve(listed->size());
    for (std::string& name : *listed) {
        struct stat st {};
        // ENOENT means the name went away after listing and is dropped. Any other failure keeps
        // the entry with mode 0. The fence is only consulted when the status was read.
        if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) {
                qCDebug(lcPlatform, "vanished while listed: %s", qUtf8Printable(macPathOf(name)));
                continue;
            }
            st.st_mode = 0;  // there, but unreadable: neither a file nor a folder
        } else if (isOtherVolume(st)) {
            continue;
        }
        result.push_back({std::move(name), fileKindOf(st.st_mode), static_cast<qint64>(st.st_size)});
    }
    return result;
}

// The descriptor is let go only when the child opened, so a failed enter leaves this folder
// usable.
std::optional<Folder> Folder::enter(std::string_view name) {
    auto sub = child(name);
    if (sub) {
        letGoIfDeep();
    }
    return sub;
}

// Depth is counted from the folder `open` returned, at 0. With kHeldDepth 32, folders at depth 32
// and below release their descriptors.
void Folder::letGoIfDeep() {
    if (depth_ >= kHeldDepth) {
        fd_.reset();
    }
}

bool Folder::comeBackFrom(const Folder& child) {
    if (fd_.valid()) {
        return true;
    }
    Descriptor back(::openat(child.fd_.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    // Accepted only when ".." is this very folder. If the child was moved under another parent
    // meanwhile, the identities differ and this is reported as ESTALE. A failed open reports its
    // own errno.
    if (!back.valid() || ::fstat(back.get(), &st) != 0 || identityOf(st) != identity()) {
        logFailure("lost its place in the tree:", macPath(), back.valid() ? ESTALE : errno);
        return false;
    }
    fd_ = std::move(back);
    return true;
}

std::optional<Folder> Folder::makeChild(std::string_view name, bool reuse) {
    const std::string entry(name);
    // Made 0700 so that nothing else can use it before `takeAttributesOf` gives it its final mode.
    // The fence is skipped because this folder was just made here.
    if (::mkdirat(fd_.get(), entry.c_str(), 0700) == 0) {
        auto made = openChild(name, false);
        if (made) {
            made->made_ = true;
        }
        return made;
    }
    // Saved at once, because `macPathOf` may change errno before `logFailure` gets it.
    const int error = errno;
    if (error != EEXIST || !reuse) {
        logFailure("cannot make the folder", macPathOf(name), error);
        return std::nullopt;
    }
    // Never through a link standing at the name: what is copied into it would land elsewhere.
    auto existing = openChild(name, false);
    if (!existing) {
        logFailure("no folder to reuse at", macPathOf(name), errno);
    }
    return existing;
}

bool Folder::takeAttributesOf(const Folder& source) {
    copyExtendedAttributes(source.fd_.get(), fd_.get(), [&] { return source.macPath(); });
    const struct timespec times[2] = {source.stat_.st_atim, source.stat_.st_mtim};
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
    // file-type bits. The times are those of the source's status taken when it was opened.
    if (::fchmod(fd_.get(), source.stat_.st_mode & 07777) != 0 || ::futimens(fd_.get(), times) != 0) {
        logFailure("cannot set the mode and times of", macPath(), errno);
        return false;
    }
    return true;
}

bool Folder::has(std::string_view name) const {
    const std::string entry(name);
    struct stat st {};
    // Any failure, including a permission error, reads as absent. A dangling link counts as
    // present.
    return ::fstatat(fd_.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

bool Folder::flush() const {
    // `syncfs` writes out the whole file system holding this folder, not just this folder.
    if (::syncfs(fd_.get()) == 0) {
        return true;
    }
    logFailure("cannot write to its disk:", macPath(), errno);
    return false;
}

}  // namespace platform
