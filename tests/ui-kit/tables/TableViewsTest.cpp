/*
 * Tests the table widgets: header cells with their sort triangle, and the frames and widths of the
 * image-and-text cell delegates. It covers CustomTableView, which holds one row view per row from
 * a VolumeRows data source, plus KVNSTableView's preview notifications and empty-list placeholder.
 * It also tests NewOutlineView's visible-row numbering and highlight, and a delegate that turns
 * drags into window moves. Fixtures build a model or data source, show the widget and wait for it
 * to be exposed before any check. Many checks render the widget and sample single pixels, so
 * heights and colours are asserted through what is drawn as well as through geometry calls.
 */
#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "tests/support/kit/VolumeRows.h"

#include "platform/NotificationCenter.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/CustomHeaderCell.h"
#include "ui-kit/tables/CustomHeaderView.h"
#include "ui-kit/tables/CustomTableView.h"
#include "ui-kit/tables/ImageAndTextCell.h"
#include "ui-kit/tables/KVNSTableView.h"
#include "ui-kit/tables/LagImageATextCell.h"
#include "ui-kit/tables/NewOutlineView.h"
#include "ui-kit/tables/RepairDiskTableCellView.h"
#include "ui-kit/tables/TopImageCell.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Makes a solid square whose colour can be looked for in rendered output, to find where an icon
// was drawn.
QPixmap square(QColor color, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(color);
    return pixmap;
}

// Background of an unhighlighted row as rendered, compared with a tolerance of 2.
const QColor kDarkRow(50, 50, 61);

// --- header cells -----------------------------------------------------------------------------------------

TEST(CustomHeaderCell, TitleFontColourAndPlace) {
    CustomHeaderCell cell("Name");
    const CustomHeaderCell::AttributedString title = cell.getStr();
    EXPECT_EQ(title.string, "Name");
    EXPECT_EQ(title.font.pixelSize(), 12);
    EXPECT_EQ(title.color, QColor::fromRgbF(79 / 255.0f, 79 / 255.0f, 98 / 255.0f, 0.8f));
    EXPECT_EQ(cell.attributedStringValue(), title);
    EXPECT_TRUE(cell.ascending());
    EXPECT_EQ(cell.priority(), 1);
    // Ascending at the default priority 1, the title moves 3 right, from 10 to 13, and 8 down,
    // keeping its width. At priority 0 it stays at x 10 and loses 8 of its width.
    EXPECT_EQ(cell.titleRect({10, 0, 200, 25}), QRectF(13, 8, 200, 25));
    cell.setSortAscending(false, 0);
    EXPECT_EQ(cell.titleRect({10, 0, 200, 25}), QRectF(10, 8, 192, 25));
}

