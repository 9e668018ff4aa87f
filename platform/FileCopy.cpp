#include "platform/FileCopy.h"

#include "platform/Descriptor.h"
#include "platform/LogCategories.h"
#include "platform/PathFailure.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <stdio.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace platform {
namespace {

// Small enough that a stop asked for during a big file on a slow disk is heard within a second.
constexpr off_t kCopyChunk = off_t{8} << 20;
// Files up to this size are read and written: copying them inside the kernel costs more than it saves where
// it splices instead of sharing the data (tmpfs, ext4).
constexpr off_t kReadSize = off_t{256} << 10;

std::string partialName(std::string_view name) {
    static std::atomic<unsigned> counter{0};
    std::string partial(".");
    partial.append(name.substr(0, 120)).append(".tavrun-partial-").append(std::to_string(::getpid()));
    return partial.append("-").append(std::to_string(counter.fetch_add(1)));
}

// Moves `from` to `to` in the same folder only when `to` does not exist yet.
bool renameNoReplace(int folder, const std::string& from, const std::string& to) {
    if (::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        return false;
    }
    if (::linkat(folder, from.c_str(), folder, to.c_str(), 0) != 0) {
        return false;
    }
    ::unlinkat(folder, from.c_str(), 0);
    return true;
}

// Asks `goOn` between chunks, never before the first: the entry itself was asked for already.
class Between {
public:
    explicit Between(const std::function<bool()>& goOn) : goOn_(goOn) {}
    bool operator()() { return std::exchange(first_, false) || goOn_(); }

private:
    const std::function<bool()>& goOn_;
    bool first_ = true;
};

// The functions below answer 0 or what stopped them: an errno, ECANCELED when asked to stop, or
// kChangedWhileCopied when the file ended before its size.
int copyByReading(int in, int out, off_t at, off_t length, Between& between) {
    thread_local std::vector<char> buffer(static_cast<size_t>(kReadSize));
    while (length > 0) {
        if (!between()) {
            return ECANCELED;
        }
        const ssize_t n = ::pread(in, buffer.data(),
                                  static_cast<size_t>(std::min<off_t>(length, off_t(buffer.size()))), at);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? kChangedWhileCopied : errno;
        }
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::pwrite(out, buffer.data() + done, static_cast<size_t>(n - done), at + done);
            if (w < 0 && errno == EINTR) {
                continue;
            }
            if (w <= 0) {
                return w == 0 ? EIO : errno;
            }
            done += w;
        }
        at += n;
        length -= n;
    }
    return 0;
}

// Copies `length` bytes at `at` to the same place of `out`, inside the kernel where it can, a chunk at a
// time.
int copyRange(int in, int out, off_t at, off_t length, Between& between) {
    off_t inAt = at;
    off_t outAt = at;
    while (length > 0) {
        if (!between()) {
            return ECANCELED;
        }
        const ssize_t n =
            ::copy_file_range(in, &inAt, out, &outAt, static_cast<size_t>(std::min(length, kCopyChunk)), 0);
        if (n > 0) {
            length -= n;
            continue;
        }
        if (n == 0) {
            return kChangedWhileCopied;  // it ended before its size: cut meanwhile
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) {
            return errno;
        }
        return copyByReading(in, out, inAt, length, between);
    }
    return 0;
}

// Copies the data and leaves holes where the source has them, so that a sparse file stays sparse.
int copyData(int in, int out, const struct stat& st, Between& between) {
    if (st.st_size == 0) {
        return 0;
    }
    if (st.st_blocks * 512 >= st.st_size) {
        return st.st_size <= kReadSize ? copyByReading(in, out, 0, st.st_size, between)
                                       : copyRange(in, out, 0, st.st_size, between);
    }
    for (off_t at = 0; at < st.st_size;) {
        const off_t data = ::lseek(in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) {
                break;  // only a hole is left, or the file was cut: told apart below
            }
            return copyRange(in, out, at, st.st_size - at, between);
        }
        off_t hole = ::lseek(in, data, SEEK_HOLE);
        if (hole < 0 || hole > st.st_size) {
            hole = st.st_size;
        }
        if (const int error = copyRange(in, out, data, hole - data, between)) {
            return error;
        }
        at = hole;
    }
    return ::ftruncate(out, st.st_size) == 0 ? 0 : errno;
}

