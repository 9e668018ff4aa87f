/*
 * Drives DoCopyFiles, which copies the checked nodes of a file tree into a destination folder on a
 * simulated disk, and checks both what lands on disk and the exact sequence of reports its
 * delegate gets. CopyRecorder turns every delegate call into one string, in order, and notes
 * whether each arrived on the main thread. CopyRun creates source files, runs a copy and drains
 * background work before handing back the events. The tests pin the percentage sequence, numbering
 * of clashing names, cancellation through setGate and setIsCancel, how failures end a run, and
 * what a copy keeps: links, pipes, modes, times, extended attributes, sparse holes and mount
 * boundaries.
 */
#include "platform/Dispatch.h"
#include "services/files/DoCopyFiles.h"
#include "services/files/EumeRoot.h"

#include "tests/services/files/FileTreeSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>

using filetree::adopt;
using filetree::drainBackground;
using filetree::node;
using filetree::rootList;
using filetree::SimMac;

namespace {

// The folder every CopyRun copy goes into. SetUp creates it empty, so copied() lists only what the
// run wrote.
const QString kDestination = QStringLiteral("/Volumes/USB/Tavrun(2024-05-01 09:30:00)");

// Every report in order: a percentage as its number, "path <source>", or "error".
struct CopyRecorder : DoCopyFilesDelegate {
    // QString::number drops a zero fraction, so a whole percent such as 33 is recorded as "33".
    void topCopyProgress(float percent) override { record(QString::number(static_cast<double>(percent))); }
    void topCopyFilePath(const QString& path) override {
        record(QStringLiteral("path ") + path);
        if (onPath) {
            onPath(path);
        }
    }
    void copyFileError() override { record(QStringLiteral("error")); }

    void record(const QString& event) {
        events.append(event);
        // Starts true and turns false for good as soon as one report arrives off the main thread.
        onMainThread = onMainThread && platform::isMainThread();
    }

    QStringList events;
    bool onMainThread = true;
    // Runs after the path is recorded. Tests use it to cancel at a chosen item or to wait for the
    // copy's thread.
    std::function<void(const QString&)> onPath;
};

class CopyRun : public testing::Test {
protected:
    void SetUp() override { mac.folder(kDestination); }

    // A checked file of the source volume, made on disk.
    std::unique_ptr<FileNode> sourceFile(const QString& name, const QByteArray& content = "content") {
        const QString path = QStringLiteral("/Volumes/Source/") + name;
        mac.file(path, content);
        // The node is a checked file (state 1) whose size is the content's length.
        return node(path, false, 1, static_cast<quint64>(content.size()));
    }

    // Draining first means every report has been delivered when the events are returned; the check
    // that all came on the main thread is made here for every test.
    QStringList copy(const QString& destination = kDestination) {
        worker.setDelegate(&recorder);
        worker.doCopyFilesWithArr(roots, destination);
        drainBackground();
        EXPECT_TRUE(recorder.onMainThread);
        return recorder.events;
    }

    // Paths come relative to the destination, such as "Photos/1.jpg".
    QStringList copied() const { return mac.tree(kDestination); }

    SimMac mac;
    FileNodeList roots;
    DoCopyFiles worker;
    CopyRecorder recorder;
};

// Lets expected events be written compactly: an entry starting with '/' becomes "path <entry>",
// and anything else (a percentage or "error") is kept as is.
QStringList withPaths(std::initializer_list<const char*> events) {
    QStringList result;
    for (const char* event : events) {
        const QString text = QString::fromUtf8(event);
        result.append(text.startsWith(QLatin1Char('/')) ? QStringLiteral("path ") + text : text);
    }
    return result;
}

}  // namespace

TEST_F(CopyRun, ThreeRootsReport5Then33And66And100) {
    roots.push_back(sourceFile(QStringLiteral("a.txt"), "alpha"));
    roots.push_back(sourceFile(QStringLiteral("b.txt")));
    roots.push_back(sourceFile(QStringLiteral("c.txt")));
    // An opening 5, then each root's path followed by its share of 100: 33 after the first, 66
    // after the second, 100 after the third.
    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/a.txt", "33", "/Volumes/Source/b.txt", "66",
                                 "/Volumes/Source/c.txt", "100"}));
    EXPECT_EQ(copied(), QStringList({"a.txt", "b.txt", "c.txt"}));
    EXPECT_EQ(mac.read(kDestination + QStringLiteral("/a.txt")), "alpha");
}

// Fifty unchecked roots copy nothing and report no path, yet each still reports a percentage. The
// k-th is max(5, 100 * k / 50) in integer division: k = 1 and 2 give 2 and 4, both raised to 5,
// then 6 and 8. With the opening 5, that makes the first five events 5, 5, 5, 6, 8.
TEST_F(CopyRun, FiftyRootsCountUpFromFiveAndUncheckedRootsStillReport) {
    QStringList expected{QStringLiteral("5")};
    for (int i = 0; i < 50; ++i) {
        roots.push_back(node(QStringLiteral("/Volumes/Source/f%1").arg(i), false, 0));
        expected.append(QString::number(std::max(5, 100 * (i + 1) / 50)));
    }
    EXPECT_EQ(copy().mid(0, 5), QStringList({"5", "5", "5", "6", "8"}));
    EXPECT_EQ(recorder.events, expected);
    EXPECT_TRUE(copied().isEmpty());
}