TEST(CustomHeaderCell, TheSortTriangleShowsOnlyAtPriorityZero) {
    const QRectF frame(0, 0, 100, 30);
    using Points = std::array<QPointF, 3>;
    // In a 100 x 30 frame the triangle is 8 wide, from x 88 to 96, with its tip at 92. Ascending
    // points up from a base at y 20 to a tip at 13; descending points down from 10 to 17.
    EXPECT_EQ(CustomHeaderCell::sortIndicatorPoints(frame, true), (Points{{{88, 20}, {92, 13}, {96, 20}}}));
    EXPECT_EQ(CustomHeaderCell::sortIndicatorPoints(frame, false), (Points{{{88, 10}, {92, 17}, {96, 10}}}));

    // Draws on black and samples (92, 18), which lies inside the ascending triangle. White there
    // means the triangle was painted; black means nothing was.
    const auto paint = [&](int priority) {
        CustomHeaderCell cell("Size");
        cell.setSortAscending(true, priority);
        QImage image(100, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        cell.drawSortIndicatorWithFrame(painter, frame, true, priority);
        painter.end();
        return image.pixelColor(92, 18);
    };
    EXPECT_EQ(paint(1), QColor(Qt::black)) << "clear at the default priority";
    EXPECT_EQ(paint(0), QColor(Qt::white));
}

// --- cells ------------------------------------------------------------------------------------------------

TEST(ImageAndTextCells, ImageColumnsAndFrames) {
    ImageAndTextCell small;
    LagImageATextCell large;
    const QRectF frame(10, 100, 200, 24);
    // ImageAndTextCell puts an 18-point image 3 in from the frame's left, at 13, and 104 down (100
    // - 17 + 21). Its text runs from 31 to the frame's right edge at 210. LagImageATextCell uses a
    // 20-point image at the left edge, 101 down, with text from 33.
    EXPECT_EQ(small.imageDrawFrame(frame), QRectF(13, 100 - 17 + 21, 18, 18));
    EXPECT_EQ(small.textFrame(frame), QRectF(31, 100, 179, 24));
    EXPECT_EQ(large.imageDrawFrame(frame), QRectF(10, 100 - 21 + 22, 20, 20));
    EXPECT_EQ(large.textFrame(frame), QRectF(33, 100, 177, 24));

    const QPixmap icon = square(Qt::red, 16);
    // A 16-point pixmap is centred in the 24-point height, (24 - 16) / 2 = 4 below 100, keeping
    // each cell's own left. A null pixmap gives an empty rect. The edit frame starts right after
    // the pixmap, at 13 + 16 = 29.
    EXPECT_EQ(small.imageFrameForCellFrame(frame, icon), QRectF(13, 104, 16, 16));
    EXPECT_EQ(large.imageFrameForCellFrame(frame, icon), QRectF(10, 104, 16, 16));
    EXPECT_EQ(small.imageFrameForCellFrame(frame, QPixmap()), QRectF());
    EXPECT_EQ(small.editFrame(frame, icon), QRectF(29, 100, 181, 24));
    // A 14-high title sits 6 below the top of 30-high bounds that start at 10.
    EXPECT_EQ(LagImageATextCell::titleRectForBounds({0, 10, 100, 30}, 14), QRectF(0, 16, 100, 14));
}

TEST(ImageAndTextCells, WidthIsTheInheritedWidthPlusThreeAndTheImage) {
    QStandardItemModel model(1, 1);
    model.setItem(0, 0, new QStandardItem("Macintosh HD"));
    QStyleOptionViewItem option;
    option.font = QFont();
    QStyledItemDelegate plain;
    const int inherited = plain.sizeHint(option, model.index(0, 0)).width();
    ImageAndTextCell cell;
    // The width is measured against a plain QStyledItemDelegate on the same index and option, so
    // only the 3-point gap and the image are under test.
    EXPECT_EQ(cell.sizeHint(option, model.index(0, 0)).width(), inherited + 3) << "no image";
    cell.setImage(square(Qt::red, 18));
    EXPECT_EQ(cell.sizeHint(option, model.index(0, 0)).width(), inherited + 3 + 18);
    // Once the row carries a 30-point decoration, that width replaces the cell's 18 instead of
    // adding to it.
    model.item(0, 0)->setData(square(Qt::blue, 30), Qt::DecorationRole);
    EXPECT_EQ(cell.sizeHint(option, model.index(0, 0)).width(), inherited + 3 + 30)
        << "the row's own image wins, and is not counted twice";
}

// --- the Disk Tool's kind of table: row views with live buttons ------------------------------------------

struct ShownTable {
    // table is declared before rows, so it is built before rows takes its address and destroyed
    // after rows. Swapping the two members would hand rows an unbuilt table.
    ShownTable() : rows(&table) {
        table.resize(712, 400);
        table.reloadData();
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
    }
    // Finds a button by its id in the view of the given row, through VolumeRows.
    TextImageButton* button(int row, const char* id) const { return rows.button(row, id); }
    CustomTableView table;
    VolumeRows rows;
};

TEST(CustomTableView, RowsHaveTheirHeightsAndOnlyTheSelectedRowShowsButtons) {
    ShownTable shown;
    CustomTableView& table = shown.table;
    ASSERT_EQ(table.numberOfRows(), 3);
    // Row 0 starts selected at 90 high and the others are 50, so row 1 starts at 90 and row 2 at
    // 140.
    EXPECT_EQ(table.rectOfRow(0), QRectF(0, 0, table.documentView()->width(), 90));
    EXPECT_EQ(table.rectOfRow(1).top(), 90);
    EXPECT_EQ(table.rectOfRow(2).top(), 140);
    // The row view is 48 high and placed 1 point down inside its 50-point row.
    EXPECT_EQ(table.viewAtColumn(0, 1)->geometry(), QRect(0, 91, table.documentView()->width(), 48));
    EXPECT_TRUE(shown.button(0, "rename")->isVisible());
    EXPECT_FALSE(shown.button(1, "rename")->isVisible());
    EXPECT_EQ(table.headerView()->height(), CustomTableView::kHeaderHeight);
    EXPECT_EQ(table.headerView()->headerCell(0)->stringValue(), "Volumes");
    // y 89 is the last point of row 0 and y 91 lies inside row 1. A point below all rows gives -1.
    EXPECT_EQ(table.rowAtPoint({5, 89}), 0);
    EXPECT_EQ(table.rowAtPoint({5, 91}), 1);
    EXPECT_EQ(table.rowAtPoint({5, 500}), -1);
}

TEST(CustomTableView, AClickOnARowSelectsItAndAReloadKeepsTheRowViews) {
    ShownTable shown;
    CustomTableView& table = shown.table;
    QWidget* first = table.viewAtColumn(0, 0);
    QWidget* second = table.viewAtColumn(0, 1);
    // On the card's label: the label leaves the press to the row.
    QLabel* label = second->findChild<QLabel*>("name");
    QTest::mouseClick(label, Qt::LeftButton, {}, {5, 5});
    // The data source's selectIndex and the table's selectedRow and rowNum must all agree on row
    // 1.
    EXPECT_EQ(shown.rows.selectIndex, 1);
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_EQ(table.rowNum(), 1);
    EXPECT_EQ(table.viewAtColumn(0, 0), first) << "rows keep their views across reloads";
    EXPECT_EQ(table.viewAtColumn(0, 1), second);
    EXPECT_EQ(shown.rows.made, 3) << "no view made anew";
    // After the click, row 1 is the 90-point row and row 0 drops to 50, so only row 1's rename
    // button is visible.
    EXPECT_EQ(table.rectOfRow(1).height(), 90) << "the selected row is 88 high";
    EXPECT_TRUE(shown.button(1, "rename")->isVisible());
    EXPECT_FALSE(shown.button(0, "rename")->isVisible());
}

TEST(CustomTableView, ButtonsThatReloadTheListFromTheirOwnClickLiveOn) {
    ShownTable shown;
    CustomTableView& table = shown.table;
    // QPointer checks that the button still exists after a click whose handler reloads the list.
    QPointer<TextImageButton> rename = shown.button(0, "rename");
    QTest::mouseClick(rename, Qt::LeftButton);
    ASSERT_TRUE(rename);
    EXPECT_TRUE(shown.rows.renaming);
    EXPECT_FALSE(rename->isUsable()) << "switched off while renaming";

    // Renaming shows a line edit in row 0's view. Typing over the selection replaces its text.
    QLineEdit* field = table.viewAtColumn(0, 0)->findChild<QLineEdit*>();
    ASSERT_TRUE(field->isVisible());
    field->selectAll();
    QTest::keyClicks(field, "Data");
    QPointer<TextImageButton> save = shown.button(0, "save");
    QTest::mouseClick(save, Qt::LeftButton);
    ASSERT_TRUE(save) << "the save button survived the reload it started";
    EXPECT_FALSE(save->isVisible()) << "and hid itself";
    // The typed name reaches the data source and, after the reload, row 0's name label too.
    EXPECT_EQ(shown.rows.names.first(), "Data");
    EXPECT_EQ(table.viewAtColumn(0, 0)->findChild<QLabel*>("name")->text(), "Data");

    // The list loses the clicked button's row: its view is hidden and kept for later.
    QTest::mouseClick(shown.button(0, "remove"), Qt::LeftButton);
    // Each remove acts on whatever row 0 is at the time, so two clicks on a list of three leave
    // one name.
    QTest::mouseClick(shown.button(0, "remove"), Qt::LeftButton);
    EXPECT_EQ(table.numberOfRows(), 1);
    EXPECT_EQ(shown.rows.names, QStringList{"Backup"});
    QTest::mouseClick(shown.button(0, "remove"), Qt::LeftButton);
    EXPECT_EQ(table.numberOfRows(), 0);
    // With no rows there is no row view to return. made still stays 3, because removal created no
    // views.
    EXPECT_EQ(table.viewAtColumn(0, 0), nullptr);
    EXPECT_EQ(shown.rows.made, 3);

    shown.rows.names = {"A", "B", "C", "D"};
    table.reloadData();
    EXPECT_EQ(shown.rows.made, 4) << "three views reused, one made";
}

// A press and its release at a point of the widget, at a time of the event clock.
void clickAt(QWidget* widget, QPointF point, quint64 at) {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, point, widget->mapToGlobal(point), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        event.setTimestamp(at);
        QApplication::sendEvent(widget, &event);
    }
}

