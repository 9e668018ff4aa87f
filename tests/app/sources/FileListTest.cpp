/*
 * Tests the file list window. DiskListWC opens a ListFileViewController that scans a path in the
 * background and fills an outline of FileNode rows, each with a check box state. On Done it totals
 * the checked files and reports to the delegate Screen. The fixture writes a small tree on the
 * simulated USB volume, opens a window on a path and waits for the scan to end, then drives check
 * boxes by clicks where they are drawn; states() writes node states as a digit string. Other tests
 * reopen a stored choice, end scans on empty, missing or unplugged roots, light rows by keyboard,
 * count the rows a click repaints, destroy a working list, and drive the flat CommOutlineView.
 */
#include "app/sources/CommOutlineView.h"
#include "app/sources/DiskListWC.h"
#include "app/sources/FileOutlineModel.h"
#include "app/sources/ListFileViewController.h"
#include "platform/Dispatch.h"
#include "tests/app/sources/SourcesTestSupport.h"
#include "tests/support/SimMac.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/TCImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/NewOutlineView.h"
#include "ui-kit/tables/TROverlayScroller.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using sources::FileColumn;
using sourcestest::Screen;
using sourcestest::waitFor;

// A path inside the simulated Mac; sim.host gives the real file behind it.
const QString kTree = QStringLiteral("/Volumes/USB/tree");

// A small tree on the simulated Mac's USB volume; files of the same size and a bundle among them.
class FileListTest : public testing::Test {
protected:
    // x.txt and a.txt are both 100 bytes. The first test expects files first as b.bin, a.txt,
    // x.txt, then Empty, Folder, More and Tool.app, the bundle showing no children.
    void SetUp() override {
        sim.attach(QStringLiteral("usb-exfat"));
        write("b.bin", 300);
        write("x.txt", 100);
        write("a.txt", 100);
        write("Folder/c.txt", 1000);
        write("Folder/d.txt", 5000);
        write("More/e.txt", 10);
        write("Tool.app/Contents/Info.plist", 40);
        ASSERT_TRUE(QDir().mkpath(sim.host(kTree + QStringLiteral("/Empty"))));
    }

    // Parent folders are made first, so a name with slashes makes nested folders; the file holds
    // size bytes of 'x'.
    void write(const QString& name, int size) {
        const QString path = sim.host(kTree + u'/' + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(size, 'x'));
    }
    qint64 bytes(const QString& name) const { return QFileInfo(sim.host(kTree + u'/' + name)).size(); }
    // The seven files' bytes; Empty adds nothing.
    qint64 everyByte() const {
        return bytes("b.bin") + bytes("a.txt") + bytes("x.txt") + bytes("Folder/c.txt") +
               bytes("Folder/d.txt") + bytes("More/e.txt") + bytes("Tool.app/Contents/Info.plist");
    }

    // Opens a list window on the screen and scans `path` into it, waiting for the scan's end.
    ListFileViewController* open(const QString& path) {
        // Assigning wc destroys any window an earlier call opened.
        wc = std::make_unique<DiskListWC>();
        wc->setDelegate(&screen);
        wc->window()->show();
        wc->showDetailWithPath(path);
        // Still scanning right after the call, so the scan runs in the background; the wait after
        // it ends it.
        EXPECT_TRUE(list()->isScan());
        EXPECT_TRUE(waitFor([this] { return !list()->isScan(); }));
        QCoreApplication::processEvents();  // what the list queued for later
        return list();
    }
    ListFileViewController* list() { return wc->listFileVC(); }

