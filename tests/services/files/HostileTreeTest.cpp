/*
 * Runs the copy engine on hostile source trees built on a simulated Mac, and requires that each
 * chosen item either arrives exactly or that the run ends in an error naming it. Each HostileCase
 * row builds its tree and picks its nodes with prepare. Its road then runs a DoCopyFiles to its
 * stop, using copyRoad unless the row brings its own; Reports records the delegate's words while
 * the gate may change the disk during the run. The test body checks the last word, the stop and
 * that nothing below /Volumes/ stays open, and then runs the row's own check. Rows marked asUser
 * rerun themselves as another user in a child process when the test runs as root.
 */
#include "platform/Dispatch.h"
#include "services/files/DoCopyFiles.h"
#include "services/files/EumeRoot.h"

#include "tests/services/files/FileTreeSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using filetree::adopt;
using filetree::drainBackground;
using filetree::node;
using filetree::SimMac;

namespace {

const QString kSource = QStringLiteral("/Volumes/Source");
// The destination folder; copyRoad creates it before each run, and checks read the copy back from
// it.
const QString kCopy = QStringLiteral("/Volumes/USB/Tavrun(2024-05-01 09:30:00)");

// What an engine made of a tree: its reports in order ("5", "path …", "100", "error"), the failures it
// named, whether its thread had stopped when the last word came, and what it still held open then.
struct Outcome {
    QStringList events;
    std::vector<DoCopyFiles::Failure> failures;
    bool stopped = false;
    // Taken by openBelow only after the stop was reported; the test body requires it empty.
    QStringList open;
};

// The host paths below the simulated Mac that this process holds open.
QStringList openBelow(const SimMac& mac) {
    QStringList open;
    // Each entry of /proc/self/fd is a link to what that descriptor holds, so reading the links
    // lists every file this process has open.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) {
        // The overload taking an error code does not throw for a descriptor closed between listing
        // and reading; the empty path it then gives matches no prefix.
        std::error_code error;
        const QString target = QFile::decodeName(std::filesystem::read_symlink(fd.path(), error).c_str());
        // The prefix is the host path of the simulated /Volumes/, so source and destination are
        // both watched while files of the harness elsewhere are not.
        if (target.startsWith(mac.host(QStringLiteral("/Volumes/")))) {
            open << target;
        }
    }
    return open;
}

// Records the delegate's reports as the words Outcome.events lists; copyStopped only sets the flag
// copyRoad waits on.
struct Reports : DoCopyFilesDelegate {
    void topCopyProgress(float percent) override {
        // Printed as a double with the default format, so a percent of 100 comes out as "100", the
        // word rows give as their last.
        events.append(QString::number(static_cast<double>(percent)));
    }
    void topCopyFilePath(const QString& path) override { events.append(QStringLiteral("path ") + path); }
    void copyFileError() override { events.append(QStringLiteral("error")); }
    void copyStopped() override { stopped = true; }
    QStringList events;
    bool stopped = false;
};

// One hostile tree given to an engine. `prepare` makes it on the simulated Mac and chooses the nodes; `road`
// runs the engine on them (the copy here; the image and archive roads take the same rows); `gate` is called
// on the engine's thread before each item and file; `asUser` runs the row as a user who is not root.
struct HostileCase {
    // Also names the instantiated test through the lambda at the end of the suite, so it must stay
    // a valid test name of letters and digits.
    const char* name;
    std::function<FileNodeList(const SimMac&)> prepare;
    const char* last;  // how the run ends: "100" or "error"
    // Runs after the common checks of the test body, with the Outcome the road returned.
    std::function<void(const SimMac&, const Outcome&)> check;
    // When true and the process runs as root, the body does nothing but rerun the row in a child.
    bool asUser = false;
    std::function<void(const SimMac&, DoCopyFiles&, const QString&)> gate = {};
    // Left empty, the test body uses copyRoad.
    std::function<Outcome(const SimMac&, const FileNodeList&, const HostileCase&)> road = {};
    // Lets a failing row print as its name.
    friend void PrintTo(const HostileCase& row, std::ostream* out) { *out << row.name; }
};