// A row clicked below the selected one stays where it was clicked while the rows above it shrink as far as
// the list scrolls back; no room is left above the rows (however many rows are clicked in turn).
TEST(CustomTableView, AClickedRowStaysWhereItWasClickedAsFarAsTheListScrollsBack) {
    // scrolled is the scroll value before the click, scroll is the value expected after it, and
    // moved is how far the clicked row rises on screen.
    const struct {
        int rows;
        int clicked;
        int scrolled;
        int scroll;
        double moved;  // up
    } cases[] = {{3, 2, 0, 0, 40}, {3, 1, 0, 0, 40}, {12, 4, 100, 60, 0}, {12, 4, 20, 0, 20}};
    for (const auto& c : cases) {
        ShownTable shown;
        shown.rows.names.clear();
        for (int row = 0; row < c.rows; ++row) {
            shown.rows.names << QStringLiteral("Disk %1").arg(row);
        }
        CustomTableView& table = shown.table;
        table.reloadData();
        QScrollBar* bar = table.scrollView()->verticalScrollBar();
        bar->setValue(c.scrolled);
        ASSERT_EQ(bar->value(), c.scrolled);
        // Records the clicked row's top in the viewport before the click, to compare with its top
        // after.
        const double top = table.rectOfRow(c.clicked).top() - bar->value();
        QTest::mouseClick(table.documentView(), Qt::LeftButton, {},
                          QPoint(300, static_cast<int>(table.rectOfRow(c.clicked).top()) + 20));
        ASSERT_EQ(shown.rows.selectIndex, c.clicked);
        EXPECT_EQ(table.rectOfRow(c.clicked).top() - bar->value(), top - c.moved) << c.scrolled;
        EXPECT_EQ(bar->value(), c.scroll) << c.scrolled;
        // After the scroll back, no inset is left and row 0 starts at the very top.
        EXPECT_EQ(table.topInset(), 0) << c.scrolled;
        EXPECT_EQ(table.rectOfRow(0).top(), 0) << "no band above the rows";
    }
}

// Rows known by their names, as the Disk Tool knows its volumes by their identifiers.
struct KeyedRows : VolumeRows {
    using VolumeRows::VolumeRows;
    // The test below relies on these keys to follow a row by its name across a reload that changes
    // its index.
    QString keyOfRow(CustomTableView* /*table*/, int row) override { return names.at(row); }
};

