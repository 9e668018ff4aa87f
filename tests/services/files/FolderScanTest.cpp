/*
 * Tests the scanning side of the file tree against real files laid out by SimMac, which places
 * files, folders, links and mount points at Mac-style paths and maps each one to a host folder.
 * EumeRoot makes a shallow scan of one folder into a shared root list and reports endScan. It
 * lists one folder's children on demand through getNodeListWithFaterNode and endEumeNode, and with
 * getRootNodeListWithPath it fills the list of its last shallow scan with the whole sized tree.
 * NodeTreeOperator supplies the insertion, walking and per-item sizing, and GetFilesSize sums the
 * checked items in the background and reports the total to its delegate. Sizes are checked against
 * an lstat walk of the host folder and against du.
 */
#include "platform/Dispatch.h"
#include "services/files/EumeRoot.h"
#include "services/files/GetFilesSize.h"
#include "services/files/NodeTreeOperator.h"

#include "tests/services/files/FileTreeSupport.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include <sys/stat.h>

using filetree::adopt;
using filetree::drainBackground;
using filetree::names;
using filetree::node;
using filetree::rootList;
using filetree::SimMac;

namespace {

// Counts end reports. onMainThread stays true only while every endScan arrives on the main thread;
// one report from another thread makes it false for good.
struct ScanRecorder : EumeRootDelegate {
    void endScan() override {
        ++endScans;
        onMainThread = onMainThread && platform::isMainThread();
    }
    void endEumeNode() override { ++endNodes; }

    int endScans = 0;
    int endNodes = 0;
    bool onMainThread = true;
};

// Keeps every reported total in order and, like ScanRecorder, records whether all of them came on
// the main thread.
struct SizeRecorder : GetFilesSizeDelegate {
    void allCopyFilesSize(qint64 total) override {
        totals.push_back(total);
        onMainThread = onMainThread && platform::isMainThread();
    }

    std::vector<qint64> totals;
    bool onMainThread = true;
};

const QString kLongName = QString(251, QLatin1Char('n')) + QStringLiteral(".txt");  // 255 bytes, the longest
// The name is 174 bytes: 160 for the 80 two-byte letters, 1 for the space, 9 for the three
// three-byte characters and 4 for .txt.
const QString kWideName =
    QString(80, QChar(0x00E9)) + QStringLiteral(" 履歴書.txt");  // two and three bytes each

// A volume with nested folders, names beyond ASCII, a name of the longest length, a link and an empty folder.
void makeDataVolume(const SimMac& mac) {
    // The regular files hold 1000 + 300 + 77 + 5 + 12288 + 5000 + 0 = 18670 bytes, 12670 of them
    // under docs, and the link adds 4, the length of its target text docs.
    mac.file(QStringLiteral("/Volumes/Data/a.bin"), 1000);
    mac.file(QStringLiteral("/Volumes/Data/docs/report.pdf"), 300);
    mac.file(QStringLiteral("/Volumes/Data/docs/") + kWideName, 77);
    mac.file(QStringLiteral("/Volumes/Data/docs/") + kLongName, 5);
    mac.file(QStringLiteral("/Volumes/Data/docs/deep/er/still/x"), 12288);
    mac.file(QStringLiteral("/Volumes/Data/photos/1.jpg"), 5000);
    mac.file(QStringLiteral("/Volumes/Data/photos/2.jpg"), 0);
    mac.link(QStringLiteral("/Volumes/Data/link-to-docs"), QStringLiteral("docs"));
    mac.folder(QStringLiteral("/Volumes/Data/empty"));
}

// The bytes below a host folder as `du -sb` counts them, less the folders' own sizes, which the file tree
// leaves out.
qint64 duFileBytes(const QString& hostFolder) {
    // du -sb counts the apparent size of everything below, folders included; the first
    // tab-separated field of its output is the byte total.
    QProcess du;
    du.start(QStringLiteral("du"), {QStringLiteral("-sb"), hostFolder});
    EXPECT_TRUE(du.waitForFinished(-1));
    qint64 total = du.readAllStandardOutput().split('\t').front().toLongLong();
    const std::filesystem::path base = QFile::encodeName(hostFolder).toStdString();
    // Starts with the base folder itself, because du counts that folder's entry too.
    std::vector<std::filesystem::path> folders{base};
    for (const auto& entry : std::filesystem::recursive_directory_iterator(base)) {
        // is_directory follows links, so the is_symlink test keeps a link to a folder from being
        // subtracted. The iterator does not descend into links by default, so a link's target is
        // never counted twice.
        if (entry.is_directory() && !entry.is_symlink()) {
            folders.push_back(entry.path());
        }
    }
    for (const auto& folder : folders) {
        struct stat st {};
        // lstat gives each folder's own entry size, which du included and the tree leaves out.
        EXPECT_EQ(::lstat(folder.c_str(), &st), 0);
        total -= st.st_size;
    }
    return total;
}

// The same sum walked independently: every item that is not a folder, links by their own size.
quint64 walkedBytes(const QString& hostFolder) {
    quint64 total = 0;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(QFile::encodeName(hostFolder).toStdString())) {
        struct stat st {};
        EXPECT_EQ(::lstat(entry.path().c_str(), &st), 0);
        // lstat does not follow links, so a link adds its own size and never the size of the
        // folder it may point to.
        if (!S_ISDIR(st.st_mode)) {
            total += static_cast<quint64>(st.st_size);
        }
    }
    return total;
}