// The file still has the size and modification time it had when its copy began.
bool unchanged(int in, const struct stat& before) {
    struct stat now {};
    return ::fstat(in, &now) == 0 && now.st_size == before.st_size &&
           now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
}

EntryCopy copyRegular(int from, const std::string& name, int to, const std::string& newName, bool fresh,
                      const std::function<bool()>& goOn) {
    // Non-blocking, so that a pipe put in the file's place cannot hold the copy; regular files ignore it.
    const Descriptor in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0) {
        return {errno, errno == ENOENT};
    }
    if (!S_ISREG(st.st_mode)) {
        return {EINVAL};  // something else was put in its place
    }
    // Inside a folder this copy has just made nobody waits for the name, and a failure removes the file
    // again.
    const std::string target = fresh ? newName : partialName(newName);
    Descriptor out(::openat(to, target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out.valid()) {
        return {errno};
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    Between between(goOn);
    int error = copyData(in.get(), out.get(), st, between);
    if (error == 0 && !unchanged(in.get(), st)) {
        error = kChangedWhileCopied;
    }
    if (error == 0) {
        copyExtendedAttributes(in.get(), out.get(), [&] { return QString::fromUtf8(name); });
        const bool done = ::fchmod(out.get(), st.st_mode & 07777) == 0 && ::futimens(out.get(), times) == 0 &&
                          out.close() && (fresh || renameNoReplace(to, target, newName));
        error = done ? 0 : errno;
    }
    if (error != 0) {
        ::unlinkat(to, target.c_str(), 0);
    }
    return {error};
}

EntryCopy copyLink(int from, const std::string& name, const struct stat& st, int to,
                   const std::string& newName) {
    std::vector<char> target(static_cast<size_t>(std::max<off_t>(st.st_size, 255)) + 1);
    for (;;) {
        const ssize_t n = ::readlinkat(from, name.c_str(), target.data(), target.size());
        if (n < 0) {
            return {errno, errno == ENOENT};
        }
        if (static_cast<size_t>(n) < target.size()) {
            target[static_cast<size_t>(n)] = '\0';
            break;
        }
        target.resize(target.size() * 2);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::symlinkat(target.data(), to, newName.c_str()) != 0 ||
        ::utimensat(to, newName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        return {errno};
    }
    return {};
}

}  // namespace

EntryCopy copyNonFolder(int from, const std::string& name, const struct stat& st, int to,
                        const std::string& newName, bool fresh, const std::function<bool()>& goOn) {
    if (S_ISLNK(st.st_mode)) {
        return copyLink(from, name, st, to, newName);
    }
    if (S_ISREG(st.st_mode)) {
        return copyRegular(from, name, to, newName, fresh, goOn);
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    if (::mknodat(to, newName.c_str(), st.st_mode & (S_IFMT | 07777), st.st_rdev) != 0 ||
        ::utimensat(to, newName.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
        return {errno};
    }
    return {};
}

void copyExtendedAttributes(int in, int out, const std::function<QString()>& where) {
    ssize_t size = ::flistxattr(in, nullptr, 0);
    if (size <= 0) {
        return;
    }
    std::vector<char> names(static_cast<size_t>(size));
    size = ::flistxattr(in, names.data(), names.size());
    std::vector<char> value;
    for (const char* name = names.data(); size > 0 && name < names.data() + size;
         name += std::strlen(name) + 1) {
        const ssize_t length = ::fgetxattr(in, name, nullptr, 0);
        if (length < 0) {
            continue;
        }
        value.resize(static_cast<size_t>(length));
        const ssize_t got = ::fgetxattr(in, name, value.data(), value.size());
        if (got < 0 || ::fsetxattr(out, name, value.data(), static_cast<size_t>(got), 0) != 0) {
            const int error = errno;
            qCWarning(lcPlatform, "extended attribute %s of %s not copied: %s", name, qUtf8Printable(where()),
                      std::strerror(error));
        }
    }
}

}  // namespace platform