// A row under a resting pointer stays there when a reload nobody asked for drops a row above it; the room
// that takes its place goes as soon as the pointer moves or leaves, or the list is hidden. Where a window
// lies over the list, the pointer rests on that window, and the rows move up.
TEST(CustomTableView, AReloadKeepsTheRowUnderARestingPointerUntilThePointerMoves) {
    enum class Then { Rest, Move, Leave, Hide, Covered };
    for (const Then then : {Then::Rest, Then::Move, Then::Leave, Then::Hide, Then::Covered}) {
        CustomTableView table;
        KeyedRows rows(&table);
        table.resize(712, 400);
        table.reloadData();
        table.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        QWidget* document = table.documentView();
        // The pointer rests 20 points into row 2, which starts at 140.
        const QPoint point(300, static_cast<int>(table.rectOfRow(2).top()) + 20);
        QCursor::setPos(document->mapToGlobal(point));
        QWidget cover;
        if (then == Then::Covered) {
            cover.setGeometry(QRect(document->mapToGlobal(QPoint(0, 0)), QSize(712, 400)));
            cover.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&cover));
        }
        // Removes the 50-point row 1 above the pointer. A kept position shows as row 1 (the old
        // row 2) under the point, with a top inset of 50 filling the gap.
        rows.names.removeAt(1);
        table.reloadData();
        // Under the cover window the rows move up at once. The two remaining rows then end at 140,
        // so the point at 160 hits no row.
        const bool kept = then != Then::Covered;
        EXPECT_EQ(table.rowAtPoint(point), kept ? 1 : -1) << static_cast<int>(then);
        EXPECT_EQ(table.topInset(), kept ? 50 : 0) << static_cast<int>(then);
        QWidget* card = table.viewAtColumn(0, 1);
        switch (then) {
            case Then::Rest:  // a move to where it rests is no move
                QTest::mouseMove(card, card->mapFrom(document, point));
                break;
            case Then::Move:
                QTest::mouseMove(card, card->mapFrom(document, point) + QPoint(1, 0));
                break;
            case Then::Leave: {
                QEvent leave(QEvent::Leave);
                QApplication::sendEvent(&table, &leave);
                break;
            }
            case Then::Hide:
                table.hide();
                break;
            case Then::Covered:
                break;
        }
        // Only a move to the same point keeps the inset. A real move, a Leave event or hiding the
        // list clears it.
        EXPECT_EQ(table.topInset(), then == Then::Rest ? 50 : 0) << static_cast<int>(then);
    }
}

// The second press of a double click, on a view of the row that the first press selected, goes nowhere;
// a press after the double-click interval is a click of its own.
TEST(CustomTableView, APressOnAJustSelectedRowWithinTheDoubleClickIntervalGoesNowhere) {
    const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    // after is the gap from the selecting click to the press on Eject. A gap of exactly the
    // double-click interval already counts as a click of its own and removes a row.
    for (const auto& [after, ejected] : {std::pair{1, false}, {interval - 1, false}, {interval, true}}) {
        ShownTable shown;
        // y 160 is in row 2, which runs from 140 to 190 before it is selected.
        clickAt(shown.table.documentView(), {300, 160}, 5000);
        ASSERT_EQ(shown.rows.selectIndex, 2);
        TextImageButton* eject = shown.button(2, "remove");
        clickAt(eject, eject->rect().center(), 5000 + static_cast<quint64>(after));
        EXPECT_EQ(shown.rows.names.size(), ejected ? 2 : 3) << after;
    }
}

// A click on a row below the selected one moves it up under the pointer, which may then rest on the row's
// own Eject: a press there goes nowhere, however much later, until the pointer has moved.
TEST(CustomTableView, AClickThatMovesItsRowFromUnderThePointerLeavesItsButtonsAloneUntilThePointerMoves) {
    ShownTable shown;
    QWidget* document = shown.table.documentView();
    const QRect eject = shown.button(2, "remove")->geometry();
    // The point lies 40 points above where Eject is now. Once row 0 shrinks by 40 on the selecting
    // click, Eject ends up under this point.
    const QPoint point(eject.center().x(),
                       static_cast<int>(shown.table.rectOfRow(2).top()) + 1 + eject.center().y() - 40);
    clickAt(document, point, 5000);
    ASSERT_EQ(shown.rows.selectIndex, 2);
    TextImageButton* button = shown.button(2, "remove");
    ASSERT_EQ(document->childAt(point), button) << "the row moved up 40 points, its Eject under the pointer";
    // Twice the double-click interval, so the double-click guard cannot be what stops this press.
    const quint64 later =
        5000 + 2 * static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    clickAt(button, button->mapFrom(document, point), later);
    EXPECT_EQ(shown.rows.names.size(), 3);
    // A 1-point move lifts the block, and the next click at the moved point removes a row.
    QTest::mouseMove(button, button->mapFrom(document, point) + QPoint(1, 0));
    clickAt(button, button->mapFrom(document, point) + QPoint(1, 0), later + 1);
    EXPECT_EQ(shown.rows.names.size(), 2) << "aimed at once the pointer has moved";
}

