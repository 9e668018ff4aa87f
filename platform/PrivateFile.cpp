/*
 * Opens a private file for appending. The Mac path is mapped to a host path and opened without
 * following a link or blocking. The open descriptor is then checked to be a regular file of this
 * user with one link and narrowed to 0600. Only then is it handed to a QFile that owns it.
 */
#include "platform/PrivateFile.h"

#include "platform/LogCategories.h"
#include "platform/MacPath.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A second link would make whatever file it names private and written to.
bool isOwnRegularFile(int fd) {
    struct stat st {};
    // The check is made on the open descriptor, so the file checked is the file that will be
    // written.
    return ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_nlink == 1;
}

}  // namespace

std::unique_ptr<QFile> openPrivateFileForAppend(const QString& macPath) {
    const auto host = hostPath(macPath);
    if (!host) {
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(*host);
    const int fd =
        ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(lcPlatform) << "cannot open for appending:" << macPath << ::strerror(errno);
        return nullptr;
    }
    if (!isOwnRegularFile(fd)) {
        qCWarning(lcPlatform) << "refusing" << macPath << "- not a regular file of this user with one link";
        ::close(fd);
        return nullptr;
    }
    // F_SETFL with O_APPEND alone clears O_NONBLOCK, which was only needed while opening, so later
    // writes behave normally.
    if (::fchmod(fd, 0600) != 0 || ::fcntl(fd, F_SETFL, O_APPEND) != 0) {
        qCWarning(lcPlatform) << "cannot make" << macPath << "private:" << ::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    auto file = std::make_unique<QFile>();
    // With AutoCloseHandle the QFile closes fd from here on.
    if (!file->open(fd, QIODevice::WriteOnly | QIODevice::Append, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

}  // namespace platform
