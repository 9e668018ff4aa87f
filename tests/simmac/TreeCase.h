#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A tree on a volume, which the simulated tools size and copy as the real ones do whatever the bytes of its
// names and its depth: `depth` folders `folder`, one in the other, and in the deepest the file `file` of
// `size` bytes beside "link", a link to "../elsewhere" that leads nowhere (kept as a link, never followed).
struct TreeCase {
    const char* name;
    const char* folder;
    int depth;
    const char* file;
    qint64 size;
};

inline void PrintTo(const TreeCase& c, std::ostream* os) {
    *os << c.name;
}

inline const TreeCase kTreeCases[] = {
    {"PlainFile", "", 0, "big.bin", 1000000},
    {"NamesThatAreNoUtf8", "Caf\xe9", 1, "\xff\xfe.bin", 5000},
    {"DeeperThanAPathCanReach", "deep-folder", 400, "deep.bin", 7000},
};

// The deepest folder of the tree below the host folder (made on the way when asked), or -1.
inline int openDeepest(const QString& hostFolder, const TreeCase& c, bool make) {
    int fd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; fd >= 0 && level < c.depth; ++level) {
        if (make) {
            ::mkdirat(fd, c.folder, 0755);
        }
        const int next = ::openat(fd, c.folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        ::close(fd);
        fd = next;
    }
    return fd;
}

inline void plantTree(const QString& hostFolder, const TreeCase& c) {
    const int fd = openDeepest(hostFolder, c, true);
    ASSERT_GE(fd, 0) << c.name;
    const int file = ::openat(fd, c.file, O_CREAT | O_WRONLY, 0644);
    const QByteArray content(c.size, 't');
    EXPECT_EQ(::write(file, content.constData(), content.size()), c.size);
    ::close(file);
    EXPECT_EQ(::symlinkat("../elsewhere", fd, "link"), 0);
    ::close(fd);
}

// "<size of the file> <target of the link>" as found in the tree below the host folder; empty when either
// is missing or is no longer a file or a link.
inline QByteArray treeFound(const QString& hostFolder, const TreeCase& c) {
    const int fd = openDeepest(hostFolder, c, false);
    struct stat st {};
    QByteArray target(64, '\0');
    const bool file = fd >= 0 && ::fstatat(fd, c.file, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    const ssize_t length = fd >= 0 ? ::readlinkat(fd, "link", target.data(), target.size()) : -1;
    if (fd >= 0) {
        ::close(fd);
    }
    return file && length > 0 ? QByteArray::number(qint64{st.st_size}) + ' ' + target.left(length)
                              : QByteArray();
}