TEST(CustomTableView, TheArrowKeysSelectTheRowAboveOrBelow) {
    ShownTable shown;
    // Down stops at the last row, 2, and Up at the first, 0. Each repeat at an end leaves the
    // selection alone.
    for (const auto& [key, row] : {std::pair{Qt::Key_Down, 1},
                                   {Qt::Key_Down, 2},
                                   {Qt::Key_Down, 2},
                                   {Qt::Key_Up, 1},
                                   {Qt::Key_Up, 0},
                                   {Qt::Key_Up, 0}}) {
        QTest::keyClick(&shown.table, key);
        EXPECT_EQ(shown.rows.selectIndex, row);
    }
    QTest::keyClick(shown.table.documentView(), Qt::Key_Down);
    EXPECT_EQ(shown.rows.selectIndex, 1) << "from inside the rows too";
}

TEST(CustomTableView, AReloadAskedForDuringAReloadRunsAfterIt) {
    // The data source asks for a reload from inside the first reload's view request, while it
    // still reports 2 rows.
    struct Reentrant : CustomTableViewDataSource {
        int numberOfRowsInTableView(CustomTableView*) override { return rows; }
        QWidget* viewForTableColumn(CustomTableView* table, const QString&, int) override {
            ++calls;
            if (rows == 2) {
                rows = 3;
                table->reloadData();
            }
            return nullptr;
        }
        int rows = 2;
        int calls = 0;
    } source;
    CustomTableView table;
    table.addTableColumn("Name", "Name");
    table.setDataSource(&source);
    table.reloadData();
    EXPECT_EQ(table.numberOfRows(), 3);
    // 2 + 3 requests: the first pass completes for 2 rows, then the requested reload runs a whole
    // pass for 3.
    EXPECT_EQ(source.calls, 2 + 3);
}

// Rows without views show their backgrounds: dark, and the highlighted row light.
TEST(CustomTableView, TheHighlightedRowIsTheOnlyLightOne) {
    struct Plain : CustomTableViewDataSource {
        int numberOfRowsInTableView(CustomTableView*) override { return 3; }
        double heightOfRow(CustomTableView*, int) override { return 48; }
        // Every row asked about is passed to setSelectNum, which moves the light row, but row 2 is
        // refused as a selection.
        bool shouldSelectRow(CustomTableView* table, int row) override {
            table->setSelectNum(row);
            return row != 2;
        }
    } source;
    CustomTableView table;
    table.addTableColumn("Name", "Name");
    table.setDataSource(&source);
    table.resize(712, 300);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    table.reloadData();
    // Renders the rows afresh and samples 24 points into the row, the middle of a 48-point row, at
    // x 300.
    const auto rowColour = [&](int row) {
        return kittest::pixel(kittest::render(table.documentView()), 300,
                              static_cast<int>(table.rectOfRow(row).top()) + 24);
    };
    EXPECT_TRUE(kittest::sameColor(rowColour(0), QColor(255, 255, 255), 3)) << "row 0 starts highlighted";
    EXPECT_TRUE(kittest::sameColor(rowColour(1), kDarkRow, 2));

    // y 74 is 24 points into row 1, which starts at 50.
    QTest::mouseClick(table.documentView(), Qt::LeftButton, {}, {300, 50 + 24});
    EXPECT_EQ(table.selectedRow(), 1);
    EXPECT_TRUE(kittest::sameColor(rowColour(0), kDarkRow, 2));
    EXPECT_TRUE(kittest::sameColor(rowColour(1), QColor(255, 255, 255), 3));

    QTest::mouseClick(table.documentView(), Qt::LeftButton, {}, {300, 100 + 24});
    EXPECT_EQ(table.selectedRow(), 1) << "the data source refused row 2";

    // A highlight number past the last of the 3 rows lights none of them.
    table.setSelectNum(7);
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(kittest::sameColor(rowColour(row), kDarkRow, 2)) << "no row is light: " << row;
    }
    // The highlighted background of a 712 x 50 row is inset 8 on each side (712 - 16 = 696 wide)
    // and is 48 high, with radius 8 and 10% white.
    EXPECT_EQ(CustomTableView::rowBackground({0, 50, 712, 50}, true),
              kit::DrawnShape::fill({8, 50, 696, 48}, 8, QColor::fromRgbF(1, 1, 1, 0.1f)));
}

TEST(CustomTableView, ARightClickGoesToTheListDelegateOnly) {
    ShownTable shown;
    // y 110 is in row 1. The right click reaches the data source's rightClicks counter and leaves
    // the selection on row 0.
    QTest::mouseClick(shown.table.documentView(), Qt::RightButton, {}, {300, 110});
    EXPECT_EQ(shown.rows.rightClicks, 1);
    EXPECT_EQ(shown.rows.selectIndex, 0) << "no selection";
}