// Recursively checks that each real folder's size equals the bytes walked below its host folder,
// that its children are sorted largest first and that each child points back to it. Files and
// links end the recursion.
void expectSizedAndSorted(const SimMac& mac, const FileNode& folder) {
    if (!folder.isDirectory() || mac.isLink(folder.path())) {
        return;
    }
    EXPECT_EQ(folder.size(), walkedBytes(mac.host(folder.path()))) << folder.path().toStdString();
    EXPECT_TRUE(std::is_sorted(folder.children().begin(), folder.children().end(), FileNode::largerFirst));
    for (const auto& child : folder.children()) {
        EXPECT_EQ(child->father(), &folder);
        expectSizedAndSorted(mac, *child);
    }
}

// Waits for the end report and then calls drainBackground before returning, so the callers' checks
// run only after both.
void runShallowScan(EumeRoot& scanner, ScanRecorder& recorder, const SharedFileNodeList& list,
                    const QString& rootPath) {
    scanner.setEumeDelegate(&recorder);
    scanner.eumeAllRootFileNodeWithRootArr(list, rootPath);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.endScans > 0; }));
    drainBackground();
}

}  // namespace

// Only exact names are left out. The five folders and .DS_Store, .Trash and .Volume vanish, while
// .trashes (other case) and .DS_Store 2 (longer name) stay, which gives 4 items: three one-byte
// files, then the folder.
TEST(ShallowScan, LeavesOutTheVolumeSystemNamesExactly) {
    const SimMac mac;
    for (const char* name : {".Trashes", ".fseventsd", ".Spotlight-V100", ".vol", ".Volumes"}) {
        mac.folder(QStringLiteral("/Volumes/USB/") + QLatin1String(name));
    }
    for (const char* name : {".DS_Store", ".Trash", ".Volume", ".trashes", ".DS_Store 2", "notes.txt"}) {
        mac.file(QStringLiteral("/Volumes/USB/") + QLatin1String(name), 1);
    }
    mac.folder(QStringLiteral("/Volumes/USB/Photos"));

    EumeRoot scanner;
    ScanRecorder recorder;
    const auto list = rootList();
    runShallowScan(scanner, recorder, list, QStringLiteral("/Volumes/USB"));
    EXPECT_EQ(names(*list), QStringList({"notes.txt", ".trashes", ".DS_Store 2", "Photos"}));
    EXPECT_EQ(scanner.allFileCount(), 4);
    EXPECT_EQ(recorder.endScans, 1);
    EXPECT_TRUE(recorder.onMainThread);
    EXPECT_FLOAT_EQ(scanner.getProgress(), 100.0F);
}

// c-link's own size is 8, the length of its target text a-folder, so it lands between the ten-byte
// files and zero; the folders follow every file and are not sorted by size.
TEST(ShallowScan, PutsFilesLargestFirstThenFoldersInListingOrder) {
    const SimMac mac;
    mac.file(QStringLiteral("/src/ten"), 10);
    mac.file(QStringLiteral("/src/twenty"), 20);
    mac.file(QStringLiteral("/src/zero"), 0);
    mac.file(QStringLiteral("/src/also-ten"), 10);
    mac.folder(QStringLiteral("/src/b-folder"));
    mac.folder(QStringLiteral("/src/a-folder"));
    mac.link(QStringLiteral("/src/c-link"), QStringLiteral("a-folder"));

    EumeRoot scanner;
    ScanRecorder recorder;
    const auto list = rootList();
    runShallowScan(scanner, recorder, list, QStringLiteral("/src"));
    EXPECT_EQ(names(*list),
              QStringList({"twenty", "ten", "also-ten", "c-link", "zero", "a-folder", "b-folder"}))
        << "a later file goes ahead of one of its size; a link, even to a folder, is one item of its own "
           "size";
    EXPECT_EQ(list->front()->size(), 20U);
    EXPECT_EQ(list->back()->size(), 0U) << "folders are not sized here";
    EXPECT_TRUE(list->back()->isDirectory());
}