TEST_F(CopyRun, AnEmptyListReportsNothing) {
    // With no roots, not even the opening 5 is sent.
    EXPECT_TRUE(copy().isEmpty());
}

// Folders at state 2 are walked, not copied whole. Only report.pdf, the single checked leaf, is
// copied and reported, and the folders above it are recreated to hold it. Unchecked folders and
// notes.txt are skipped, and the run counts one root, so 5 is followed directly by 100.
TEST_F(CopyRun, PartlyCheckedFoldersLeadToTheCheckedItemsOnly) {
    mac.file(QStringLiteral("/Volumes/Source/Users/alice/Documents/report.pdf"), 9);
    mac.file(QStringLiteral("/Volumes/Source/Users/alice/Documents/notes.txt"), 9);
    roots.push_back(node(QStringLiteral("/Volumes/Source/Users"), true, 2));
    FileNode* alice = adopt(roots[0].get(), node(QStringLiteral("/Volumes/Source/Users/alice"), true, 2));
    adopt(roots[0].get(), node(QStringLiteral("/Volumes/Source/Users/bob"), true, 0));
    FileNode* documents =
        adopt(alice, node(QStringLiteral("/Volumes/Source/Users/alice/Documents"), true, 2));
    adopt(alice, node(QStringLiteral("/Volumes/Source/Users/alice/Music"), true, 0));
    adopt(documents, node(QStringLiteral("/Volumes/Source/Users/alice/Documents/report.pdf"), false, 1));
    adopt(documents, node(QStringLiteral("/Volumes/Source/Users/alice/Documents/notes.txt"), false, 0));

    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/Users/alice/Documents/report.pdf", "100"}));
    EXPECT_EQ(copied(), QStringList({"Users", "Users/alice", "Users/alice/Documents",
                                     "Users/alice/Documents/report.pdf"}));
}

// A folder at state 1 is copied from disk in full, including the subfolder trip that is not in the
// tree, even though its only listed child is unchecked.
TEST_F(CopyRun, ACheckedFolderIsCopiedWholeWhateverItsChildrenSay) {
    mac.file(QStringLiteral("/Volumes/Source/Photos/1.jpg"), 5);
    mac.file(QStringLiteral("/Volumes/Source/Photos/trip/2.jpg"), 5);
    roots.push_back(node(QStringLiteral("/Volumes/Source/Photos"), true, 1));
    adopt(roots[0].get(), node(QStringLiteral("/Volumes/Source/Photos/1.jpg"), false, 0));
    copy();
    EXPECT_EQ(copied(), QStringList({"Photos", "Photos/1.jpg", "Photos/trip", "Photos/trip/2.jpg"}));
}

// name is the file to store, taken lists the names already in /dest, and stored is the name
// expected back.
struct ClashCase {
    const char* name;
    std::vector<const char*> taken;
    const char* stored;
    friend void PrintTo(const ClashCase& row, std::ostream* out) { *out << row.name << " -> " << row.stored; }
};

class StoredName : public testing::TestWithParam<ClashCase> {};

TEST_P(StoredName, NumbersATakenNameFromOne) {
    const SimMac mac;
    mac.folder(QStringLiteral("/dest"));
    for (const char* taken : GetParam().taken) {
        mac.file(QStringLiteral("/dest/") + QString::fromUtf8(taken), 1);
    }
    const QString name = QString::fromUtf8(GetParam().name);
    EXPECT_EQ(DoCopyFiles::createFileWithPath(QStringLiteral("/dest"), name, name),
              QString::fromUtf8(GetParam().stored));
}

// The rows show the rule. A space and a number from 1 go before the last extension and count past
// taken numbers ("archive.tar.gz" gives "archive.tar 1.gz"). A leading dot is not an extension
// (".bashrc 1"), and a trailing dot, even followed by a space, is dropped ("notes 1", "odd 1").
// Matching is case-sensitive ("Report.PDF" beside "report.pdf" is kept), and percent signs stay
// literal.
INSTANTIATE_TEST_SUITE_P(
    Names, StoredName,
    testing::Values(
        ClashCase{"report.pdf", {}, "report.pdf"}, ClashCase{"report.pdf", {"report.pdf"}, "report 1.pdf"},
        ClashCase{"report.pdf", {"report.pdf", "report 1.pdf"}, "report 2.pdf"},
        ClashCase{"Photos", {"Photos"}, "Photos 1"},
        ClashCase{"archive.tar.gz", {"archive.tar.gz"}, "archive.tar 1.gz"},
        ClashCase{"README", {"README", "README 1"}, "README 2"}, ClashCase{"notes.", {"notes."}, "notes 1"},
        ClashCase{"odd. ", {"odd. "}, "odd 1"}, ClashCase{".bashrc", {".bashrc"}, ".bashrc 1"},
        ClashCase{".config.json", {".config.json"}, ".config 1.json"},
        ClashCase{"Report.PDF", {"report.pdf"}, "Report.PDF"},
        ClashCase{"Résumé 履歴書.txt", {"Résumé 履歴書.txt"}, "Résumé 履歴書 1.txt"},
        ClashCase{"a%2Fb%3.pdf", {"a%2Fb%3.pdf"}, "a%2Fb%3 1.pdf"}, ClashCase{"%1%2", {"%1%2"}, "%1%2 1"}),
    [](const auto& row) { return "case" + std::to_string(row.index); });