TEST(RepairDiskTableCellView, AWhiteOrLightBlueCardFromTheBottom) {
    RepairDiskTableCellView card;
    card.resize(712, 48);
    // The card shape is 88 high and 8 in from each side, even when a 48-point size is passed.
    EXPECT_EQ(card.backgroundShapes({712, 48}),
              (QList<kit::DrawnShape>{kit::DrawnShape::fill({8, 0, 696, 88}, 8, Qt::white)}));
    card.setIsSelect(true);
    // A selected card turns light blue at 0.08 alpha.
    EXPECT_EQ(card.backgroundShapes({712, 88}).first().color, QColor::fromRgbF(0, 113 / 255.0f, 1, 0.08f));
    const QImage image = kittest::render(&card);
    EXPECT_GT(kittest::pixel(image, 300, 47).alpha(), 0);
    EXPECT_GT(kittest::pixel(image, 8, 0).alpha(), 0) << "a 48-point row shows the card's square-cut top";
    EXPECT_EQ(kittest::pixel(image, 8, 47).alpha(), 0) << "and its rounded bottom corner";
}

// --- the cell-based table ---------------------------------------------------------------------------------

struct ShownKVTable {
    // Builds three rows, each with a 20-point icon in its name column, drawn by a
    // LagImageATextCell. The observer counts SpacePreviewFile notifications in previews.
    ShownKVTable() {
        model.setHorizontalHeaderLabels({"Name", "Size"});
        for (const char* name : {"Applications", "Library", "Users"}) {
            auto* item = new QStandardItem(name);
            item->setData(square(QColor(65, 98, 255), 20), Qt::DecorationRole);
            model.appendRow({item, new QStandardItem("1 GB")});
        }
        table.setModel(&model);
        table.setItemDelegateForColumn(0, &cell);
        table.resize(400, 200);
        table.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&table));
        observer = platform::NotificationCenter::defaultCenter().addObserver(
            "SpacePreviewFile", [this](const QVariantMap&) { ++previews; });
    }
    // Members are destroyed in reverse order, so the table goes before the cell and the model it
    // was given.
    QStandardItemModel model;
    LagImageATextCell cell;
    KVNSTableView table;
    int previews = 0;
    platform::NotificationCenter::Token observer;
};

TEST(KVNSTableView, TheSpaceBarPostsAPreviewAndGoesNoFurther) {
    ShownKVTable shown;
    KVNSTableView& table = shown.table;
    EXPECT_EQ(table.customHeaderView()->height(), KVNSTableView::kHeaderHeight);
    EXPECT_EQ(table.customHeaderView()->headerCell(1)->stringValue(), "Size");
    // A click on row 0's name cell makes it current before the space bar is tried.
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {},
                      table.visualRect(shown.model.index(0, 0)).center());
    ASSERT_EQ(table.currentIndex().row(), 0);
    QTest::keyClick(&table, Qt::Key_Space);
    QTest::keyClick(&table, Qt::Key_Space);
    // Each space press posts exactly one preview.
    EXPECT_EQ(shown.previews, 2);
    EXPECT_EQ(table.currentIndex().row(), 0) << "the table did not act on the space bar";
    QTest::keyClick(&table, Qt::Key_Down);
    EXPECT_EQ(table.currentIndex().row(), 1) << "other keys work as in a plain table";
    EXPECT_EQ(shown.previews, 2);
}

TEST(KVNSTableView, OneForceClickPreviewUntilTheMouseComesUpOrASecondPasses) {
    ShownKVTable shown;
    KVNSTableView& table = shown.table;
    // Pressure stage 1 posts nothing. The first stage 2 posts one preview and starts a click that
    // blocks further stage-2 events.
    table.pressureChangeWithEvent(1);
    EXPECT_EQ(shown.previews, 0) << "stage 1 is no force click";
    table.pressureChangeWithEvent(2);
    table.pressureChangeWithEvent(2);
    EXPECT_EQ(shown.previews, 1);
    EXPECT_TRUE(table.isClicking());
    // A mouse release ends the click at once, so the next stage 2 posts again.
    QTest::mouseRelease(table.viewport(), Qt::LeftButton, {}, {5, 5});
    table.pressureChangeWithEvent(2);
    EXPECT_EQ(shown.previews, 2) << "a mouse-up re-arms it";
    // Without a release, the click also ends on its own; the test waits up to 3000 ms for that.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !table.isClicking(); }, 3000))
        << "re-armed after a second";
    table.pressureChangeWithEvent(2);
    EXPECT_EQ(shown.previews, 3);
}

