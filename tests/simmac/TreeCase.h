#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <ostream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A tree that the simulated tools size and copy whatever the bytes of its names and its depth: `depth`
// folders `folder`, one in the other, holding the file `file` of `size` bytes and "link", a link to
// "../elsewhere" that leads nowhere (kept as a link, never followed).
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

// The deepest folder of the tree below the host folder, made on the way when asked; -1 when missing.
inline int openDeepest(const QString& hostFolder, const TreeCase& c, bool make) {
    int fd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; fd >= 0 && level < c.depth; ++level) {
        const int next = (!make || ::mkdirat(fd, c.folder, 0755) == 0)
                             ? ::openat(fd, c.folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW)
                             : -1;
        ::close(fd);
        fd = next;
    }
    return fd;
}

inline void plantTree(const QString& hostFolder, const TreeCase& c) {
    const int fd = openDeepest(hostFolder, c, true);
    const int file = ::openat(fd, c.file, O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(file, QByteArray(c.size, 't').constData(), c.size), c.size) << c.name;
    ASSERT_EQ(::symlinkat("../elsewhere", fd, "link"), 0);
    ::close(file);
    ::close(fd);
}

// "<size of the file> <target of the link>" as found below the host folder; empty when either is missing.
inline QByteArray treeFound(const QString& hostFolder, const TreeCase& c) {
    const int fd = openDeepest(hostFolder, c, false);
    struct stat st {};
    QByteArray target(64, '\0');
    const bool file = ::fstatat(fd, c.file, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    const ssize_t length = ::readlinkat(fd, "link", target.data(), target.size());
    ::close(fd);
    return file && length > 0 ? QByteArray::number(qint64{st.st_size}) + ' ' + target.left(length)
                              : QByteArray();
}