// Creates kCopy, starts the worker on the roots and waits for copyStopped. It then drains
// background work and asks whether the worker still runs, and lists open files last, after the
// stop.
Outcome copyRoad(const SimMac& mac, const FileNodeList& roots, const HostileCase& row) {
    mac.folder(kCopy);
    DoCopyFiles worker;
    Reports reports;
    worker.setDelegate(&reports);
    if (row.gate) {
        // The lambda holds mac, worker and row by reference; they outlive the run because copyRoad
        // returns only after waiting for the stop.
        worker.setGate([&](const QString& path) { row.gate(mac, worker, path); });
    }
    worker.doCopyFilesWithArr(roots, kCopy);
    // An EXPECT rather than an ASSERT, so even after the two minutes pass without a stop an
    // Outcome is still returned and the test body reports what it saw.
    EXPECT_TRUE(testsupport::waitUntil([&] { return reports.stopped; }, 120000)) << "the copy never stopped";
    drainBackground();
    EXPECT_FALSE(worker.isRunning());
    return {reports.events, worker.failures(), reports.stopped, openBelow(mac)};
}

// The roots a shallow scan makes of a folder, as the screen copies a whole source.
FileNodeList scanned(const QString& folder) {
    // Only marks that endScan came, which the wait below polls.
    struct End : EumeRootDelegate {
        void endScan() override { ended = true; }
        bool ended = false;
    } end;
    EumeRoot scanner;
    scanner.setEumeDelegate(&end);
    auto roots = filetree::rootList();
    scanner.eumeAllRootFileNodeWithRootArr(roots, folder);
    EXPECT_TRUE(testsupport::waitUntil([&] { return end.ended; })) << "the scan never ended";
    // Moves the list out of the holder rootList gave, so the nodes are returned without copying.
    return std::move(*roots);
}

// FileNodeList holds unique pointers, which a braced list cannot move in, so single roots are
// built here.
FileNodeList one(std::unique_ptr<FileNode> item) {
    FileNodeList list;
    list.push_back(std::move(item));
    return list;
}

void setMode(const SimMac& mac, const QString& macPath, mode_t mode) {
    // An ASSERT in a void helper returns only from setMode; the calling row keeps running after
    // the failure is recorded.
    ASSERT_EQ(::chmod(QFile::encodeName(mac.host(macPath)).constData(), mode), 0) << macPath.toStdString();
}

// Each failure becomes "path: reason", and rows compare the whole list, so both the count and the
// exact reason text matter.
QStringList failedPaths(const Outcome& outcome) {
    QStringList paths;
    for (const auto& failure : outcome.failures) {
        paths.append(failure.path + QStringLiteral(": ") + failure.reason);
    }
    return paths;
}

QByteArray du(const SimMac& mac, const QString& macPath) {
    QProcess process;
    // With -sb, du prints the apparent size of the whole tree in bytes, a tab and the path.
    process.start(QStringLiteral("du"), {QStringLiteral("-sb"), mac.host(macPath)});
    EXPECT_TRUE(process.waitForFinished(-1));
    // Only the number before the tab is kept, so two trees at different host paths compare by size
    // alone.
    return process.readAllStandardOutput().split('\t').front();
}

// A file whose name below a folder is given as raw bytes, which no QString carries unchanged.
QByteArray rawPath(const SimMac& mac, const QString& folder, const char* name) {
    // Only the folder goes through encodeName; the name bytes are appended unchanged.
    return QFile::encodeName(mac.host(folder)) + '/' + name;
}

void rawFile(const SimMac& mac, const QString& folder, const char* name, const QByteArray& content) {
    mac.folder(folder);
    // If open fails, fd is -1 and the write fails too, so the expectation names the file.
    const int fd = ::open(rawPath(mac, folder, name).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    EXPECT_EQ(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size()) << name;
    ::close(fd);
}

QByteArray rawRead(const SimMac& mac, const QString& folder, const char* name) {
    QFile in;
    const int fd = ::open(rawPath(mac, folder, name).constData(), O_RDONLY);
    // A name that is not there byte for byte yields an empty array, which equals no expected
    // content; AutoCloseHandle lets the QFile close the descriptor.
    return fd >= 0 && in.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle) ? in.readAll()
                                                                                     : QByteArray();
}

// Lowers the limit of open files while it lives.
class FewerOpenFiles {
public:
    // Lowers only the soft limit, rlim_cur, and keeps the old pair in old_.
    explicit FewerOpenFiles(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit lower = old_;
        lower.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    }
    FewerOpenFiles(const FewerOpenFiles&) = delete;
    FewerOpenFiles& operator=(const FewerOpenFiles&) = delete;
    // Restores both limits on destruction; copying is deleted so they are restored once.
    ~FewerOpenFiles() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    struct rlimit old_ {};
};