TEST(KVNSTableView, ThePlaceholderIsBuiltOnceAndRemovedOnce) {
    ShownKVTable shown;
    KVNSTableView& table = shown.table;
    // true removes the placeholder and false builds it. Removing first, with nothing built, leaves
    // noValueView null.
    table.changeNoValue(true);
    EXPECT_EQ(table.noValueView(), nullptr) << "nothing to remove";
    table.changeNoValue(false);
    QWidget* placeholder = table.noValueView();
    ASSERT_TRUE(placeholder);
    // A second false keeps the same widget and adds no second child to the viewport.
    table.changeNoValue(false);
    EXPECT_EQ(table.noValueView(), placeholder);
    EXPECT_EQ(table.viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).count(placeholder), 1);
    EXPECT_EQ(placeholder->geometry(), table.viewport()->rect());
    const QSize size = table.viewport()->size();
    // The node is 400 x 50 and centred across, with its last pixel row just above the middle line.
    // For a viewport 171 high, 171 - 85 - 50 puts its top at 36 and its bottom row at 85, one
    // above the middle line at 86.
    EXPECT_EQ(table.nodeView()->geometry(),
              QRect(size.width() / 2 - 200, size.height() - size.height() / 2 - 50, 400, 50))
        << "its bottom edge on the middle line";
    EXPECT_EQ(table.nodeView()->findChild<QLabel*>("arrow")->geometry(), QRect(0, 11, 82, 39));
    EXPECT_EQ(table.nodeView()->findChild<QLabel*>("label")->geometry(), QRect(82, 25, 420, 25));

    // After a resize and processed events, the placeholder matches the new viewport by itself. The
    // node's place is checked after changeFrame.
    table.resize(500, 260);
    QCoreApplication::processEvents();
    EXPECT_EQ(placeholder->geometry(), table.viewport()->rect()) << "follows the table";
    table.changeFrame();
    EXPECT_EQ(table.nodeView()->geometry().bottomLeft() + QPoint(0, 1),
              QPoint(table.viewport()->width() / 2 - 200,
                     table.viewport()->height() - table.viewport()->height() / 2));
    // QPointer shows that removal destroys the placeholder widget instead of only hiding it.
    QPointer<QWidget> watch = placeholder;
    table.changeNoValue(true);
    EXPECT_FALSE(watch);
    EXPECT_EQ(table.nodeView(), nullptr);
}

// German, French, Spanish, Italian and Brazilian Portuguese get a 40-point label; European
// Portuguese, English and Japanese get 25.
TEST(KVNSTableView, LongerLanguagesGetATallerLabel) {
    const QLocale saved;
    for (const auto& [name, height] : std::vector<std::pair<const char*, float>>{{"de_DE", 40},
                                                                                 {"fr_FR", 40},
                                                                                 {"es_ES", 40},
                                                                                 {"it_IT", 40},
                                                                                 {"pt_BR", 40},
                                                                                 {"pt_PT", 25},
                                                                                 {"en_US", 25},
                                                                                 {"ja_JP", 25}}) {
        QLocale::setDefault(QLocale(name));
        EXPECT_EQ(KVNSTableView::getLableHight(), height) << name;
    }
    // The saved default locale is put back so later tests start from it. Because the loop uses
    // EXPECT, a failure cannot skip this restore.
    QLocale::setDefault(saved);
}

// --- the outline ------------------------------------------------------------------------------------------

struct ShownOutline : NewOutlineViewDelegate {
    // Builds a two-level model: a folder with two children and its own 18-point icon, then one
    // more top-level row. expandAll makes the shown rows the folder 0, its children 1 and 2, and
    // the last top-level item 3.
    ShownOutline() {
        model.setHorizontalHeaderLabels({"Name", "Size"});
        auto* folder = new QStandardItem("Users");
        folder->setData(square(QColor(255, 196, 0), 18), Qt::DecorationRole);
        folder->appendRow({new QStandardItem("alice"), new QStandardItem("2 GB")});
        folder->appendRow({new QStandardItem("bob"), new QStandardItem("3 GB")});
        model.appendRow({folder, new QStandardItem("5 GB")});
        model.appendRow({new QStandardItem("Applications"), new QStandardItem("9 GB")});
        outline.setModel(&model);
        outline.setItemDelegateForColumn(0, &cell);
        outline.setADelegate(this);
        outline.expandAll();
        outline.resize(720, 260);
        outline.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&outline));
        // The file list's owner: a click highlights the item's row and redraws.
        QObject::connect(&outline, &QAbstractItemView::clicked, &outline, [this](const QModelIndex& index) {
            outline.setRowNum(outline.rowForItem(index));
            outline.viewport()->update();
        });
    }
    void listRightMouseDown(QMouseEvent*) override { ++rightClicks; }
    QColor rowColour(int row) {
        const QRect rect = outline.visualRect(outline.itemAtRow(row));
        return kittest::pixel(outline.viewport()->grab().toImage(), 650, rect.center().y());
    }

    QStandardItemModel model;
    ImageAndTextCell cell;
    NewOutlineView outline;
    int rightClicks = 0;
};