// Joining / with a name must not double the slash; the 3-byte file still comes before the folder.
TEST(ShallowScan, TheRootFolderGivesPathsWithOneLeadingSlash) {
    const SimMac mac;
    mac.folder(QStringLiteral("/Applications"));
    mac.file(QStringLiteral("/mach_kernel"), 3);
    EumeRoot scanner;
    ScanRecorder recorder;
    const auto list = rootList();
    runShallowScan(scanner, recorder, list, QStringLiteral("/"));
    ASSERT_EQ(list->size(), 2U);
    EXPECT_EQ(list->at(0)->path(), QStringLiteral("/mach_kernel"));
    EXPECT_EQ(list->at(1)->path(), QStringLiteral("/Applications"));
}

// prepare lays out /Volumes/USB/item in one odd form, and roots lists what the shallow scan should
// show for it.
struct EndCase {
    const char* name;
    std::function<void(const SimMac&)> prepare;
    QStringList roots;
    friend void PrintTo(const EndCase& row, std::ostream* out) { *out << row.name; }
};

class ScanEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ScanEnd, EveryScanEndsAndReportsItsEnd) {
    const SimMac mac;
    GetParam().prepare(mac);
    // Each case runs once with the shallow scan only and once with a deep scan started right after
    // it; both runs must end with a single endScan and full progress.
    for (const bool deep : {false, true}) {
        EumeRoot scanner;
        ScanRecorder recorder;
        scanner.setEumeDelegate(&recorder);
        const auto list = rootList();
        scanner.eumeAllRootFileNodeWithRootArr(list, QStringLiteral("/Volumes/USB/item"));
        if (deep) {
            scanner.getRootNodeListWithPath(QStringLiteral("/Volumes/USB/item"));
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return recorder.endScans > 0; })) << "deep: " << deep;
        drainBackground();
        EXPECT_EQ(recorder.endScans, 1);
        EXPECT_EQ(names(*list), GetParam().roots);
        EXPECT_FLOAT_EQ(scanner.getProgress(), 100.0F) << "the file list must not wait for ever";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roots, ScanEnd,
    testing::Values(
        EndCase{"empty", [](const SimMac& mac) { mac.folder(QStringLiteral("/Volumes/USB/item")); }, {}},
        EndCase{"missing", [](const SimMac& mac) { mac.folder(QStringLiteral("/Volumes/USB")); }, {}},
        EndCase{"danglingLink",
                [](const SimMac& mac) {
                    mac.link(QStringLiteral("/Volumes/USB/item"), QStringLiteral("nowhere"));
                },
                {}},
        EndCase{
            "file", [](const SimMac& mac) { mac.file(QStringLiteral("/Volumes/USB/item"), 42); }, {"item"}}),
    [](const auto& row) { return std::string(row.param.name); });

// Three scans share one recorder: the second replaces the first before the first hands over, and
// the third starts just before its scanner is destroyed.
TEST(ShallowScan, AnAbandonedScanAddsAndReportsNothing) {
    const SimMac mac;
    mac.file(QStringLiteral("/Volumes/USB/a"), 1);
    ScanRecorder recorder;
    const auto first = rootList();
    const auto second = rootList();
    {
        EumeRoot scanner;
        scanner.setEumeDelegate(&recorder);
        scanner.eumeAllRootFileNodeWithRootArr(first, QStringLiteral("/Volumes/USB"));
        scanner.eumeAllRootFileNodeWithRootArr(second, QStringLiteral("/Volumes/USB"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.endScans > 0; }));
        scanner.eumeAllRootFileNodeWithRootArr(rootList(), QStringLiteral("/Volumes/USB"));
    }
    drainBackground();
    EXPECT_TRUE(first->empty()) << "replaced by the second scan before its hand-over";
    EXPECT_EQ(names(*second), QStringList({"a"}));
    EXPECT_EQ(recorder.endScans, 1) << "the third scanner died before it could report";
}

// father is the folder's check state before listing; children is the state every listed child must
// receive.
struct ListingCase {
    const char* name;
    qint64 father;
    qint64 children;
    friend void PrintTo(const ListingCase& row, std::ostream* out) { *out << row.name; }
};