    // Looks at roots and their direct children only, so deeper rows are not found; no match gives
    // nullptr.
    FileNode* node(const QString& name) const {
        for (const auto& root : *wc->listFileVC()->rootNodeArr()) {
            if (root->name() == name) {
                return root.get();
            }
            for (const auto& child : root->children()) {
                if (child->name() == name) {
                    return child.get();
                }
            }
        }
        return nullptr;
    }
    QStringList rootNames() const {
        QStringList names;
        for (const auto& root : *wc->listFileVC()->rootNodeArr()) {
            names << root->name();
        }
        return names;
    }
    // A real click into a row's check box, then the outline's reload.
    void clickCheckBox(const QString& name) {
        ASSERT_TRUE(node(name)) << name.toStdString();
        QTest::mouseClick(list()->outlineView()->viewport(), Qt::LeftButton, {}, checkBoxPoint(node(name)));
        QCoreApplication::processEvents();
    }
    // Where the user sees a row's check box, and its disclosure triangle (left of the tree column's text).
    QPoint checkBoxPoint(FileNode* row) {
        const QModelIndex index = list()->model()->indexForNode(row);
        // Column 0 holds the check box, so the centre of that cell is a click on the box.
        return list()->outlineView()->visualRect(index.siblingAtColumn(0)).center();
    }
    QPoint trianglePoint(FileNode* row) {
        NewOutlineView* outline = list()->outlineView();
        // A negative tree position is read as column 0.
        const int tree = outline->treePosition() < 0 ? 0 : outline->treePosition();
        const QRect text = outline->visualRect(list()->model()->indexForNode(row).siblingAtColumn(tree));
        // Half an indentation left of the tree column's text, where the disclosure triangle is
        // drawn.
        return {text.left() - outline->indentation() / 2, text.center().y()};
    }
    QString states(const QStringList& names) const {
        QString text;
        for (const QString& name : names) {
            // In these tests 1 is checked, 0 unchecked and 2 partly checked; with b.bin cleared,
            // states({"b.bin", "a.txt"}) gives "01".
            text += QString::number(node(name)->state());
        }
        return text;
    }
    bool done() {
        // The Screen delegate records "done" in calls when the total is reported.
        return waitFor([this] { return screen.calls.contains(QStringLiteral("done")); });
    }

    testsupport::SimMac sim;
    Screen screen;
    std::unique_ptr<DiskListWC> wc;
};

TEST_F(FileListTest, ClicksPropagateChecksAndDoneTotalsTheChosenFiles) {
    ListFileViewController* files = open(kTree);
    EXPECT_EQ(rootNames(), QStringList({"b.bin", "a.txt", "x.txt", "Empty", "Folder", "More", "Tool.app"}));
    EXPECT_FALSE(list()->model()->hasChildren(list()->model()->indexForNode(node("Tool.app"))));
    EXPECT_TRUE(files->refeshButton()->isUsable());
    files->outlineView()->expand(files->model()->indexForNode(node("Folder")));
    QCoreApplication::processEvents();

    // Folder is expanded above, so c.txt and d.txt are rows here.
    const QStringList shown{"b.bin", "a.txt", "x.txt", "Folder", "c.txt", "d.txt"};
    const struct {
        const char* click;  // a row, or the header's select-all box
        const char* states;
        const char* selectAll;
    } steps[] = {
        {"c.txt", "111201", "checkbox_halfsel"},    {"Folder", "111111", "checkbox_sel"},
        {"select all", "000000", "checkbox_unsel"}, {"a.txt", "010000", "checkbox_halfsel"},
        {"Folder", "010111", "checkbox_halfsel"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.click);
        if (QLatin1String(step.click) == QLatin1String("select all")) {
            QTest::mouseClick(files->selectAllButton(), Qt::LeftButton);
            QCoreApplication::processEvents();
        } else {
            clickCheckBox(QLatin1String(step.click));
        }
        EXPECT_EQ(states(shown), QLatin1String(step.states));
        EXPECT_EQ(files->selectAllButton()->imageName(), QLatin1String(step.selectAll));
        // At every step Folder's image role must be what checkBoxImage gives for its current
        // state.
        EXPECT_EQ(files->model()->data(files->model()->indexForNode(node("Folder")).siblingAtColumn(0),
                                       sources::FileOutlineModel::kImageRole),
                  ListFileViewController::checkBoxImage(node("Folder")));
    }
    // A folder never opened changes alone; its children take its state when it opens.
    clickCheckBox(QStringLiteral("More"));
    files->outlineView()->expand(files->model()->indexForNode(node("More")));
    QCoreApplication::processEvents();
    EXPECT_EQ(states({"More", "e.txt"}), QStringLiteral("11"));
    sourcestest::screenshot(wc->window(), QStringLiteral("file-list"));

    QTest::mouseClick(files->doneButton(), Qt::LeftButton);
    // While the total runs (its report waits for this thread), check clicks do nothing.
    files->setObjectValue(FileColumn::CheckBox, node(QStringLiteral("b.bin")));
    files->setAllSelectOrNoSelect();
    EXPECT_EQ(states(shown), QStringLiteral("010111"));
    ASSERT_TRUE(done());
    EXPECT_TRUE(screen.doneOnMainThread);
    // 100 + 1000 + 5000 + 10 = 6110 bytes; b.bin and x.txt are unchecked.
    EXPECT_EQ(screen.chosenTotal,
              bytes("a.txt") + bytes("Folder/c.txt") + bytes("Folder/d.txt") + bytes("More/e.txt"));
    // The Screen receives the same root list the list holds.
    EXPECT_EQ(screen.chosenRoots, files->rootNodeArr());
    EXPECT_TRUE(waitFor([this] { return !wc->window()->isVisible(); }));
}