// notes.txt and notes 1.txt are already taken, so the first copy is stored as notes 2.txt and the
// second as notes 3.txt: a name stored earlier in the same run counts as taken.
TEST_F(CopyRun, ATakenNameIsNumberedInTheRun) {
    mac.file(kDestination + QStringLiteral("/notes.txt"), 1);
    mac.file(kDestination + QStringLiteral("/notes 1.txt"), 1);
    mac.file(QStringLiteral("/Volumes/Source/one/notes.txt"), "first");
    mac.file(QStringLiteral("/Volumes/Source/two/notes.txt"), "second");
    roots.push_back(node(QStringLiteral("/Volumes/Source/one/notes.txt"), false));
    roots.push_back(node(QStringLiteral("/Volumes/Source/two/notes.txt"), false));
    EXPECT_EQ(copy().last(), QStringLiteral("100"));
    EXPECT_EQ(mac.read(kDestination + QStringLiteral("/notes 2.txt")), "first");
    EXPECT_EQ(mac.read(kDestination + QStringLiteral("/notes 3.txt")), "second");
}

// Holds the copy's thread at the item with that name until the window has asked the copy to stop.
void holdUntilCancelled(DoCopyFiles& worker, const char* name) {
    worker.setGate([&worker, name](const QString& path) {
        // The gate runs on the copy's thread for each item. For the named item it polls isCancel
        // every millisecond and fails after 10000 tries, about ten seconds; any other item passes
        // at once.
        for (int waited = 0; path.endsWith(QLatin1String(name)) && !worker.isCancel(); ++waited) {
            ASSERT_LT(waited, 10000) << "no cancel came while the copy waited at " << name;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
}

TEST_F(CopyRun, ACancelStopsTheItemBeingCopiedLeavesNoPartOfItAndReportsNothingMore) {
    const QByteArray big(20 << 20, 'b');
    roots.push_back(sourceFile(QStringLiteral("a.txt")));
    roots.push_back(sourceFile(QStringLiteral("big.bin"), big));
    roots.push_back(sourceFile(QStringLiteral("c.txt")));
    // The cancel is set from big.bin's path report while the gate holds the thread at big.bin, so
    // it is in place before that copy goes on. The run then reports nothing more, leaves no part
    // of the 20 MiB file, and never reaches c.txt.
    recorder.onPath = [&](const QString& path) {
        if (path.endsWith(QStringLiteral("big.bin"))) {
            worker.setIsCancel(true);
        }
    };
    holdUntilCancelled(worker, "big.bin");
    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/a.txt", "33", "/Volumes/Source/big.bin"}));
    EXPECT_TRUE(worker.isCancel());
    EXPECT_EQ(copied(), QStringList({"a.txt"})) << "nothing half-written under any name";
}

TEST_F(CopyRun, ACancelDuringTheLastItemHoldsBackThe100) {
    roots.push_back(sourceFile(QStringLiteral("a.txt")));
    roots.push_back(sourceFile(QStringLiteral("b.txt")));
    recorder.onPath = [&](const QString& path) {
        if (path.endsWith(QStringLiteral("b.txt"))) {
            worker.setIsCancel(true);
        }
    };
    holdUntilCancelled(worker, "b.txt");
    // With two items the middle step is 50. Cancelling during b.txt means the run's final 100 is
    // never sent.
    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/a.txt", "50", "/Volumes/Source/b.txt"}));
    EXPECT_EQ(copied(), QStringList({"a.txt"}));
}

// The window is told of an item while the copy's thread copies it (the path's report waits here until the
// thread has begun that item), and the thread never begins an item before the window has heard of the one
// before it.
TEST_F(CopyRun, ReportsArriveInOrderWhileTheCopyIsAtMostOneItemAhead) {
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) {
        roots.push_back(sourceFile(QLatin1String(name)));
    }
    // begun counts items the gate has seen and told counts path reports handled. ahead keeps the
    // largest gap between them, which must be exactly 1: the thread starts an item before its
    // report arrives, but never the next one.
    std::atomic<int> begun{0};
    std::atomic<int> told{0};
    std::atomic<int> ahead{0};
    worker.setGate([&](const QString&) {
        const int now = ++begun;
        ahead = std::max(ahead.load(), now - told.load());
    });
    bool overlapped = true;
    recorder.onPath = [&](const QString&) {
        const int item = told + 1;
        // Each report waits up to about five seconds for the thread to begin its item. If the
        // thread never does, overlapped turns false, showing that the thread waited for the
        // report.
        for (int waited = 0; overlapped && begun < item; ++waited) {
            overlapped = waited < 5000;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        told = item;
    };
    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/a.txt", "33", "/Volumes/Source/b.txt", "66",
                                 "/Volumes/Source/c.txt", "100"}));
    EXPECT_TRUE(overlapped) << "the copy's thread waited for each report before going on";
    EXPECT_EQ(ahead, 1);
}