class FolderListing : public testing::TestWithParam<ListingCase> {};

// The link points to a folder but is listed as an item that is not a folder, and b.jpg carries its
// 7 bytes. The children keep listing order rather than size order.
TEST_P(FolderListing, ChildrenTakeTheFathersCheck) {
    const SimMac mac;
    mac.file(QStringLiteral("/Volumes/USB/Photos/b.jpg"), 7);
    mac.folder(QStringLiteral("/Volumes/USB/Photos/album"));
    mac.link(QStringLiteral("/Volumes/USB/Photos/c-link"), QStringLiteral("album"));
    auto photos = node(QStringLiteral("/Volumes/USB/Photos"), true, GetParam().father);

    EumeRoot scanner;
    ScanRecorder recorder;
    scanner.setEumeDelegate(&recorder);
    scanner.getNodeListWithFaterNode(photos.get());
    EXPECT_EQ(recorder.endNodes, 1);
    ASSERT_EQ(names(photos->children()), QStringList({"album", "b.jpg", "c-link"})) << "listing order";
    for (const auto& child : photos->children()) {
        EXPECT_EQ(child->state(), GetParam().children);
        EXPECT_EQ(child->father(), photos.get());
        EXPECT_EQ(child->path(), QStringLiteral("/Volumes/USB/Photos/") + child->name());
    }
    EXPECT_TRUE(photos->children()[0]->isDirectory());
    EXPECT_EQ(photos->children()[1]->size(), 7U);
    EXPECT_FALSE(photos->children()[2]->isDirectory()) << "a link to a folder is one item, never opened";
}

