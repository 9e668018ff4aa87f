/*
 * Opens Mac paths as descriptors. Each path is first normalised by cleanMacPath. With no simulated
 * root it is opened directly; otherwise it is opened through openat2 relative to a descriptor for
 * the root, with RESOLVE_IN_ROOT, so link resolution stays below the root. openParentInMac splits
 * off the last component and opens its folder through openInMac.
 */
#include "platform/OpenInMac.h"

#include "platform/MacPath.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

Descriptor openInMac(const QString& macPath, int flags, unsigned mode) {
    const auto clean = cleanMacPath(macPath);
    if (!clean) {
        errno = ENOENT;
        return {};
    }
    // The mode only counts when the file may be created; otherwise 0 is passed.
    const unsigned createMode = (flags & O_CREAT) != 0 ? mode : 0;
    if (!hasSimRoot()) {
        return Descriptor(::open(QFile::encodeName(*clean).constData(), flags | O_CLOEXEC, createMode));
    }
    const Descriptor root(::open(QFile::encodeName(simRoot()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid()) {
        return {};
    }
    // openat2 resolves relative to the root descriptor, so the leading slash is dropped and "/"
    // itself becomes ".".
    const QByteArray relative = *clean == u"/" ? QByteArray(".") : QFile::encodeName(clean->mid(1));
    open_how how{};
    how.flags = static_cast<quint64>(flags | O_CLOEXEC);
    how.mode = createMode;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    for (int attempt = 0;; ++attempt) {
        const auto fd = ::syscall(SYS_openat2, root.get(), relative.constData(), &how, sizeof how);
        // A rename during the resolution asks for another try.
        if (fd >= 0 || errno != EAGAIN || attempt == 8) {
            return Descriptor(static_cast<int>(fd));
        }
    }
}

Descriptor openParentInMac(const QString& macPath, std::string& name) {
    const auto clean = cleanMacPath(macPath);
    if (!clean) {
        errno = ENOENT;
        return {};
    }
    if (*clean == u"/") {
        name.assign(1, '.');
        return openInMac(*clean, O_RDONLY | O_DIRECTORY);
    }
    const qsizetype slash = clean->lastIndexOf(u'/');
    name = QFile::encodeName(clean->mid(slash + 1)).toStdString();
    // "/a" has its slash at 0, so its folder is "/"; "/a/b" gives folder "/a" and name "b".
    return openInMac(slash == 0 ? QStringLiteral("/") : clean->left(slash), O_RDONLY | O_DIRECTORY);
}

}  // namespace platform