TEST(NewOutlineView, RowsCountAsShownAndAClickMovesTheLightRow) {
    ShownOutline shown;
    NewOutlineView& outline = shown.outline;
    EXPECT_EQ(outline.customHeaderView()->height(), NewOutlineView::kHeaderHeight);
    EXPECT_EQ(outline.customHeaderView()->headerCell(0)->stringValue(), "Name");
    const QModelIndex bob = shown.model.item(0)->child(1)->index();
    EXPECT_EQ(outline.rowForItem(bob), 2);
    // Any column of a row maps to the same row number.
    EXPECT_EQ(outline.rowForItem(bob.siblingAtColumn(1)), 2);
    EXPECT_EQ(outline.itemAtRow(3), shown.model.item(1)->index());
    // Past the 4 shown rows, an invalid index comes back.
    EXPECT_EQ(outline.itemAtRow(9), QModelIndex());

    EXPECT_TRUE(kittest::sameColor(shown.rowColour(0), QColor(237, 243, 253), 2))
        << "row 0 starts highlighted";
    // The fixture's clicked handler moves the light row, and the view's selection model also
    // selects the clicked index.
    QTest::mouseClick(outline.viewport(), Qt::LeftButton, {}, outline.visualRect(bob).center());
    EXPECT_EQ(outline.rowNum(), 2);
    EXPECT_TRUE(outline.selectionModel()->isSelected(bob));
    EXPECT_TRUE(kittest::sameColor(shown.rowColour(2), QColor(237, 243, 253), 2));
    EXPECT_TRUE(kittest::sameColor(shown.rowColour(0), Qt::white, 2)) << "the platform draws no selection";
    EXPECT_TRUE(kittest::sameColor(shown.rowColour(1), Qt::white, 2));
    outline.setFocus();
    const QRect cell = outline.visualRect(bob);
    // Samples 4 points in from the cell's right edge, where a focus frame would lie; the pixel
    // must still show the highlight colour.
    EXPECT_TRUE(kittest::sameColor(
        kittest::pixel(outline.viewport()->grab().toImage(), cell.right() - 4, cell.center().y()),
        QColor(237, 243, 253), 2))
        << "no focus frame around the current cell";

    outline.collapse(shown.model.item(0)->index());
    // Collapsing the folder takes its two children out of the numbering, so the last top-level
    // item moves from row 3 to row 1.
    EXPECT_EQ(outline.rowForItem(bob), -1) << "inside a collapsed folder";
    EXPECT_EQ(outline.rowForItem(shown.model.item(1)->index()), 1);

    outline.setRowNum(-1);
    outline.viewport()->update();
    EXPECT_TRUE(kittest::sameColor(shown.rowColour(1), Qt::white, 2));
    // An unhighlighted background keeps x -5, a height of 24, radius 4 and white, but is 692 wide
    // instead of the rect's 900.
    EXPECT_EQ(NewOutlineView::rowBackground({-5, 40, 900, 24}, false),
              kit::DrawnShape::fill({-5, 40, 692, 24}, 4, Qt::white));
}

TEST(NewOutlineView, TheIconIsDrawnBeforeTheText) {
    ShownOutline shown;
    const QRect rect = shown.outline.visualRect(shown.model.item(0)->index());
    const QImage image = shown.outline.viewport()->grab().toImage();
    // The icon frame the cell reports for this rect must show the folder icon's colour at its
    // centre, so the icon is not painted over by the text.
    const QRectF icon = shown.cell.imageDrawFrame(rect);
    EXPECT_TRUE(kittest::sameColor(
        kittest::pixel(image, static_cast<int>(icon.center().x()), static_cast<int>(icon.center().y())),
        QColor(255, 196, 0), 2));
}

TEST(NewOutlineView, ARightClickIsReportedOnRelease) {
    ShownOutline shown;
    // (50, 10) is in row 0, and the right click reaches listRightMouseDown once.
    QTest::mouseClick(shown.outline.viewport(), Qt::RightButton, {}, {50, 10});
    EXPECT_EQ(shown.rightClicks, 1);
    EXPECT_FALSE(shown.outline.selectionModel()->hasSelection()) << "a right press selects nothing";
}

// A drag that starts on an image cell moves the window; one that starts on another cell selects its row.
TEST(TopImageCell, ADragOnItMovesTheWindow) {
    // Only row 1, column 0 carries an icon; row 0 has none.
    QStandardItemModel model(2, 2);
    model.setData(model.index(1, 0), QIcon(square(Qt::red, 16)), Qt::DecorationRole);
    QTableView table;
    table.setModel(&model);
    table.setItemDelegateForColumn(0, new TopImageCell(table));  // owned by the table
    // A top-level window, so its pos() changes when a drag moves it.
    table.setGeometry(100, 100, 300, 200);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    const QPoint cell = table.visualRect(model.index(1, 0)).center();
    EXPECT_EQ(kittest::pixel(table.viewport()->grab().toImage(), cell.x(), cell.y()), QColor(Qt::red));
    for (const int column : {0, 1}) {
        const QPoint start = table.pos();
        const QPointF local = table.visualRect(model.index(1, column)).center();
        const QPointF global = table.viewport()->mapToGlobal(local);
        // Sends a press, a move by (30, 15) and a release to the viewport. The local point is the
        // same each time and only the global point moves, so the window move must come from global
        // positions.
        for (const auto& [type, at] : {std::pair(QEvent::MouseButtonPress, global),
                                       std::pair(QEvent::MouseMove, global + QPointF(30, 15)),
                                       std::pair(QEvent::MouseButtonRelease, global + QPointF(30, 15))}) {
            QMouseEvent event(type, local, at, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
            QCoreApplication::sendEvent(table.viewport(), &event);
        }
        // A drag on column 0 moves the table by exactly the drag. A drag on column 1 leaves it in
        // place and selects its cell instead.
        EXPECT_EQ(table.pos(), column == 0 ? start + QPoint(30, 15) : start) << column;
        EXPECT_EQ(table.selectionModel()->isSelected(model.index(1, column)), column == 1) << column;
    }
}

}  // namespace