TEST_F(FileListTest, ClosingWithoutDoneLeavesTheScreensChoice) {
    open(kTree);
    clickCheckBox(QStringLiteral("b.bin"));
    QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(done());
    const SharedFileNodeList chosen = screen.chosenRoots;
    const qint64 total = screen.chosenTotal;
    screen.calls.clear();

    // Reopened on the earlier choice: the list shows a copy of it.
    wc = std::make_unique<DiskListWC>();
    wc->setDelegate(&screen);
    wc->window()->show();
    // Hands the stored roots back to the list, which shows a copy: clicks on the copy must leave
    // chosen with b.bin 0 and a.txt 1.
    list()->setArrForListWithArr(chosen, kTree);
    ASSERT_TRUE(waitFor([this] { return !list()->isScan(); })) << "the copy shows";
    EXPECT_NE(list()->rootNodeArr(), chosen);
    EXPECT_EQ(states({"b.bin", "a.txt"}), QStringLiteral("01"));
    clickCheckBox(QStringLiteral("b.bin"));
    clickCheckBox(QStringLiteral("a.txt"));
    EXPECT_EQ(states({"b.bin", "a.txt"}), QStringLiteral("10"));
    QTest::mouseClick(list()->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(wc->window()->isVisible());
    // Cancel reports nothing to the Screen, so the earlier choice and total stay.
    EXPECT_TRUE(screen.calls.isEmpty());
    EXPECT_EQ(chosen->at(0)->name(), QStringLiteral("b.bin"));
    EXPECT_EQ(chosen->at(0)->state(), 0);
    EXPECT_EQ(chosen->at(1)->state(), 1);
    EXPECT_EQ(screen.chosenTotal, total);
    // Rescans kTree, so every state is set back to 1.
    list()->refreshButtonAction();  // a fresh scan of the stored path checks everything again
    ASSERT_TRUE(waitFor([this] { return !list()->isScan(); }));
    EXPECT_EQ(states({"b.bin", "a.txt"}), QStringLiteral("11"));
}

// A choice handed back to the list keeps each name as stored on disk: a folder whose name is not UTF-8 opens
// and counts in the copy as in the first list.
TEST_F(FileListTest, AReopenedChoiceKeepsTheNamesAsStoredOnDisk) {
    // Made with POSIX calls from raw bytes, so the folder keeps the name byte that is not UTF-8;
    // nativeName compares those bytes.
    const QByteArray folder = QFile::encodeName(sim.host(kTree)) + "/caf\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    const int fd = ::open((folder + "/inner.txt").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_EQ(::write(fd, "7 bytes", 7), 7);
    ::close(fd);
    const auto cafe = [this]() -> FileNode* {
        for (const auto& root : *list()->rootNodeArr()) {
            if (root->nativeName() == "caf\xe9") {
                return root.get();
            }
        }
        return nullptr;
    };
    open(kTree);
    QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(done());
    const qint64 total = screen.chosenTotal;
    // Every fixture file plus the 7 bytes of inner.txt, all checked by the scan.
    EXPECT_EQ(total, everyByte() + 7);
    // Twice, so the second opening works from a choice that itself came out of a copy.
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening);
        wc = std::make_unique<DiskListWC>();
        wc->setDelegate(&screen);
        wc->window()->show();
        list()->setArrForListWithArr(screen.chosenRoots, kTree);
        ASSERT_TRUE(waitFor([this] { return !list()->isScan(); }));
        ASSERT_TRUE(cafe());
        screen.calls.clear();
        QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(done());
        EXPECT_EQ(screen.chosenTotal, total);
    }
    // Opening the folder reads its children by the stored name; it must find exactly inner.txt.
    list()->outlineViewItemDidExpand(cafe());
    ASSERT_EQ(cafe()->children().size(), 1U);
    EXPECT_EQ(cafe()->children().front()->nativeName(), "inner.txt");
    std::filesystem::remove_all(folder.toStdString());
}