// A partly checked father (2) gives fully checked children (1); the other two states pass through
// unchanged.
INSTANTIATE_TEST_SUITE_P(States, FolderListing,
                         testing::Values(ListingCase{"unchecked", 0, 0}, ListingCase{"checked", 1, 1},
                                         ListingCase{"partlyChecked", 2, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// folder makes or lists a folder somewhere under top and returns its node, or null when the node
// could not be reached; the test then expects that folder to hold one 7-byte item named file.
struct ReachCase {
    const char* name;
    std::function<FileNode*(const SimMac&, FileNode& root)> folder;  // below the root "top", made or listed
    friend void PrintTo(const ReachCase& row, std::ostream* out) { *out << row.name; }
};

class FolderReach : public testing::TestWithParam<ReachCase> {};

// The folder lists its file, and a checked one sums it, whatever bytes its name holds and however deep it
// lies.
TEST_P(FolderReach, AFolderIsReachedByItsOwnNameBelowItsFather) {
    // The shallow scan of /Volumes/USB gives the node top that each case starts from.
    const SimMac mac;
    mac.folder(QStringLiteral("/Volumes/USB/top"));
    EumeRoot scanner;
    ScanRecorder recorder;
    const auto list = rootList();
    runShallowScan(scanner, recorder, list, QStringLiteral("/Volumes/USB"));
    ASSERT_EQ(names(*list), QStringList({"top"}));
    FileNode* folder = GetParam().folder(mac, *list->front());
    ASSERT_NE(folder, nullptr);
    scanner.getNodeListWithFaterNode(folder);
    EXPECT_EQ(recorder.endNodes, 1);
    EXPECT_EQ(names(folder->children()), QStringList({"file"}));
    // bytesBelow must reach the same file from the node alone, so it too has to find the folder on
    // disk by the node's path.
    EXPECT_EQ(NodeTreeOperator::bytesBelow(*folder), 7U);
    // Removes the host copy of top, along with everything the case made under it.
    std::filesystem::remove_all(
        QFile::encodeName(mac.host(QStringLiteral("/Volumes/USB/top"))).toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderReach,
    testing::Values(ReachCase{"aNameNotUtf8",
                              [](const SimMac& mac, FileNode& top) -> FileNode* {
                                  // Creates the folder and its file with raw POSIX calls, so the
                                  // name keeps its byte that is not UTF-8; a fresh EumeRoot then
                                  // lists top to get a node for that folder.
                                  const QByteArray folder =
                                      QFile::encodeName(mac.host(QStringLiteral("/Volumes/USB/top"))) +
                                      "/caf\xe9";
                                  EXPECT_EQ(::mkdir(folder.constData(), 0755), 0);
                                  const int fd =
                                      ::open((folder + "/file").constData(), O_CREAT | O_WRONLY, 0644);
                                  // Writes exactly the 7 bytes that the checks expect.
                                  EXPECT_EQ(::write(fd, "7 bytes", 7), 7);
                                  ::close(fd);
                                  EumeRoot().getNodeListWithFaterNode(&top);
                                  return top.children().empty() ? nullptr : top.children().front().get();
                              }},
                    ReachCase{"aVolumeChosenByItsPath",
                              [](const SimMac& mac, FileNode& top) -> FileNode* {
                                  // Other is mounted as its own volume, and its node is made from
                                  // a full path under top, so listing has to use the node's own
                                  // path, not top's path plus the name.
                                  mac.file(QStringLiteral("/Volumes/Other/file"), 7);
                                  mac.mounted({QStringLiteral("/"), QStringLiteral("/Volumes/Other")});
                                  top.children().push_back(std::make_unique<FileNode>(
                                      QStringLiteral("/Volumes/Other"), QStringLiteral("Other"), true, &top));
                                  return top.children().back().get();
                              }},
                    ReachCase{"deeperThanAPathMayBeLong",
                              [](const SimMac& mac, FileNode& top) {
                                  // Builds a chain of 701 nodes named level, levels 0 to 700, each
                                  // made from its father, and returns the deepest one.
                                  mac.deepTree(QStringLiteral("/Volumes/USB/top/level"), 700);
                                  FileNode* at = &top;
                                  for (int level = 0; level <= 700; ++level) {
                                      at->children().push_back(std::make_unique<FileNode>(at, "level", true));
                                      at = at->children().back().get();
                                  }
                                  return at;
                              }}),
    [](const auto& row) { return std::string(row.param.name); });

// Listing a folder that does not exist adds no children and sends no endEumeNode.
TEST(FolderListing, AMissingFolderReportsNothing) {
    const SimMac mac;
    auto gone = node(QStringLiteral("/Volumes/USB/gone"), true);
    EumeRoot scanner;
    ScanRecorder recorder;
    scanner.setEumeDelegate(&recorder);
    scanner.getNodeListWithFaterNode(gone.get());
    EXPECT_EQ(recorder.endNodes, 0);
    EXPECT_TRUE(gone->children().empty());
}

// A deep scan fills the list of the last shallow scan, here of a missing folder.
class DeepScan : public testing::Test {
protected:
    // Makes the data volume and then completes a shallow scan of a folder that does not exist, so
    // list starts empty with one endScan already counted, and a deep scan adds the second.
    void SetUp() override {
        makeDataVolume(mac);
        runShallowScan(scanner, recorder, list, QStringLiteral("/Volumes/Missing"));
    }

    SimMac mac;
    EumeRoot scanner;
    ScanRecorder recorder;
    SharedFileNodeList list = rootList();
};

// The top level sorts as docs 12670, photos 5000, a.bin 1000, link-to-docs 4 and empty 0, and the
// 18674-byte total must match both the lstat walk and du.
TEST_F(DeepScan, BuildsTheWholeTreeWithTheSizesThatDuCounts) {
    scanner.getRootNodeListWithPath(QStringLiteral("/Volumes/Data"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.endScans == 2; }));
    drainBackground();

    EXPECT_EQ(names(*list), QStringList({"docs", "photos", "a.bin", "link-to-docs", "empty"}));
    quint64 total = 0;
    for (const auto& root : *list) {
        expectSizedAndSorted(mac, *root);
        total += root->size();
    }
    EXPECT_TRUE(std::is_sorted(list->begin(), list->end(), FileNode::largerFirst));
    EXPECT_EQ(total, walkedBytes(mac.host(QStringLiteral("/Volumes/Data"))));
    EXPECT_EQ(static_cast<qint64>(total), duFileBytes(mac.host(QStringLiteral("/Volumes/Data"))));
    EXPECT_EQ(list->at(3)->size(), 4U) << "a link counts with its own size and is not entered";
    EXPECT_TRUE(list->at(3)->children().empty());

    const FileNode& docs = *list->front();
    // Inside docs: deep holds the 12288-byte file, then come 300, the 174-byte name with 77 bytes
    // and the 255-byte name with 5.
    EXPECT_EQ(names(docs.children()), QStringList({"deep", "report.pdf", kWideName, kLongName}));
}

TEST_F(DeepScan, AStoppedScanReportsNothing) {
    // Stopping before the deep scan starts keeps that scan from filling the list or reporting.
    scanner.stopScan();
    scanner.getRootNodeListWithPath(QStringLiteral("/Volumes/Data"));
    drainBackground();
    EXPECT_EQ(recorder.endScans, 1) << "only the shallow scan's";
    EXPECT_TRUE(list->empty());
}

// root is the folder that is scanned; bytes is the total that every scan and GetFilesSize must
// give.
struct VolumeCase {
    const char* name;
    std::function<void(const SimMac&)> prepare;
    QString root;
    QStringList roots;  // what the deep scan finds at the top, largest first
    quint64 bytes;
    friend void PrintTo(const VolumeCase& row, std::ostream* out) { *out << row.name; }
};

class OneVolume : public testing::TestWithParam<VolumeCase> {};

// Three results must agree: the deep scan's total, GetFilesSize on the same root from base 0, and
// the shallow scan's top names. The names are compared after sorting, because the shallow scan
// orders files by size and folders by listing.
TEST_P(OneVolume, ScansAndSumsCountTheVolumesOwnFilesAtAnyDepth) {
    const SimMac mac;
    GetParam().prepare(mac);
    EumeRoot deep;
    ScanRecorder recorder;
    const auto list = rootList();
    runShallowScan(deep, recorder, list, QStringLiteral("/Volumes/Missing"));
    deep.getRootNodeListWithPath(GetParam().root);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.endScans == 2; }, 60000))
        << "the deep scan never ended";
    drainBackground();
    EXPECT_EQ(names(*list), GetParam().roots);
    quint64 total = 0;
    for (const auto& root : *list) {
        total += root->size();
    }
    EXPECT_EQ(total, GetParam().bytes);
    EXPECT_EQ(GetFilesSize::getFileSizeWithPat(GetParam().root, 0), GetParam().bytes);

    EumeRoot shallow;
    ScanRecorder shallowRecorder;
    const auto top = rootList();
    runShallowScan(shallow, shallowRecorder, top, GetParam().root);
    QStringList shown = names(*top);
    QStringList expected = GetParam().roots;
    shown.sort();
    expected.sort();
    EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, OneVolume,
    testing::Values(
        VolumeCase{"theStartupVolume",
                   [](const SimMac& mac) {
                       // Only System 20, Applications 10 and mach_kernel 5 count, 35 bytes. The
                       // 3000 bytes under System/Volumes/Data, the entries under /Volumes and the
                       // 500 bytes under .sim must stay out of both the names and the total.
                       mac.file(QStringLiteral("/Applications/App/bin"), 10);
                       mac.file(QStringLiteral("/System/Library/lib"), 20);
                       mac.file(QStringLiteral("/mach_kernel"), 5);
                       mac.file(QStringLiteral("/System/Volumes/Data/Users/x"), 3000);
                       mac.file(QStringLiteral("/Volumes/USB/u"), 1000);
                       mac.link(QStringLiteral("/Volumes/Macintosh HD"), QStringLiteral(".."));
                       mac.file(QStringLiteral("/.sim/calls.log"), 500);
                   },
                   QStringLiteral("/"),
                   {"System", "Applications", "mach_kernel"},
                   35},
        VolumeCase{"aMountPointOfTheInventory",
                   [](const SimMac& mac) {
                       // Users/ana/Net is a separate mount, so its 100 bytes stay out and ana
                       // holds only 7.
                       mac.file(QStringLiteral("/Users/ana/a"), 7);
                       mac.file(QStringLiteral("/Users/ana/Net/b"), 100);
                       mac.mounted({QStringLiteral("/"), QStringLiteral("/Users/ana/Net")});
                   },
                   QStringLiteral("/Users"),
                   {"ana"},
                   7},
        VolumeCase{"aTreeDeeperThanAPathMayBeLong",
                   [](const SimMac& mac) { mac.deepTree(QStringLiteral("/Volumes/Deep/tree"), 700); },
                   QStringLiteral("/Volumes/Deep"),
                   {"tree"},
                   56},
        VolumeCase{"aChainTwentyThousandDeep",
                   [](const SimMac& mac) { mac.deepTree(QStringLiteral("/Volumes/Deep/tree"), 20000); },
                   QStringLiteral("/Volumes/Deep"),
                   {"tree"},
                   201 * 7}),
    [](const auto& row) { return std::string(row.param.name); });