// A root whose file was never created fails, yet it still gets its path and percentage reports,
// the other items are still copied, and the run ends with "error" in place of 100.
TEST_F(CopyRun, AnItemThatFailsTurnsTheFinal100IntoAnError) {
    roots.push_back(sourceFile(QStringLiteral("a.txt")));
    roots.push_back(node(QStringLiteral("/Volumes/Source/vanished.txt"), false));
    roots.push_back(sourceFile(QStringLiteral("c.txt")));
    EXPECT_EQ(copy(), withPaths({"5", "/Volumes/Source/a.txt", "33", "/Volumes/Source/vanished.txt", "66",
                                 "/Volumes/Source/c.txt", "error"}));
    EXPECT_EQ(copied(), QStringList({"a.txt", "c.txt"})) << "the others are still copied";
}

// A memory file system of 64 KB mounted where the copy goes; skipped where nothing may be mounted.
TEST_F(CopyRun, AFullDestinationEndsTheRunAtOnceSayingSo) {
    const QByteArray target = QFile::encodeName(mac.host(kDestination));
    // Mounts a 64 KiB tmpfs over the destination's host folder. This needs the right to mount, so
    // the test is skipped where that fails.
    if (::mount("tavrun-full", target.constData(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "no file system can be mounted here: " << std::strerror(errno);
    }
    // 40 files of 8192 bytes make 327680 bytes, far more than 64 KiB holds, so the copy runs out
    // of space partway.
    for (int i = 0; i < 40; ++i) {
        mac.file(QStringLiteral("/Volumes/Source/docs/f%1").arg(i), 8192);
    }
    roots.push_back(node(QStringLiteral("/Volumes/Source/docs"), true));
    EXPECT_EQ(copy().last(), QStringLiteral("error"));
    ::umount2(target.constData(), MNT_DETACH);
    EXPECT_EQ(worker.failureCount(), 1) << "not one failure for each file left";
    ASSERT_FALSE(worker.failures().empty());
    EXPECT_EQ(worker.failures().front().path + ": " + worker.failures().front().reason,
              kDestination + ": No space left on device");
}

TEST_F(CopyRun, AMissingDestinationReportsOneErrorAndEndsTheRun) {
    roots.push_back(sourceFile(QStringLiteral("a.txt")));
    roots.push_back(sourceFile(QStringLiteral("b.txt")));
    // The destination's volume does not exist, so the first item fails and the run ends with a
    // single error without reaching b.txt. None of the missing path is created.
    EXPECT_EQ(copy(QStringLiteral("/Volumes/Gone/Tavrun(x)")),
              withPaths({"5", "/Volumes/Source/a.txt", "error"}));
    EXPECT_FALSE(mac.exists(QStringLiteral("/Volumes/Gone")));
}

// "/Volumes" and "/System/Volumes" hold other volumes, and the simulated Mac's own ".sim" is none of its
// files.
TEST_F(CopyRun, AWholeVolumeCopyHoldsTheVolumesOwnFilesAndNeverItself) {
    mac.file(QStringLiteral("/Applications/App/bin"), 10);
    mac.file(QStringLiteral("/Users/ana/Desktop/x.txt"), 1);
    mac.file(QStringLiteral("/Volumes/USB/old.txt"), 2);
    mac.file(QStringLiteral("/Volumes/Other/o.txt"), 3);
    mac.file(QStringLiteral("/System/Volumes/Data/d.txt"), 4);
    mac.file(QStringLiteral("/.sim/calls.log"), 5);
    const QString desktopCopy = QStringLiteral("/Users/ana/Desktop/Tavrun(2024-05-01 09:30:00)");
    // Scans the whole simulated disk with EumeRoot, then copies the result once into a destination
    // on another volume and once into one inside the tree being copied. Either way the copy must
    // hold only the files under Applications and Users, leaving out /Volumes, /System/Volumes and
    // .sim, and must never contain a copy of the destination folder.
    for (const QString& destination : {kDestination, desktopCopy}) {
        const auto scanned = rootList();
        EumeRoot scanner;
        scanner.eumeAllRootFileNodeWithRootArr(scanned, QStringLiteral("/"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return scanner.getProgress() >= 100.0F; }));
        mac.folder(destination);

        DoCopyFiles wholeVolume;
        CopyRecorder reports;
        wholeVolume.setDelegate(&reports);
        wholeVolume.doCopyFilesWithArr(*scanned, destination);
        drainBackground();
        EXPECT_EQ(reports.events.last(), QStringLiteral("100"));
        const QStringList files =
            mac.tree(destination).filter(QRegularExpression(QStringLiteral("\\.txt$|bin$|\\.log$")));
        EXPECT_EQ(files, QStringList({"Applications/App/bin", "Users/ana/Desktop/x.txt"}))
            << destination.toStdString();
        EXPECT_FALSE(mac.tree(destination).join(' ').contains(QStringLiteral("Tavrun(")));
        // Removing the copy lets the second pass start from a clean destination.
        ASSERT_TRUE(QDir(mac.host(destination)).removeRecursively());
    }
}

// "/Volumes/Macintosh HD" leads to "/": the destination or a source named through it is still recognised.
TEST_F(CopyRun, ADestinationOrSourceNamedThroughALinkIsNeverCopiedIntoItself) {
    // A link under /Volumes pointing up to the root gives the same folders a second name.
    mac.link(QStringLiteral("/Volumes/Macintosh HD"), QStringLiteral(".."));
    mac.file(QStringLiteral("/Users/ana/Desktop/x.txt"), 1);
    const QString destination = QStringLiteral("/Users/ana/Desktop/Tavrun(2024-05-01 09:30:00)");
    // The first pair names the destination through the link and the source plainly; the second
    // does the reverse. Either way the copy must hold the desktop file but not a copy of itself.
    for (const auto& [source, target] :
         {std::pair{QStringLiteral("/Users"), QStringLiteral("/Volumes/Macintosh HD") + destination},
          std::pair{QStringLiteral("/Volumes/Macintosh HD/Users"), destination}}) {
        mac.folder(destination);
        DoCopyFiles run;
        CopyRecorder reports;
        run.setDelegate(&reports);
        FileNodeList users;
        users.push_back(node(source, true));
        run.doCopyFilesWithArr(users, target);
        drainBackground();
        EXPECT_EQ(reports.events.last(), QStringLiteral("100")) << source.toStdString();
        EXPECT_EQ(mac.tree(destination).filter(QStringLiteral(".txt")),
                  QStringList{"Users/ana/Desktop/x.txt"});
        EXPECT_FALSE(mac.tree(destination).join(' ').contains(QStringLiteral("Tavrun(")));
        ASSERT_TRUE(QDir(mac.host(destination)).removeRecursively());
    }
}

TEST_F(CopyRun, ADestinationThatIsNoAbsoluteFolderIsAFailureAndCreatesNothing) {
    mac.file(QStringLiteral("/Volumes/Source/docs/a.txt"), 1);
    auto docs = node(QStringLiteral("/Volumes/Source/docs"), true, 2);
    adopt(docs.get(), node(QStringLiteral("/Volumes/Source/docs/a.txt"), false));
    roots.push_back(std::move(docs));
    // An empty destination is not an absolute folder. After the opening 5 the run reports "error",
    // and nothing is written relative to the root.
    EXPECT_EQ(copy(QString()), QStringList({"5", "error"}));
    EXPECT_FALSE(mac.exists(QStringLiteral("/docs")));
}

TEST_F(CopyRun, LinksAreCopiedAsLinksAndPipesAsPipes) {
    mac.file(QStringLiteral("/Volumes/Source/docs/a.txt"), 1);
    // docs-link and dangling are links given as roots, inner is a link inside a checked folder,
    // and pipe is a FIFO. The copy must recreate each as the same kind of entry.
    mac.link(QStringLiteral("/Volumes/Source/docs-link"), QStringLiteral("docs"));
    mac.link(QStringLiteral("/Volumes/Source/dangling"), QStringLiteral("nowhere"));
    mac.link(QStringLiteral("/Volumes/Source/tree/inner"), QStringLiteral("../docs"));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(mac.host(QStringLiteral("/Volumes/Source/tree/pipe"))).constData(), 0600),
        0);
    roots.push_back(node(QStringLiteral("/Volumes/Source/docs-link"), true));
    roots.push_back(node(QStringLiteral("/Volumes/Source/dangling"), false));
    roots.push_back(node(QStringLiteral("/Volumes/Source/tree"), true));
    EXPECT_EQ(copy().last(), QStringLiteral("100"));
    for (const char* name : {"/docs-link", "/dangling", "/tree/inner"}) {
        EXPECT_TRUE(mac.isLink(kDestination + QLatin1String(name))) << name;
    }
    // The target "docs" is relative, so resolved in the copy it names the destination's docs, not
    // the source's.
    EXPECT_EQ(QFileInfo(mac.host(kDestination + QStringLiteral("/docs-link"))).symLinkTarget(),
              mac.host(kDestination + QStringLiteral("/docs")))
        << "the link's own target, not a copy of what it points to";
    // lstat looks at the pipe itself without opening it, since opening a FIFO can block.
    struct stat st {};
    ASSERT_EQ(
        ::lstat(QFile::encodeName(mac.host(kDestination + QStringLiteral("/tree/pipe"))).constData(), &st),
        0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

TEST_F(CopyRun, NamesBeyondAsciiAndOfTheLongestLengthAreCopied) {
    // wide is 80 copies of é followed by a CJK suffix. longest is 255 ASCII characters (251 +
    // ".txt"), which the test name calls the longest length.
    const QString wide = QString(80, QChar(0x00E9)) + QStringLiteral(" 履歴書.txt");
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    mac.file(QStringLiteral("/Volumes/Source/Résumé 履歴書/") + wide, "wide");
    roots.push_back(node(QStringLiteral("/Volumes/Source/Résumé 履歴書"), true, 2));
    adopt(roots[0].get(), node(QStringLiteral("/Volumes/Source/Résumé 履歴書/") + wide, false, 1));
    roots.push_back(sourceFile(longest));
    EXPECT_EQ(copy().last(), QStringLiteral("100"));
    EXPECT_EQ(mac.read(kDestination + QStringLiteral("/Résumé 履歴書/") + wide), "wide");
    EXPECT_TRUE(mac.exists(kDestination + QLatin1Char('/') + longest));
}

// Numbering the clash would give 251 n's plus " 1.txt", 257 characters, too long for a name. The
// second copy therefore fails, and nothing partial is left beside the first.
TEST_F(CopyRun, ATakenLongestNameThatCannotBeNumberedIsAFailure) {
    const QString longest = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");
    mac.file(QStringLiteral("/Volumes/Source/one/") + longest, "one");
    mac.file(QStringLiteral("/Volumes/Source/two/") + longest, "two");
    roots.push_back(node(QStringLiteral("/Volumes/Source/one/") + longest, false));
    roots.push_back(node(QStringLiteral("/Volumes/Source/two/") + longest, false));
    EXPECT_EQ(copy().last(), QStringLiteral("error"));
    EXPECT_EQ(copied(), QStringList({longest})) << "no partial file left behind";
}

TEST_F(CopyRun, CopiesTheTreeAsItWasWhenItStarted) {
    mac.file(QStringLiteral("/Volumes/Source/dir/keep.txt"), 1);
    roots.push_back(node(QStringLiteral("/Volumes/Source/dir"), true, 2));
    adopt(roots[0].get(), node(QStringLiteral("/Volumes/Source/dir/keep.txt"), false, 1));
    roots.push_back(sourceFile(QStringLiteral("b.txt")));
    worker.setDelegate(&recorder);
    // doCopyFilesWithArr returns before the copy is done. The tree is then changed, with dir's
    // children cleared and b.txt unchecked, yet the copy holds both, so it works from the tree as
    // it was at the call.
    worker.doCopyFilesWithArr(roots, kDestination);
    roots[0]->children().clear();
    roots[1]->setState(0);
    drainBackground();
    EXPECT_EQ(copied(), QStringList({"b.txt", "dir", "dir/keep.txt"}));
}

TEST_F(CopyRun, ADestroyedWorkerReportsNothing) {
    roots.push_back(sourceFile(QStringLiteral("a.txt")));
    {
        DoCopyFiles shortLived;
        // The worker is destroyed before its background work is drained, and the delegate must
        // then receive no reports at all.
        shortLived.setDelegate(&recorder);
        shortLived.doCopyFilesWithArr(roots, kDestination);
    }
    drainBackground();
    EXPECT_TRUE(recorder.events.isEmpty());
}

namespace {

constexpr time_t kOld = 978307200;  // 2001-01-01

// Sets both access and modification time to kOld. AT_SYMLINK_NOFOLLOW changes a link itself and
// not its target.
void setOld(const SimMac& mac, const QString& macPath) {
    const struct timespec times[2] = {{kOld, 0}, {kOld, 0}};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(mac.host(macPath)).constData(), times, AT_SYMLINK_NOFOLLOW),
        0);
}

