/*
 * Checks FileNode, the node of the file tree: its starting state, the display name it takes from
 * its path, its largest-first ordering and recursive sort, the system-file test that reads
 * SystemFile.plist on every call, and the copies of a tree made at once or in the background.
 * Trees are built with the FileTreeSupport helpers: node makes an owned node from a path, a folder
 * flag and, where given, a check state and a size; adopt moves it under a father and returns the
 * raw pointer; names lists the children's names in order. Each copy must stay as it was when asked
 * for, even when the source tree is edited right afterwards.
 */
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "services/files/FileNode.h"

#include "tests/services/files/FileTreeSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <limits>

using filetree::adopt;
using filetree::drainBackground;
using filetree::names;
using filetree::node;

// A new node is checked (state 1), unsized, collapsed, with button state 0 and a null check-box
// rect; passing a father only sets the back pointer and leaves the father's children empty.
TEST(FileNode, StartsCheckedUnsizedCollapsedAndOutsideItsFather) {
    FileNode father("/Volumes/USB", "USB", true, nullptr);
    const FileNode child("/Volumes/USB/a.txt", "a.txt", false, &father);
    EXPECT_EQ(child.state(), 1);
    EXPECT_EQ(child.size(), 0U);
    EXPECT_TRUE(child.children().empty());
    EXPECT_FALSE(child.isExpand());
    EXPECT_EQ(child.isButtonState(), 0);
    EXPECT_TRUE(child.checkBoxRect().isNull());
    EXPECT_EQ(child.father(), &father);
    EXPECT_TRUE(father.children().empty()) << "the caller inserts the node";
}

// One row of the display-name table: name labels the generated test, path goes to the constructor
// and shown is the expected displayName().
struct NameCase {
    const char* name;
    const char* path;
    const char* shown;
    friend void PrintTo(const NameCase& row, std::ostream* out) { *out << row.name; }
};

class DisplayName : public testing::TestWithParam<NameCase> {};