// The chain `deepTree` made, partly checked all the way down to the file in its deepest folder.
FileNodeList partlyCheckedChain(const SimMac& mac, int depth) {
    mac.deepTree(kSource + QStringLiteral("/deep"), depth);
    FileNodeList roots = one(node(kSource + QStringLiteral("/deep"), true, FileNode::kPartlyChecked));
    // at walks down the chain, since adopt returns the node it adopted.
    FileNode* at = roots.front().get();
    for (int level = 0; level < depth; ++level) {
        at = adopt(at, std::make_unique<FileNode>(at, "level", true));
        // Every level is partly checked, so the engine must descend each one rather than copy a
        // folder whole.
        at->setState(FileNode::kPartlyChecked);
    }
    // The only node below the last level, matching the one file chainOf counts.
    adopt(at, std::make_unique<FileNode>(at, "file", false));
    return roots;
}

// How many folders "level" lie one in the other below the host folder, and how many files "file" they hold.
std::pair<int, int> chainOf(const QString& hostFolder) {
    int levels = 0;
    int files = 0;
    // Each step opens the next level relative to the current descriptor, so no path grows with the
    // depth, and it closes the parent before going on, so at most two descriptors are open. The
    // loop ends at the first level that cannot be opened.
    for (int fd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY); fd >= 0;) {
        // A file named "file" counts at every level, so for the 2000 deep chain the pair (2000, 1)
        // means the file stands at the bottom only.
        files += ::faccessat(fd, "file", F_OK, AT_SYMLINK_NOFOLLOW) == 0 ? 1 : 0;
        const int next = ::openat(fd, "level", O_RDONLY | O_DIRECTORY);
        ::close(fd);
        levels += next >= 0 ? 1 : 0;
        fd = next;
    }
    return {levels, files};
}

// A file of `size` bytes holding data only at its start and 40 MB in.
void sparseFile(const SimMac& mac, const QString& macPath, off_t size) {
    mac.folder(QFileInfo(macPath).path());
    const int fd = ::open(QFile::encodeName(mac.host(macPath)).constData(), O_WRONLY | O_CREAT, 0644);
    // Five bytes at offset 0 and five at 40 << 20, that is 41943040 bytes in; ftruncate then
    // extends the file to size, leaving the rest as holes.
    EXPECT_EQ(::pwrite(fd, "start", 5, 0), 5);
    EXPECT_EQ(::pwrite(fd, "later", 5, off_t{40} << 20), 5);
    EXPECT_EQ(::ftruncate(fd, size), 0);
    ::close(fd);
}

// Cuts the file to 1 MB once its copy has begun (its partial copy stands in the destination).
void cutOnceCopying(const SimMac& mac, const QString& path) {
    // Fires only for big.bin once the destination is no longer empty, that is after its partial
    // copy appeared, and cuts it to 1 << 20, 1048576 bytes.
    if (path.endsWith(QStringLiteral("big.bin")) && !mac.tree(kCopy).isEmpty()) {
        ::truncate(QFile::encodeName(mac.host(path)).constData(), off_t{1} << 20);
    }
}

// Runs the row again in a process of its own as the user "nobody": root reads what nobody else may.
void runAsUser(const testing::TestInfo& test) {
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child gets /tmp as HOME, a folder every user can write.
    environment.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
    child.setProcessEnvironment(environment);
    // Merged channels give one output to search for the setpriv error and the gtest summary.
    child.setProcessChannelMode(QProcess::MergedChannels);
    // Reruns this binary filtered to the current row; in the child the effective user is no longer
    // root, so the row runs directly.
    child.start(
        QStringLiteral("setpriv"),
        {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
         QStringLiteral("--"), QCoreApplication::applicationFilePath(),
         QStringLiteral("--gtest_filter=%1.%2").arg(test.test_suite_name(), test.name())});
    if (!child.waitForStarted()) {
        GTEST_SKIP() << "no unprivileged user here: setpriv cannot start";
    }
    ASSERT_TRUE(child.waitForFinished(120000)) << "the row run as nobody did not end within two minutes";
    const QByteArray output = child.readAll();
    // Output carrying the setpriv prefix means the drop itself failed, not the row.
    if (output.contains("setpriv: ")) {
        GTEST_SKIP() << "the machine lets no process drop to nobody: " << output.toStdString();
    }
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    // The summary is required as well as the exit code, so a child whose filter matched no test
    // fails.
    EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

class HostileTree : public testing::TestWithParam<HostileCase> {};

}  // namespace

