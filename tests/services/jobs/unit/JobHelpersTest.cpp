/*
 * Tests three job helpers against a temporary simulated root: making a private folder, counting
 * the entries a zip of a checked file tree will print, and showing raw path bytes in readable
 * form, which also finds the first checked item whose path no tool argument can carry. The helpers
 * take simulated-root paths, and mac.host maps each one to its real host path so the tests can
 * inspect modes with lstat. Every FileNode tree is built by hand with explicit states, so the
 * helpers' walk over checked, unchecked and partly checked nodes is what each test exercises.
 */
#include "platform/FileSystem.h"
#include "services/files/FileNode.h"
#include "services/jobs/ItemNames.h"
#include "services/jobs/MakeDmg.h"
#include "tests/services/jobs/e2e/JobsSupport.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::FileSystem;

// Uses lstat, so it reads the entry itself and never a link's target, and keeps the permission and
// special bits only; a missing entry gives 0, which can never equal 0700.
unsigned modeOf(const QString& hostPath) {
    struct stat st {};
    return ::lstat(QFile::encodeName(hostPath).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(PrivateFolder, IsMadeForItsOwnerOnlyWithItsParents) {
    const testsupport::TempSimRoot mac;
    // The parent /tmp/a does not exist beforehand, so success shows the helper makes the parents
    // too; only the last folder is checked for 0700.
    ASSERT_TRUE(FileSystem::makePrivateFolder("/tmp/a/com.Belmora.clone"));
    EXPECT_EQ(modeOf(mac.host("/tmp/a/com.Belmora.clone")), 0700U);
    // The folder is made world-writable first, so the 0700 that follows shows an existing folder
    // is tightened and not only a newly made one.
    QDir().mkpath(mac.host("/Tavrun_dmg"));
    ::chmod(QFile::encodeName(mac.host("/Tavrun_dmg")).constData(), 0777);
    EXPECT_TRUE(FileSystem::makePrivateFolder("/Tavrun_dmg")) << "a folder already there is reused";
    EXPECT_EQ(modeOf(mac.host("/Tavrun_dmg")), 0700U) << "and is no longer world-writable";
}

TEST(PrivateFolder, RefusesWhatStandsInTheWay) {
    const testsupport::TempSimRoot mac;
    mac.writeFile("/tmp/file", "x");
    EXPECT_FALSE(FileSystem::makePrivateFolder("/tmp/file"));
    QDir().mkpath(mac.host("/elsewhere"));
    ASSERT_TRUE(QFile::link(mac.host("/elsewhere"), mac.host("/tmp/link")));
    // The link points at a real folder, so the helper has to look at the name itself; following
    // the link would see a folder and accept it.
    EXPECT_FALSE(FileSystem::makePrivateFolder("/tmp/link")) << "a link planted at the name is not followed";
    // Both folders were made by mkpath, so equal modes show the link's target was left as it was
    // made.
    EXPECT_EQ(modeOf(mac.host("/elsewhere")), modeOf(mac.host("/tmp"))) << "nor is its target changed";
    // A path that climbs above the simulated root is refused.
    EXPECT_FALSE(FileSystem::makePrivateFolder("/../outside"));
    QDir().mkpath(mac.host("/tmp/theirs"));
    // Handing the folder to another uid needs privilege; without it the chown fails and this part
    // is skipped rather than failed.
    if (::chown(QFile::encodeName(mac.host("/tmp/theirs")).constData(), 65534, 65534) == 0) {
        EXPECT_FALSE(FileSystem::makePrivateFolder("/tmp/theirs")) << "another user's folder is not reused";
        EXPECT_NE(modeOf(mac.host("/tmp/theirs")), 0700U);
    }
}

// The checked paths and the output steps zip is expected to print: one per file, one per entry below a
// checked folder; the children of a partly checked folder count by their own states.
TEST(ZipSelection, CountsTheEntriesBelowCheckedFolders) {
    const testsupport::TempSimRoot mac;
    mac.writeFile("/Volumes/Src/docs/a.txt", "a");
    mac.writeFile("/Volumes/Src/docs/deep/b.txt", "b");
    mac.writeFile("/Volumes/Src/mixed/keep.txt", "k");
    mac.writeFile("/Volumes/Src/mixed/skip.txt", "s");
    mac.writeFile("/Volumes/Src/one.txt", "1");

    FileNodeList roots;
    // The state is left as the constructor sets it, and the expected paths show that it counts as
    // checked.
    roots.push_back(std::make_unique<FileNode>("/Volumes/Src/docs", "docs", true, nullptr));
    auto mixed = std::make_unique<FileNode>("/Volumes/Src/mixed", "mixed", true, nullptr);
    // State 2 marks the folder as partly checked, so its children are judged one by one instead of
    // the folder being listed whole.
    mixed->setState(2);
    mixed->children().push_back(
        std::make_unique<FileNode>("/Volumes/Src/mixed/keep.txt", "keep.txt", false, mixed.get()));
    auto skip = std::make_unique<FileNode>("/Volumes/Src/mixed/skip.txt", "skip.txt", false, mixed.get());
    // State 0 leaves skip.txt out, while keep.txt keeps its default state and is listed by its own
    // path.
    skip->setState(0);
    mixed->children().push_back(std::move(skip));
    roots.push_back(std::move(mixed));
    roots.push_back(std::make_unique<FileNode>("/Volumes/Src/one.txt", "one.txt", false, nullptr));

    const MakeDmg::ZipSelection selection = MakeDmg::getAllFileCount(roots);
    EXPECT_EQ(selection.paths,
              (QStringList{"/Volumes/Src/docs", "/Volumes/Src/mixed/keep.txt", "/Volumes/Src/one.txt"}));
    // docs counts its three entries but not itself, and the two lone files count one each: 3 + 1 +
    // 1 = 5.
    EXPECT_EQ(selection.count, 3U + 1U + 1U) << "a.txt, deep, deep/b.txt; keep.txt; one.txt";
    // A path that does not exist counts as no entries rather than as a failure.
    EXPECT_EQ(MakeDmg::getAllFileCountWithPath("/Volumes/Src/missing"), 0U);
}

}  // namespace

namespace {

// How a name's bytes read to people: valid UTF-8 as it is, every other byte escaped.
struct ReadableRow {
    const char* name;
    // bytes is the raw path handed to the helper; readable is the exact text expected back.
    QByteArray bytes;
    QString readable;
};

// Makes gtest name a failing row by its label instead of dumping its raw bytes.
void PrintTo(const ReadableRow& row, std::ostream* out) {
    *out << row.name;
}

class ReadablePath : public ::testing::TestWithParam<ReadableRow> {};

TEST_P(ReadablePath, ShowsEveryByteThatIsNotUtf8) {
    // toStdString passes every byte through unchanged, bytes that are not valid UTF-8 included.
    EXPECT_EQ(jobs::readablePath(GetParam().bytes.toStdString()), GetParam().readable);
}

// Each expected string shows the rule: a byte that is not part of valid UTF-8 becomes a backslash,
// x and two upper-case hex digits, and a valid sequence stays as its character even when it sits
// next to an escaped byte.
INSTANTIATE_TEST_SUITE_P(
    ItemNames, ReadablePath,
    ::testing::Values(ReadableRow{"latin1", "/Src/caf\xe9.txt", "/Src/caf\\xE9.txt"},
                      ReadableRow{"replacementCharacter", "/Src/caf\xef\xbf\xbd.txt", "/Src/caf\uFFFD.txt"},
                      ReadableRow{"cutShort", "a\xc3", "a\\xC3"},
                      ReadableRow{"surrogate", "\xed\xa0\x80z", "\\xED\\xA0\\x80z"},
                      ReadableRow{"fourBytes", "\xf0\x9f\x93\x81 \xff", "\U0001F4C1 \\xFF"}),
    [](const auto& row) { return std::string(row.param.name); });

// Builds a node from raw name bytes with the given state; the caller sets its path afterwards.
std::unique_ptr<FileNode> nativeNode(FileNode* father, const QByteArray& name, qint64 state) {
    auto node = std::make_unique<FileNode>(father, name.toStdString(), true);
    node->setState(state);
    return node;
}

// Only the checked items go to zip, and each whole path counts: a folder above one names it too.
TEST(ItemNames, NamesTheFirstCheckedItemNoArgumentCanCarry) {
    FileNodeList roots;
    // This root's name has a byte that is not UTF-8, but it is unchecked, so it must not be
    // reported.
    roots.push_back(nativeNode(nullptr, "skipped\xe9", FileNode::kUnchecked));
    roots.push_back(nativeNode(nullptr, "fine", FileNode::kChecked));
    roots.push_back(nativeNode(nullptr, "caf\xe9", FileNode::kPartlyChecked));
    // The checked child sits under a partly checked folder whose name has the bad byte, so it is
    // the child's whole path that gets reported, with the folder's byte escaped.
    roots.back()->children().push_back(nativeNode(roots.back().get(), "inner", FileNode::kChecked));
    for (const auto& root : roots) {
        // Only the roots get a path; the expected result shows the child's path is built from its
        // father's.
        root->setPath("/Volumes/Src/" + root->name());
    }
    EXPECT_EQ(jobs::itemNoToolCanBeGiven(roots), "/Volumes/Src/caf\\xE9/inner");
    // Without the partly checked root, only an unchecked bad name and a clean checked one are
    // left, so nothing is reported and the result is an empty QString.
    roots.pop_back();
    EXPECT_EQ(jobs::itemNoToolCanBeGiven(roots), QString());
}

}  // namespace