// Each added node goes before the first entry that is not larger, searching from the front whether
// or not the list is sorted. Sorted 9,5,5,0: new5 goes before old1, new0 before old3, new5b before
// new5 and new10 before old0. Unsorted 5,9,0,5: new5 goes before old0, new0 before old2, and then
// new5b and new10 each go to the front.
TEST(NodeTreeOperator, InsertsEachNodeBeforeTheFirstThatIsNotLarger) {
    for (const bool sorted : {true, false}) {
        FileNodeList list;
        for (const quint64 size :
             sorted ? std::vector<quint64>{9, 5, 5, 0} : std::vector<quint64>{5, 9, 0, 5}) {
            list.push_back(node(QStringLiteral("/old%1").arg(list.size()), false, 1, size));
        }
        FileNodeList added;
        added.push_back(node(QStringLiteral("/new5"), false, 1, 5));
        added.push_back(node(QStringLiteral("/new0"), false, 1, 0));
        added.push_back(node(QStringLiteral("/new5b"), false, 1, 5));
        added.push_back(node(QStringLiteral("/new10"), false, 1, 10));
        NodeTreeOperator().fileInsertFatherWithRootArr(list, std::move(added));
        const QStringList expected =
            sorted ? QStringList({"new10", "old0", "new5b", "new5", "old1", "old2", "new0", "old3"})
                   : QStringList({"new10", "new5b", "new5", "old0", "old1", "new0", "old2", "old3"});
        EXPECT_EQ(names(list), expected) << "sorted: " << sorted;
    }
}