// Uses the "user." namespace, which an unprivileged process may write.
void setAttribute(const SimMac& mac, const QString& macPath, const char* value) {
    ASSERT_EQ(::setxattr(QFile::encodeName(mac.host(macPath)).constData(), "user.tavrun", value,
                         std::strlen(value), 0),
              0);
}

// Reads up to 64 bytes. A missing attribute or any error gives an empty array.
QByteArray attribute(const SimMac& mac, const QString& macPath) {
    std::array<char, 64> value{};
    const ssize_t n = ::getxattr(QFile::encodeName(mac.host(macPath)).constData(), "user.tavrun",
                                 value.data(), value.size());
    return n < 0 ? QByteArray() : QByteArray(value.data(), n);
}

// -sb sums the bytes the files hold rather than the disk blocks they use, so two trees compare by
// content size. The first tab-separated field is that number.
QByteArray du(const SimMac& mac, const QString& macPath) {
    QProcess process;
    process.start(QStringLiteral("du"), {QStringLiteral("-sb"), mac.host(macPath)});
    EXPECT_TRUE(process.waitForFinished(-1));
    return process.readAllStandardOutput().split('\t').front();
}

FileNodeList one(std::unique_ptr<FileNode> node) {
    FileNodeList list;
    list.push_back(std::move(node));
    return list;
}

