/*
 * Replaces a file's whole content by writing it under a temporary name in the same folder and
 * renaming that over the old name, both relative to one folder descriptor. A regular file it
 * replaces hands its mode to the new one, and on any failure the temporary file is removed and the
 * errno logged.
 */
#include "platform/AtomicWrite.h"

#include "platform/LogCategories.h"
#include "platform/OpenInMac.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A hidden name made of the file name cut to 120 bytes, the process id and a per-process counter,
// so concurrent writers never share one; "notes.txt" in process 4242 on its first call gives
// ".notes.txt.tavrun-saving-4242-0".
std::string savingName(const std::string& name) {
    static std::atomic<unsigned> counter{0};
    std::string saving(".");
    saving.append(name, 0, 120).append(".tavrun-saving-").append(std::to_string(::getpid()));
    return saving.append("-").append(std::to_string(counter.fetch_add(1)));
}

// Loops because a write may take only part of the data; EINTR is retried, and a write of nothing
// counts as a failure so the loop cannot spin.
bool writeAll(int fd, const QByteArray& content) {
    for (qsizetype done = 0; done < content.size();) {
        const ssize_t n = ::write(fd, content.constData() + done, static_cast<size_t>(content.size() - done));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

bool writeAtomically(const QString& macPath, const QByteArray& content) {
    std::string name;
    const Descriptor folder = openParentInMac(macPath, name);
    if (!folder.valid() || name == ".") {
        const int error = folder.valid() ? EISDIR : errno;
        qCWarning(lcPlatform, "cannot write %s: %s", qUtf8Printable(macPath), std::strerror(error));
        return false;
    }
    const int at = folder.get();
    const std::string temp = savingName(name);
    // O_EXCL with O_NOFOLLOW fails on any entry or link already at the temporary name instead of
    // writing through it.
    Descriptor out(::openat(at, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    struct stat old {};
    const bool replaces = ::fstatat(at, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode);
    // The close is checked before the rename, so the old content is replaced only after the whole
    // new content was written and closed without error.
    const bool ok = out.valid() && (!replaces || ::fchmod(out.get(), old.st_mode & 07777) == 0) &&
                    writeAll(out.get(), content) && out.close() &&
                    ::renameat(at, temp.c_str(), at, name.c_str()) == 0;
    if (!ok) {
        // Saved first, since unlinkat can change errno.
        const int error = errno;
        ::unlinkat(at, temp.c_str(), 0);
        qCWarning(lcPlatform, "cannot write %s: %s", qUtf8Printable(macPath), std::strerror(error));
    }
    return ok;
}

}  // namespace platform