// d0 to d11 hold f with i bytes and sub/g with 10 × i bytes, so the files sum to 11 × (0 + 1 + … +
// 11) = 11 × 66 = 726, and the call adds the 7 it is given, which makes 733.
TEST(NodeTreeOperator, WalksWideTreesSideBySideIntoTheSameResult) {
    const SimMac mac;
    for (int i = 0; i < 12; ++i) {
        const QString folder = QStringLiteral("/Volumes/Top/Wide/d%1").arg(i);
        mac.file(folder + QStringLiteral("/f"), i);
        mac.file(folder + QStringLiteral("/sub/g"), 10 * i);
        mac.folder(folder + QStringLiteral("/sub/empty"));
    }
    auto top = node(QStringLiteral("/Volumes/Top"), true);
    NodeTreeOperator walker;
    const quint64 total = walker.getFileSizeWithPat(QStringLiteral("/Volumes/Top"), top.get(), 7);
    // The node's own size leaves out the added 7, so expectSizedAndSorted can compare it with the
    // 726 walked bytes.
    top->setSize(total - 7);
    EXPECT_EQ(total, 7 + 11 * 66U);
    expectSizedAndSorted(mac, *top);
    EXPECT_EQ(NodeTreeOperator::bytesBelow(QStringLiteral("/Volumes/Top")), 11 * 66U);

    auto stopped = node(QStringLiteral("/Volumes/Top"), true);
    // Once stopScan has been called, the walker returns 0 and builds no children, even for a fresh
    // node.
    walker.stopScan();
    EXPECT_EQ(walker.getFileSizeWithPat(QStringLiteral("/Volumes/Top"), stopped.get(), 0), 0U);
    EXPECT_TRUE(stopped->children().empty());
}

TEST(NodeTreeOperator, SizesTheItemItself) {
    const SimMac mac;
    mac.file(QStringLiteral("/f"), 123);
    mac.folder(QStringLiteral("/d"));
    mac.link(QStringLiteral("/l"), QStringLiteral("f"));
    // /l points at f, so its lstat size is 1, the length of that target text; a folder and a
    // missing path both give 0.
    EXPECT_EQ(NodeTreeOperator::getOneFileSizeWithPath(QStringLiteral("/f")), 123U);
    EXPECT_EQ(NodeTreeOperator::getOneFileSizeWithPath(QStringLiteral("/d")), 0U);
    EXPECT_EQ(NodeTreeOperator::getOneFileSizeWithPath(QStringLiteral("/l")), 1U)
        << "the link, not its target";
    EXPECT_EQ(NodeTreeOperator::getOneFileSizeWithPath(QStringLiteral("/missing")), 0U);
    // pathInFolder keeps a single slash after /.
    EXPECT_EQ(NodeTreeOperator::pathInFolder(QStringLiteral("/"), QStringLiteral("a")), QStringLiteral("/a"));
    EXPECT_EQ(NodeTreeOperator::pathInFolder(QStringLiteral("/b"), QStringLiteral("a")),
              QStringLiteral("/b/a"));
}