// The name argument is "ignored", so displayName() has to come from the path: a trailing slash is
// dropped, and both / and // give /.
TEST_P(DisplayName, IsTheLastPathComponent) {
    const FileNode item(QString::fromUtf8(GetParam().path), QStringLiteral("ignored"), true, nullptr);
    EXPECT_EQ(item.displayName(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, DisplayName,
    testing::Values(NameCase{"nested", "/Volumes/Data/Users", "Users"}, NameCase{"root", "/", "/"},
                    NameCase{"trailingSlash", "/Volumes/USB/", "USB"}, NameCase{"doubleSlash", "//", "/"},
                    NameCase{"beyondAscii", "/Users/ana/Résumé 履歴書.pdf", "Résumé 履歴書.pdf"},
                    NameCase{"relative", "loose", "loose"}),
    [](const auto& row) { return std::string(row.param.name); });

// The quint64 maximum has to sort first; read as a signed value it would be -1 and land last.
TEST(FileNode, SortsLargestFirstAsUnsignedSizes) {
    FileNodeList list;
    for (const quint64 size : {quint64{5}, quint64{900}, quint64{12}, std::numeric_limits<quint64>::max()}) {
        list.push_back(node(QStringLiteral("/f%1").arg(size), false, 1, size));
    }
    // stable_sort needs largerFirst to be a strict weak ordering, so two equal sizes compare false
    // both ways.
    std::stable_sort(list.begin(), list.end(), FileNode::largerFirst);
    std::vector<quint64> sizes;
    for (const auto& item : list) {
        sizes.push_back(item->size());
    }
    EXPECT_EQ(sizes, (std::vector<quint64>{std::numeric_limits<quint64>::max(), 900, 12, 5}));

    // compareSize follows display order: the larger node counts as less because it comes first, so
    // 900 against 12 gives less.
    EXPECT_EQ(list[1]->compareSize(*list[2]), std::strong_ordering::less) << "the larger sorts first";
    EXPECT_EQ(list[2]->compareSize(*list[1]), std::strong_ordering::greater);
    const auto twin = node(QStringLiteral("/twin"), false, 1, 12);
    EXPECT_EQ(list[2]->compareSize(*twin), std::strong_ordering::equal);
}

// Under root the sizes are big 500, middle 40 and small 10, so root reads big, middle, small;
// small's children 1 and 9 swap to 9, 1, which shows the sort also reaches the second level.
TEST(FileNode, DecendingSortOrdersEveryLevelBelowTheNode) {
    auto root = node(QStringLiteral("/r"), true);
    FileNode* small = adopt(root.get(), node(QStringLiteral("/r/small"), true, 1, 10));
    adopt(root.get(), node(QStringLiteral("/r/big"), false, 1, 500));
    FileNode* middle = adopt(root.get(), node(QStringLiteral("/r/middle"), true, 1, 40));
    adopt(small, node(QStringLiteral("/r/small/1"), false, 1, 1));
    adopt(small, node(QStringLiteral("/r/small/9"), false, 1, 9));
    adopt(middle, node(QStringLiteral("/r/middle/leaf"), true, 1, 40));

    root->decendingSort();
    EXPECT_EQ(names(root->children()), QStringList({"big", "middle", "small"}));
    EXPECT_EQ(names(small->children()), QStringList({"9", "1"}));
    EXPECT_TRUE(middle->children().front()->children().empty()) << "a leaf stays as it is";
}

// The table is a plist dict whose string values are paths. Writing it into a temporary resources
// folder lets each rewrite change the answer for a node built earlier.
TEST(FileNode, AsksTheSystemFileTableAtEveryRead) {
    QTemporaryDir resources;
    platform::Bundle::setResourcesFolderForTesting(resources.path());
    auto writeTable = [&](const QByteArray& entries) {
        QFile out(resources.filePath(QStringLiteral("SystemFile.plist")));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + entries +
                  "</dict></plist>\n");
    };
    writeTable("<key>0</key><string>/System</string><key>1</key><string>/private/var/vm</string>");
    const FileNode system(QStringLiteral("/System"), QStringLiteral("System"), true, nullptr);
    const FileNode user(QStringLiteral("/Users"), QStringLiteral("Users"), true, nullptr);
    EXPECT_TRUE(system.isSystemFile());
    EXPECT_FALSE(user.isSystemFile());

    writeTable("<key>0</key><string>/Users</string>");
    EXPECT_FALSE(system.isSystemFile()) << "no answer is kept";
    EXPECT_TRUE(user.isSystemFile());
    // Clears the override before the temporary folder is removed at the end of the scope, so later
    // tests read the normal resources.
    platform::Bundle::setResourcesFolderForTesting(QString());
}

// users is partly checked (2) and is entered; alice is checked (1) and bob unchecked (0); the
// unchecked root skipped has one checked child.
TEST(FileNode, SnapshotHoldsTheCheckedPartAndNothingThatChangesLater) {
    FileNodeList roots;
    roots.push_back(node(QStringLiteral("/Users"), true, 2));
    roots.push_back(node(QStringLiteral("/skipped"), true, 0));
    FileNode* users = roots.front().get();
    FileNode* alice = adopt(users, node(QStringLiteral("/Users/alice"), true, 1));
    adopt(alice, node(QStringLiteral("/Users/alice/stale"), false, 0));
    adopt(users, node(QStringLiteral("/Users/bob"), true, 0));
    adopt(roots[1].get(), node(QStringLiteral("/skipped/x"), false, 1));

    // The snapshot is taken before the originals are unchecked and emptied, so any node shared
    // with the source would show the change.
    const FileNodeList copy = FileNode::checkedSnapshot(roots);
    users->setState(0);
    users->children().clear();

    ASSERT_EQ(copy.size(), 2U) << "every root, unchecked ones too";
    EXPECT_EQ(copy[0]->state(), 2);
    EXPECT_EQ(copy[0]->father(), nullptr);
    EXPECT_EQ(names(copy[0]->children()), QStringList({"alice", "bob"}));
    EXPECT_EQ(copy[0]->children()[0]->father(), copy[0].get());
    EXPECT_TRUE(copy[0]->children()[0]->children().empty()) << "a checked folder stands for the whole item";
    EXPECT_TRUE(copy[1]->children().empty()) << "an unchecked one is not entered";
}

TEST(FileNode, KeepsLittleAndTakesItsPathFromItsFather) {
    EXPECT_LE(sizeof(FileNode), 56U) << "a scan makes millions of nodes: one 64-byte heap block, name within";
    FileNode volume(QStringLiteral("/Volumes/USB"), QStringLiteral("USB"), true, nullptr);
    // The name comes in as UTF-8 bytes, and the path is built from the father's path when the node
    // is made.
    FileNode file(&volume, "R\xC3\xA9sum\xC3\xA9.pdf", false);
    EXPECT_EQ(file.name(), QStringLiteral("Résumé.pdf"));
    EXPECT_EQ(file.path(), QStringLiteral("/Volumes/USB/Résumé.pdf"));
    FileNode startup(QStringLiteral("/"), QStringLiteral("/"), true, nullptr);
    // A father of / gives /Users, not //Users.
    EXPECT_EQ(FileNode(&startup, "Users", true).path(), QStringLiteral("/Users"));
    file.setFather(&startup);
    EXPECT_EQ(file.path(), QStringLiteral("/Volumes/USB/Résumé.pdf")) << "moved, it keeps its path";
}

// The checked part (a checked folder without its children) or the whole loaded tree, names as stored on disk.
TEST(FileNode, ABackgroundCopyShowsTheTreeAsItWasWhenAsked) {
    // Runs once with the checked snapshot and once with the whole copy, using the same tree and
    // the same edits.
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole);
        FileNodeList roots;
        roots.push_back(node(QStringLiteral("/Users"), true, 2));
        FileNode* users = roots.front().get();
        users->setIsExpand(true);
        FileNode* alice = adopt(users, node(QStringLiteral("/Users/alice"), true, 1));
        // alice's child is made from raw bytes that are not valid UTF-8. Only the whole copy
        // enters a checked folder, so only it can show that nativeName keeps those bytes as given.
        alice->children().push_back(std::make_unique<FileNode>(alice, "caf\xe9", false));
        users->children().push_back(std::make_unique<FileNode>(users, "bob", true));
        std::atomic_bool offMain = false;
        std::atomic_bool taken = false;
        FileNodeList copy;
        // The callback records whether it ran off the main thread and takes the list. taken is
        // stored last, so once the wait sees it, copy is already filled.
        const auto done = [&](FileNodeList made) {
            offMain = !platform::isMainThread();
            copy = std::move(made);
            taken = true;
        };
        if (whole) {
            FileNode::wholeCopyInBackground(roots, done);
        } else {
            FileNode::checkedSnapshotInBackground(roots, done);
        }
        // These edits run while the copy may still be in progress, so a copy that read the live
        // tree would show state 0, a collapsed folder or no children.
        users->setState(0);
        users->setIsExpand(false);
        users->children().clear();
        ASSERT_TRUE(testsupport::waitUntil([&] { return taken.load(); }));
        drainBackground();
        EXPECT_TRUE(offMain);
        ASSERT_EQ(copy.size(), 1U);
        EXPECT_EQ(copy[0]->state(), 2);
        EXPECT_TRUE(copy[0]->isExpand());
        EXPECT_EQ(names(copy[0]->children()), QStringList({"alice", "bob"}));
        EXPECT_EQ(copy[0]->children()[1]->path(), QStringLiteral("/Users/bob"));
        const FileNodeList& inAlice = copy[0]->children()[0]->children();
        ASSERT_EQ(inAlice.size(), whole ? 1U : 0U) << "a checked folder stands for the whole item";
        if (whole) {
            EXPECT_EQ(inAlice[0]->nativeName(), "caf\xe9");
        }
    }
}