const QString kInsideAna = QStringLiteral("/Users/ana/Desktop/Tavrun(2024-05-01 09:30:00)");

// prepare builds the source and returns the roots to copy, destination is created before the run,
// last is the event the run must end with, and check inspects the disk afterwards.
struct KeepCase {
    const char* name;
    std::function<FileNodeList(const SimMac&)> prepare;  // the source, and the nodes to copy
    QString destination;
    const char* last;
    std::function<void(const SimMac&)> check;
    friend void PrintTo(const KeepCase& row, std::ostream* out) { *out << row.name; }
};

class CopyKeeps : public testing::TestWithParam<KeepCase> {};

}  // namespace

TEST_P(CopyKeeps, WhatTheCopyHoldsAndHowTheRunEnds) {
    const SimMac mac;
    const FileNodeList roots = GetParam().prepare(mac);
    mac.folder(GetParam().destination);
    DoCopyFiles worker;
    CopyRecorder recorder;
    worker.setDelegate(&recorder);
    worker.doCopyFilesWithArr(roots, GetParam().destination);
    drainBackground();
    ASSERT_FALSE(recorder.events.isEmpty());
    EXPECT_EQ(recorder.events.last(), QLatin1String(GetParam().last));
    GetParam().check(mac);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CopyKeeps,
    testing::Values(
        KeepCase{"aCheckedFolderIntoItselfFails",
                 [](const SimMac& mac) {
                     // A checked folder copied into itself must fail and leave the folder holding
                     // only its own file.
                     mac.file(QStringLiteral("/Volumes/Source/docs/a.txt"), 1);
                     return one(node(QStringLiteral("/Volumes/Source/docs"), true));
                 },
                 QStringLiteral("/Volumes/Source/docs"), "error",
                 [](const SimMac& mac) {
                     EXPECT_EQ(mac.tree(QStringLiteral("/Volumes/Source/docs")), QStringList{"a.txt"});
                 }},
        KeepCase{
            "aLinkAtARecreatedFoldersNameIsNeverFollowed",
            [](const SimMac& mac) {
                // The destination already holds a link named docs pointing to another volume.
                // Recreating docs must not follow it, so the run fails and Elsewhere stays empty.
                mac.file(QStringLiteral("/Volumes/Source/docs/a.txt"), 1);
                mac.folder(QStringLiteral("/Volumes/Elsewhere"));
                mac.link(kDestination + QStringLiteral("/docs"), QStringLiteral("../../Elsewhere"));
                auto docs = node(QStringLiteral("/Volumes/Source/docs"), true, 2);
                adopt(docs.get(), node(QStringLiteral("/Volumes/Source/docs/a.txt"), false));
                return one(std::move(docs));
            },
            kDestination, "error",
            [](const SimMac& mac) { EXPECT_TRUE(mac.tree(QStringLiteral("/Volumes/Elsewhere")).isEmpty()); }},
        KeepCase{"foldersOnTheWayToTheDestinationKeepTheirModeAndTimes",
                 [](const SimMac& mac) {
                     // The user folder's mode 0700 and old times must carry over to the folders
                     // recreated on the way to x.txt. The destination, which lies inside the
                     // copied tree, must not be copied into itself.
                     mac.file(QStringLiteral("/Users/ana/Desktop/x.txt"), 1);
                     ::chmod(QFile::encodeName(mac.host(QStringLiteral("/Users/ana"))).constData(), 0700);
                     setOld(mac, QStringLiteral("/Users/ana"));
                     return one(node(QStringLiteral("/Users"), true));
                 },
                 kInsideAna, "100",
                 [](const SimMac& mac) {
                     const struct stat st = mac.stat(kInsideAna + QStringLiteral("/Users/ana"));
                     EXPECT_EQ(st.st_mode & 07777, 0700U);
                     EXPECT_EQ(st.st_mtim.tv_sec, kOld);
                     EXPECT_TRUE(mac.exists(kInsideAna + QStringLiteral("/Users/ana/Desktop/x.txt")));
                     EXPECT_FALSE(mac.exists(
                         kInsideAna + QStringLiteral("/Users/ana/Desktop/Tavrun(2024-05-01 09:30:00)")));
                 }},
        KeepCase{"aRecreatedFolderIsNoWiderThanItsSource",
                 [](const SimMac& mac) {
                     // The copied folder must end with mode 0700 like its source, not a wider
                     // default.
                     mac.file(QStringLiteral("/Users/ana/secret.txt"), 1);
                     ::chmod(QFile::encodeName(mac.host(QStringLiteral("/Users/ana"))).constData(), 0700);
                     auto ana = node(QStringLiteral("/Users/ana"), true, 2);
                     adopt(ana.get(), node(QStringLiteral("/Users/ana/secret.txt"), false));
                     return one(std::move(ana));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     EXPECT_EQ(mac.stat(kDestination + QStringLiteral("/ana")).st_mode & 07777, 0700U);
                 }},
        KeepCase{"aTreeDeeperThanAPathMayBeLongIsCopiedWhole",
                 [](const SimMac& mac) {
                     // 700 nested folders make paths longer than one path may be. Comparing du
                     // totals shows every byte arrived.
                     mac.deepTree(QStringLiteral("/Volumes/Source/deep"), 700);
                     return one(node(QStringLiteral("/Volumes/Source/deep"), true));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     EXPECT_EQ(du(mac, kDestination + QStringLiteral("/deep")),
                               du(mac, QStringLiteral("/Volumes/Source/deep")));
                 }},
        KeepCase{"anotherVolumeMountedInsideStaysOut",
                 [](const SimMac& mac) {
                     mac.file(QStringLiteral("/Users/ana/notes.txt"), 1);
                     mac.file(QStringLiteral("/Users/ana/Net/remote.txt"), 1);
                     // Listing /Users/ana/Net as a mount point makes it another volume, so the
                     // copy holds notes.txt and leaves Net out entirely.
                     mac.mounted({QStringLiteral("/"), QStringLiteral("/Users/ana/Net")});
                     return one(node(QStringLiteral("/Users/ana"), true));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     EXPECT_EQ(mac.tree(kDestination), QStringList({"ana", "ana/notes.txt"}));
                 }},
        KeepCase{"extendedAttributesOfFilesAndFolders",
                 [](const SimMac& mac) {
                     // One attribute on the file and another on its folder; both must be carried
                     // over.
                     mac.file(QStringLiteral("/Volumes/Source/tagged/a.txt"), 1);
                     setAttribute(mac, QStringLiteral("/Volumes/Source/tagged/a.txt"), "red");
                     setAttribute(mac, QStringLiteral("/Volumes/Source/tagged"), "blue");
                     return one(node(QStringLiteral("/Volumes/Source/tagged"), true));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     EXPECT_EQ(attribute(mac, kDestination + QStringLiteral("/tagged/a.txt")), "red");
                     EXPECT_EQ(attribute(mac, kDestination + QStringLiteral("/tagged")), "blue");
                 }},
        KeepCase{"aSparseFileStaysSparse",
                 [](const SimMac& mac) {
                     mac.folder(QStringLiteral("/Volumes/Source"));
                     // Writes 4096 bytes at 1 MiB and extends the file to 64 MiB, leaving holes.
                     // The copy must keep the 64 MiB size, use at most 1 MiB of blocks, and read
                     // back the data followed by a zero from the hole.
                     const int fd = ::open(
                         QFile::encodeName(mac.host(QStringLiteral("/Volumes/Source/disk.img"))).constData(),
                         O_WRONLY | O_CREAT, 0644);
                     EXPECT_EQ(::pwrite(fd, QByteArray(4096, 'd').constData(), 4096, off_t{1} << 20), 4096);
                     EXPECT_EQ(::ftruncate(fd, off_t{64} << 20), 0);
                     ::close(fd);
                     return one(node(QStringLiteral("/Volumes/Source/disk.img"), false));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     const struct stat st = mac.stat(kDestination + QStringLiteral("/disk.img"));
                     EXPECT_EQ(st.st_size, off_t{64} << 20);
                     EXPECT_LE(st.st_blocks * 512, 1 << 20) << "the holes stay holes";
                     QFile copy(mac.host(kDestination + QStringLiteral("/disk.img")));
                     ASSERT_TRUE(copy.open(QIODevice::ReadOnly) && copy.seek(1 << 20));
                     EXPECT_EQ(copy.read(4097), QByteArray(4096, 'd') + '\0');
                 }},
        KeepCase{"aLinkKeepsItsOwnTimes",
                 [](const SimMac& mac) {
                     // The link's target does not exist and its own times are set old. The copied
                     // link must keep the old modification time.
                     mac.link(QStringLiteral("/Volumes/Source/link"), QStringLiteral("target"));
                     setOld(mac, QStringLiteral("/Volumes/Source/link"));
                     return one(node(QStringLiteral("/Volumes/Source/link"), false));
                 },
                 kDestination, "100",
                 [](const SimMac& mac) {
                     EXPECT_EQ(mac.stat(kDestination + QStringLiteral("/link")).st_mtim.tv_sec, kOld);
                 }}),
    [](const auto& row) { return std::string(row.param.name); });