TEST_F(FileListTest, EveryRootLeavesTheScanningState) {
    const struct {
        const char* what;
        QString path;
        QStringList roots;
        qint64 total;
    } rows[] = {
        {"an empty folder", kTree + QStringLiteral("/Empty"), {}, 0},
        {"a file", kTree + QStringLiteral("/a.txt"), {"a.txt"}, 100},
        {"a missing folder", QStringLiteral("/Volumes/Nothing"), {}, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        screen.calls.clear();
        ListFileViewController* files = open(row.path);
        EXPECT_EQ(rootNames(), row.roots);
        EXPECT_TRUE(files->refeshButton()->isUsable());
        QTest::mouseClick(files->doneButton(), Qt::LeftButton);
        ASSERT_TRUE(done());
        EXPECT_EQ(screen.chosenTotal, row.total);
    }
}

TEST_F(FileListTest, AVolumeUnpluggedDuringTheScanStillEndsIt) {
    // A second volume named Gone, detached right after its scan starts; the scan must still end
    // and Done still report.
    const QString disk = sim.attach(QStringLiteral("usb-exfat"), {"--name", "Gone"});
    wc = std::make_unique<DiskListWC>();
    wc->setDelegate(&screen);
    wc->window()->show();
    wc->showDetailWithPath(QStringLiteral("/Volumes/Gone"));
    sim.detach(disk);
    ASSERT_TRUE(waitFor([this] { return !list()->isScan(); }));
    QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
    ASSERT_TRUE(done());
    EXPECT_GE(screen.chosenTotal, 0);
}

TEST_F(FileListTest, DoneDuringTheScanWaitsForItsEnd) {
    wc = std::make_unique<DiskListWC>();
    wc->setDelegate(&screen);
    wc->window()->show();
    wc->showDetailWithPath(kTree);
    ASSERT_TRUE(list()->isScan());
    // Ignored during the scan, so selectAllButSt stays 1.
    list()->setAllSelectOrNoSelect();  // inert while scanning
    EXPECT_EQ(list()->selectAllButSt(), 1);
    QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
    EXPECT_TRUE(list()->waitView()->isVisible());
    EXPECT_TRUE(wc->isGetSelectSize());
    // Refused while isGetSelectSize, so the window stays until the total arrives.
    wc->closeWindow();  // refused while the total is pending
    EXPECT_TRUE(wc->window()->isVisible());
    ASSERT_TRUE(done());
    EXPECT_FALSE(list()->isScan());
    // The scan leaves everything checked, so the total is everyByte().
    EXPECT_EQ(screen.chosenTotal, everyByte());
}

// Every level of a deep tree opens by its triangle, checks by its box where it is drawn, and shows its name.
TEST_F(FileListTest, EveryLevelOpensAndChecksWhereItIsDrawn) {
    write("Deep/L1/L2/L3/L4/L5/leaf.txt", 10);
    NewOutlineView* outline = open(kTree + QStringLiteral("/Deep"))->outlineView();
    EXPECT_TRUE(qobject_cast<TROverlayScroller*>(outline->verticalScrollBar()));
    // Goes down by first child through Deep and L1 to L5 and stops at leaf.txt, which is no
    // folder. Each folder's box is toggled, it is opened by its triangle, and the child's name
    // cell must be at least 160 wide.
    for (FileNode* folder = list()->rootNodeArr()->front().get(); folder->isDirectory();
         folder = folder->children().front().get()) {
        SCOPED_TRACE(folder->name().toStdString());
        const qint64 before = folder->state();
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, checkBoxPoint(folder));
        EXPECT_EQ(folder->state(), before == 1 ? 0 : 1);
        QTest::mouseClick(outline->viewport(), Qt::LeftButton, {}, trianglePoint(folder));
        ASSERT_EQ(folder->children().size(), 1U) << "opened";
        const QModelIndex child = list()->model()->indexForNode(folder->children().front().get());
        EXPECT_GE(outline->visualRect(child.siblingAtColumn(int(FileColumn::Name))).width(), 160);
    }
    sourcestest::screenshot(wc->window(), QStringLiteral("file-list-deep"));
}