TEST_P(HostileTree, EveryItemIsExactOrTheRunFailsNamingIt) {
    const HostileCase& row = GetParam();
    // Outside root the row runs here directly, as nobody else's rights already apply.
    if (row.asUser && ::geteuid() == 0) {
        runAsUser(*testing::UnitTest::GetInstance()->current_test_info());
        return;
    }
    // Each row gets a fresh simulated Mac.
    const SimMac mac;
    const FileNodeList roots = row.prepare(mac);
    const Outcome outcome = (row.road ? row.road : copyRoad)(mac, roots, row);
    // Stops before last() could be called on an empty list.
    ASSERT_FALSE(outcome.events.isEmpty());
    EXPECT_EQ(outcome.events.last(), QLatin1String(row.last)) << outcome.events.join(' ').toStdString();
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.open, QStringList()) << "nothing stays open once the worker has stopped";
    row.check(mac, outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Copy, HostileTree,
    testing::Values(
        HostileCase{"aFolderListedButNotEnteredFailsNamingWhatItHolds",
                    [](const SimMac& mac) {
                        mac.file(kSource + QStringLiteral("/docs/locked/a.txt"), "secret");
                        mac.file(kSource + QStringLiteral("/docs/b.txt"), "b");
                        // Mode 0644 lets the folder be listed but not entered, so a.txt is seen
                        // yet cannot be opened.
                        setMode(mac, kSource + QStringLiteral("/docs/locked"), 0644);
                        return one(node(kSource + QStringLiteral("/docs"), true));
                    },
                    "error",
                    [](const SimMac& mac, const Outcome& outcome) {
                        // Modes are opened back before checking, so the copy can be read; the copy
                        // holds docs/locked too, which setMode requires to exist.
                        setMode(mac, kSource + QStringLiteral("/docs/locked"), 0755);
                        setMode(mac, kCopy + QStringLiteral("/docs/locked"), 0755);
                        EXPECT_EQ(
                            failedPaths(outcome),
                            QStringList{kSource + QStringLiteral("/docs/locked/a.txt: Permission denied")});
                        EXPECT_EQ(mac.read(kCopy + QStringLiteral("/docs/b.txt")), "b");
                        EXPECT_FALSE(mac.exists(kCopy + QStringLiteral("/docs/locked/a.txt")))
                            << "no empty stand-in of mode 0000";
                    },
                    true},
        HostileCase{"aFileThatCannotBeReadFailsNamingWhy",
                    [](const SimMac& mac) {
                        mac.file(kSource + QStringLiteral("/docs/secret.txt"), "secret");
                        // Mode 0 leaves the file readable by root alone.
                        setMode(mac, kSource + QStringLiteral("/docs/secret.txt"), 0);
                        return one(node(kSource + QStringLiteral("/docs"), true));
                    },
                    "error",
                    [](const SimMac& mac, const Outcome& outcome) {
                        EXPECT_EQ(
                            failedPaths(outcome),
                            QStringList{kSource + QStringLiteral("/docs/secret.txt: Permission denied")});
                        EXPECT_FALSE(mac.exists(kCopy + QStringLiteral("/docs/secret.txt")));
                    },
                    true},
        HostileCase{"aChosenItemThatHasGoneFailsNamingIt",
                    [](const SimMac& mac) {
                        mac.folder(kSource);
                        // The chosen file was never made; only its folder exists.
                        return one(node(kSource + QStringLiteral("/gone.txt"), false));
                    },
                    "error",
                    [](const SimMac&, const Outcome& outcome) {
                        EXPECT_EQ(
                            failedPaths(outcome),
                            QStringList{kSource + QStringLiteral("/gone.txt: No such file or directory")});
                    }},
        HostileCase{"anEntryThatVanishesMeanwhileIsLeftOut",
                    [](const SimMac& mac) {
                        mac.file(kSource + QStringLiteral("/docs/a.txt"), "a");
                        mac.file(kSource + QStringLiteral("/docs/b.txt"), "b");
                        return one(node(kSource + QStringLiteral("/docs"), true));
                    },
                    "100",
                    [](const SimMac& mac, const Outcome& outcome) {
                        EXPECT_TRUE(outcome.failures.empty());
                        EXPECT_EQ(mac.tree(kCopy).size(), 2) << mac.tree(kCopy).join(' ').toStdString();
                    },
                    false,
                    [](const SimMac& mac, DoCopyFiles&, const QString& path) {
                        // The first file of the folder to come takes the other away.
                        const QString other = path.endsWith(QStringLiteral("a.txt"))
                                                  ? QStringLiteral("/docs/b.txt")
                                                  : QStringLiteral("/docs/a.txt");
                        // The gate also fires for the folder; only the first .txt to come removes
                        // the other, and a later unlink of a missing file just fails unseen.
                        if (path.contains(QStringLiteral(".txt"))) {
                            ::unlink(QFile::encodeName(mac.host(kSource + other)).constData());
                        }
                    }},
        HostileCase{"namesKeepTheirBytesFromTheListingToTheCopy",
                    [](const SimMac& mac) {
                        // The names are written as raw bytes, and one is a folder holding a file.
                        rawFile(mac, kSource, "caf\xe9.txt", "latin");
                        rawFile(mac, kSource, "caf\xef\xbf\xbd.txt", "replacement");
                        ::mkdir(rawPath(mac, kSource, "d\xe9").constData(), 0755);
                        rawFile(mac, kSource, "d\xe9/x.txt", "x");
                        // The scan reads the names back from the disk, so the nodes carry what the
                        // listing gave.
                        FileNodeList roots = scanned(kSource);
                        for (const auto& root : roots) {
                            if (root->isDirectory()) {
                                root->setState(FileNode::kPartlyChecked);
                                // The folder is made partly checked with a hand-made child, so the
                                // copy must join the listed folder name with a child name.
                                root->children().push_back(
                                    std::make_unique<FileNode>(root.get(), "x.txt", false));
                            }
                        }
                        return roots;
                    },
                    "100",
                    [](const SimMac& mac, const Outcome&) {
                        EXPECT_EQ(rawRead(mac, kCopy, "caf\xe9.txt"), "latin");
                        EXPECT_EQ(rawRead(mac, kCopy, "caf\xef\xbf\xbd.txt"), "replacement");
                        EXPECT_EQ(rawRead(mac, kCopy, "d\xe9/x.txt"), "x");
                    }},
        HostileCase{"aLinkIsOneItemAndNeverBringsInAnotherDisk",
                    [](const SimMac& mac) {
                        mac.file(QStringLiteral("/Users/ana/private.txt"), "startup disk");
                        // The link points at the root of the simulated Mac, which holds a file
                        // outside the source.
                        mac.link(kSource + QStringLiteral("/everything"), QStringLiteral("/"));
                        mac.file(kSource + QStringLiteral("/notes.txt"), "n");
                        FileNodeList roots = scanned(kSource);
                        // A tree made before the link replaced a folder still shows it partly checked.
                        auto stale =
                            node(kSource + QStringLiteral("/everything"), true, FileNode::kPartlyChecked);
                        adopt(stale.get(), node(kSource + QStringLiteral("/everything/Users"), true));
                        // The stale node points below the link, so following it would bring in the
                        // other disk.
                        roots.push_back(std::move(stale));
                        return roots;
                    },
                    "100",
                    [](const SimMac& mac, const Outcome&) {
                        EXPECT_TRUE(mac.isLink(kCopy + QStringLiteral("/everything")));
                        // Both the scanned link and the stale node are copied as links; the second
                        // takes the name with " 1" since the first is taken.
                        EXPECT_TRUE(mac.isLink(kCopy + QStringLiteral("/everything 1")));
                        EXPECT_FALSE(mac.tree(kCopy).join(' ').contains(QStringLiteral("private")));
                    }},
        HostileCase{"aCancelStopsAFolderCopiedWholeBeforeItsNextFile",
                    [](const SimMac& mac) {
                        for (int i = 0; i < 50; ++i) {
                            // Zero padded to two digits, f00 to f49, so f02 comes third by name.
                            mac.file(kSource + QStringLiteral("/docs/f%1").arg(i, 2, 10, QLatin1Char('0')),
                                     "f");
                        }
                        return one(node(kSource + QStringLiteral("/docs"), true));
                    },
                    "path /Volumes/Source/docs",
                    [](const SimMac& mac, const Outcome& outcome) {
                        EXPECT_TRUE(outcome.failures.empty()) << "a cancel is no failure";
                        EXPECT_FALSE(mac.exists(kCopy + QStringLiteral("/docs/f02")));
                        EXPECT_LT(mac.tree(kCopy).size(), 50);
                    },
                    false,
                    [](const SimMac&, DoCopyFiles& worker, const QString& path) {
                        if (path.endsWith(QStringLiteral("f02"))) {  // as the window does, after its reports
                            // The cancel is set through platform::mainSync rather than on the
                            // engine's thread, and it comes before f02 is copied.
                            platform::mainSync([&worker] { worker.setIsCancel(true); });
                        }
                    }},
        HostileCase{"aPartlyCheckedChainDeeperThanTheOpenFilesAllowIsRecreated",
                    [](const SimMac& mac) { return partlyCheckedChain(mac, 2000); },
                    "100",
                    [](const SimMac& mac, const Outcome&) {
                        EXPECT_EQ(chainOf(mac.host(kCopy + QStringLiteral("/deep"))), std::pair(2000, 1));
                    },
                    false,
                    {},
                    [](const SimMac& mac, const FileNodeList& roots, const HostileCase& row) {
                        // 256 open files is far below the 2000 levels, so the engine cannot hold
                        // one descriptor per level; the limit is restored when this lambda
                        // returns.
                        const FewerOpenFiles limit(256);
                        return copyRoad(mac, roots, row);
                    }},
        HostileCase{
            "aFileCutWhileItIsCopiedFailsAndIsNeverPadded",
            [](const SimMac& mac) {
                // 24 << 20 bytes, 25165824, all 'b', so a cut to 1 MB leaves most of it unread.
                mac.file(kSource + QStringLiteral("/big.bin"), QByteArray(24 << 20, 'b'));
                return one(node(kSource + QStringLiteral("/big.bin"), false));
            },
            "error",
            [](const SimMac& mac, const Outcome& outcome) {
                EXPECT_EQ(failedPaths(outcome),
                          QStringList{kSource + QStringLiteral("/big.bin: changed while it was copied")});
                // The partial copy is removed, not left short or padded.
                EXPECT_TRUE(mac.tree(kCopy).isEmpty());
            },
            false, [](const SimMac& mac, DoCopyFiles&, const QString& path) { cutOnceCopying(mac, path); }},
        HostileCase{
            "aSparseFileCutWhileItIsCopiedFailsAndIsNeverPadded",
            [](const SimMac& mac) {
                // 800 << 20 bytes, 838860800, almost all holes, so the cut to 1 MB also drops the
                // data 40 MB in.
                sparseFile(mac, kSource + QStringLiteral("/big.bin"), off_t{800} << 20);
                return one(node(kSource + QStringLiteral("/big.bin"), false));
            },
            "error",
            [](const SimMac& mac, const Outcome& outcome) {
                EXPECT_EQ(failedPaths(outcome),
                          QStringList{kSource + QStringLiteral("/big.bin: changed while it was copied")});
                EXPECT_TRUE(mac.tree(kCopy).isEmpty());
            },
            false, [](const SimMac& mac, DoCopyFiles&, const QString& path) { cutOnceCopying(mac, path); }},
        HostileCase{"aDestinationGoneMidCopyEndsTheRunAtOnceNamingIt",
                    [](const SimMac& mac) {
                        for (int i = 0; i < 20; ++i) {
                            mac.file(kSource + QStringLiteral("/docs/f%1").arg(i, 2, 10, QLatin1Char('0')),
                                     10);
                        }
                        return one(node(kSource + QStringLiteral("/docs"), true));
                    },
                    "error",
                    [](const SimMac&, const Outcome& outcome) {
                        // One failure, naming the destination itself, not each file after it.
                        EXPECT_EQ(failedPaths(outcome), QStringList{kCopy + ": No such file or directory"});
                    },
                    false,
                    [](const SimMac& mac, DoCopyFiles&, const QString& path) {
                        if (path.endsWith(QStringLiteral("f05"))) {
                            // Removes the whole destination from the gate when f05 comes.
                            QDir(mac.host(kCopy)).removeRecursively();
                        }
                    }},
        HostileCase{"aChainTenThousandDeepIsCopiedWhole",
                    [](const SimMac& mac) {
                        // 10000 levels under the normal open file limit, copied as one fully
                        // checked folder.
                        mac.deepTree(kSource + QStringLiteral("/deep"), 10000);
                        return one(node(kSource + QStringLiteral("/deep"), true));
                    },
                    "100",
                    [](const SimMac& mac, const Outcome&) {
                        // Equal du totals show the copied chain has as many bytes as the source.
                        EXPECT_EQ(du(mac, kCopy + QStringLiteral("/deep")),
                                  du(mac, kSource + QStringLiteral("/deep")));
                    }}),
    [](const auto& row) { return std::string(row.param.name); });