class SizeSum : public testing::Test {
protected:
    // mixed is partly checked (2), with keep.bin checked (1000 bytes) and skip.bin unchecked
    // (5000); root.txt is checked at 300, so the plain sum is 1000 + 300 = 1300.
    void SetUp() override {
        mac.file(QStringLiteral("/Volumes/USB/root.txt"), 300);
        mac.file(QStringLiteral("/Volumes/USB/mixed/keep.bin"), 1000);
        mac.file(QStringLiteral("/Volumes/USB/mixed/skip.bin"), 5000);
        roots.push_back(node(QStringLiteral("/Volumes/USB/mixed"), true, 2));
        roots.push_back(node(QStringLiteral("/Volumes/USB/root.txt"), false, 1, 300));
        adopt(roots[0].get(), node(QStringLiteral("/Volumes/USB/mixed/keep.bin"), false, 1, 1000));
        adopt(roots[0].get(), node(QStringLiteral("/Volumes/USB/mixed/skip.bin"), false, 0, 5000));
    }

    // Runs one summing pass, waits for a total and checks that allFileSize() equals the last total
    // reported, or -1 when none came.
    std::vector<qint64> sum() {
        GetFilesSize summer;
        SizeRecorder recorder;
        summer.setDelegate(&recorder);
        summer.getAllFilesSizeWithArr(roots);
        EXPECT_TRUE(testsupport::waitUntil([&] { return !recorder.totals.empty(); }));
        drainBackground();
        EXPECT_TRUE(recorder.onMainThread);
        EXPECT_EQ(summer.allFileSize(), recorder.totals.empty() ? -1 : recorder.totals.back());
        return recorder.totals;
    }

    SimMac mac;
    FileNodeList roots;
};

TEST_F(SizeSum, CountsTheCheckedItemsOnce) {
    EXPECT_EQ(sum(), std::vector<qint64>{1300});
}

// Once fully checked, mixed counts both files, 6000, and with root.txt that makes 6300; with both
// roots unchecked the total is 0, and it is still reported.
TEST_F(SizeSum, ACheckedFolderCountsWholeWhateverItsChildrenSay) {
    roots[0]->setState(1);
    EXPECT_EQ(sum(), std::vector<qint64>{6300});
    roots[0]->setState(0);
    roots[1]->setState(0);
    EXPECT_EQ(sum(), std::vector<qint64>{0});
}

// Clearing mixed's children and unchecking root.txt right after the start must leave the total at
// 1300.
TEST_F(SizeSum, SumsTheTreeAsItWasWhenItStarted) {
    GetFilesSize summer;
    SizeRecorder recorder;
    summer.setDelegate(&recorder);
    summer.getAllFilesSizeWithArr(roots);
    roots[0]->children().clear();
    roots[1]->setState(0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !recorder.totals.empty(); }));
    EXPECT_EQ(recorder.totals, std::vector<qint64>{1300});
}

// The summer leaves scope before its result can arrive, and no total reaches the recorder.
TEST_F(SizeSum, ADestroyedSummerReportsNothing) {
    SizeRecorder recorder;
    {
        GetFilesSize summer;
        summer.setDelegate(&recorder);
        summer.getAllFilesSizeWithArr(roots);
    }
    drainBackground();
    EXPECT_TRUE(recorder.totals.empty());
}

TEST(SizeSumOnDisk, MatchesTheDeepScanAndDu) {
    const SimMac mac;
    makeDataVolume(mac);
    const quint64 expected = walkedBytes(mac.host(QStringLiteral("/Volumes/Data")));
    EXPECT_EQ(GetFilesSize::getFileSizeWithPat(QStringLiteral("/Volumes/Data"), 0), expected);
    // A link is sized by itself (4 bytes), a file by its length and a missing path as 0.
    EXPECT_EQ(GetFilesSize::getFileSizeWithPat(QStringLiteral("/Volumes/Data/link-to-docs"), 0), 4U);
    EXPECT_EQ(GetFilesSize::getFileSizeWithPat(QStringLiteral("/Volumes/Data/a.bin"), 0), 1000U);
    EXPECT_EQ(GetFilesSize::getFileSizeWithPat(QStringLiteral("/Volumes/Data/none"), 0), 0U);

    EumeRoot scanner;
    ScanRecorder recorder;
    const auto list = rootList();
    // The shallow scan leaves its folders unsized, yet the sum over its top items must still equal
    // the walked total, so GetFilesSize has to size folders from the disk.
    runShallowScan(scanner, recorder, list, QStringLiteral("/Volumes/Data"));
    GetFilesSize summer;
    SizeRecorder sizes;
    summer.setDelegate(&sizes);
    summer.getAllFilesSizeWithArr(*list);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !sizes.totals.empty(); }));
    EXPECT_EQ(sizes.totals, std::vector<qint64>{static_cast<qint64>(expected)});
}