// No row is lit when the outline takes the focus with its rows there; a click or the arrow keys light one,
// and Space toggles the check box of the row that is lit.
TEST_F(FileListTest, NoRowIsHighlightedUntilTheUserChoosesOne) {
    NewOutlineView* outline = open(kTree)->outlineView();
    wc->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(wc->window()));
    outline->clearFocus();
    // Cleared first so the focus arrives now, with rows already there.
    outline->setFocus();
    // A key, or a click on row 3 (Qt::Key_unknown); the row lit after it and the states of the first three
    // rows. First the focus alone.
    const struct {
        Qt::Key key;
        qint64 row;
        const char* states;
    } steps[] = {{Qt::Key_Shift, -1, "111"}, {Qt::Key_Space, -1, "111"}, {Qt::Key_Down, 0, "111"},
                 {Qt::Key_Space, 0, "011"},  {Qt::Key_Down, 1, "011"},   {Qt::Key_Space, 1, "001"},
                 {Qt::Key_Up, 0, "001"},     {Qt::Key_Space, 0, "101"},  {Qt::Key_unknown, 3, "101"},
                 {Qt::Key_Down, 4, "101"}};
    for (const auto& step : steps) {
        if (step.key == Qt::Key_unknown) {
            QTest::mouseClick(outline->viewport(), Qt::LeftButton, {},
                              outline->visualRect(outline->itemAtRow(step.row).siblingAtColumn(2)).center());
        } else {
            QTest::keyClick(outline, step.key);
        }
        EXPECT_EQ(list()->selectedRow(), step.row) << step.key;
        EXPECT_EQ(outline->rowNum(), step.row) << step.key;
        EXPECT_EQ(states({"b.bin", "a.txt", "x.txt"}), QLatin1String(step.states)) << step.key;
    }
}

// A click repaints the rows whose check box it changed (an opened folder announces its children): no reset.
TEST_F(FileListTest, AClickTouchesOnlyTheRowsItChanged) {
    ListFileViewController* files = open(kTree);
    files->outlineView()->expand(files->model()->indexForNode(node("Folder")));
    // No reset may happen; dataChanged ranges and, below, rowsInserted ranges are collected
    // together, so children appearing on an expand count as touched rows.
    QSignalSpy resets(files->model(), &QAbstractItemModel::modelReset);
    QSignalSpy rows(files->model(), &QAbstractItemModel::dataChanged);
    QObject::connect(
        files->model(), &QAbstractItemModel::rowsInserted,
        [&](const QModelIndex& parent, int first, int last) {
            rows.append({files->model()->index(first, 0, parent), files->model()->index(last, 0, parent)});
        });
    const std::pair<const char*, int> steps[] = {
        {"a.txt", 1}, {"c.txt", 2}, {"Folder", 3}, {"select all", 9}, {"More", 1}};
    for (const auto& [click, touched] : steps) {
        rows.clear();
        if (QLatin1String(click) == QLatin1String("select all")) {
            files->setAllSelectOrNoSelect();
        } else if (QLatin1String(click) == QLatin1String("More")) {
            files->outlineView()->expand(files->model()->indexForNode(node("More")));
        } else {
            files->setObjectValue(FileColumn::CheckBox, node(QLatin1String(click)));
        }
        QCoreApplication::processEvents();  // what the list queued for later
        int count = 0;
        for (const QList<QVariant>& range : rows) {
            // A range from first to last row counts last - first + 1 rows.
            count += range.at(1).toModelIndex().row() - range.at(0).toModelIndex().row() + 1;
        }
        EXPECT_EQ(count, touched) << click;
        EXPECT_EQ(resets.count(), 0) << click;
    }
}

TEST_F(FileListTest, AListDestroyedWhileItWorksIsLeftAlone) {
    wc = std::make_unique<DiskListWC>();
    wc->setDelegate(&screen);
    // Not shown, and destroyed at once while scanning "/".
    wc->showDetailWithPath(QStringLiteral("/"));
    wc.reset();  // while scanning
    open(kTree);
    const SharedFileNodeList roots = list()->rootNodeArr();
    QTest::mouseClick(list()->doneButton(), Qt::LeftButton);
    wc.reset();  // while totalling
    wc = std::make_unique<DiskListWC>();
    wc->setDelegate(&screen);
    wc->listFileVC()->setArrForListWithArr(roots, kTree);
    wc.reset();  // while copying a choice
    // Once the global queue has drained and posted events are delivered, none of the destroyed
    // lists may have reached the Screen.
    EXPECT_TRUE(waitFor([] {
        return platform::waitForGlobalQueue(std::chrono::milliseconds::zero());
    }));                                   // serving workers that report
    QCoreApplication::sendPostedEvents();  // what they queued
    EXPECT_TRUE(screen.calls.isEmpty());
}

// The flat list: a row per element, nothing to open; only the arrow keys or the mouse select, and a
// selection stops the pending refresh.
TEST(CommOutlineView, ShowsItsRowsAndSelectsOnlyByArrowsOrMouse) {
    kittest::Shown<CommOutlineView> shown(QSize(300, 200));
    CommOutlineView& list = *shown.view;
    // A row with two children, counted by numberOfChildrenOfItem.
    const QVariant pair = QVariantList{1, 2};
    list.loadDataFormDetail({QStringLiteral("a"), pair, 3}, 7);
    EXPECT_EQ(list.dataType(), 7);
    EXPECT_EQ(list.model()->rowCount(), 3);
    EXPECT_EQ(list.numberOfChildrenOfItem(&pair), 2);
    // Only rows 0 to 2 exist, so row 3 gives an invalid index.
    EXPECT_FALSE(list.child(3, nullptr).isValid()) << "past the end";
    QTimer refresh;
    refresh.start(1h);
    list.setRefreshTimer(&refresh);
    list.setFocus();
    const std::pair<Qt::Key, int> steps[] = {
        {Qt::Key_unknown, 1}, {Qt::Key_Down, 2}, {Qt::Key_Home, 2}, {Qt::Key_Up, 1}, {Qt::Key_A, 1}};
    for (const auto& [key, row] : steps) {  // a key, or a click on row 1, and the row selected after it
        if (key == Qt::Key_unknown) {
            QTest::mouseClick(list.viewport(), Qt::LeftButton, {},
                              list.visualRect(list.model()->index(1, 0)).center());
        } else {
            QTest::keyClick(&list, key);
        }
        EXPECT_EQ(list.selectionModel()->selectedRows().value(0).row(), row) << key;
    }
    // A selection stops the refresh timer, which at one hour could not have fired by itself.
    EXPECT_FALSE(refresh.isActive());
    EXPECT_EQ(list.selectedRow(), -1);
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return does not start editing a column; a null event does.
    EXPECT_FALSE(CommOutlineView::shouldEditTableColumn(&key));
    EXPECT_TRUE(CommOutlineView::shouldEditTableColumn(nullptr));
}

}  // namespace
