#pragma once

#include "ui-kit/backgrounds/DrawnShape.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kit {
class CustomHeaderView;
}
class CustomTableView;
class QAbstractScrollArea;
class QHideEvent;
class QKeyEvent;
class QMouseEvent;
class QScrollArea;
class QStandardItemModel;

class CustomTableViewDelegate {
public:
    virtual ~CustomTableViewDelegate() = default;
    virtual void listRightMouseDown(QMouseEvent* /*event*/) {}
};

// What the table asks the screen that fills it (its data source and delegate).
class CustomTableViewDataSource {
public:
    virtual ~CustomTableViewDataSource() = default;
    virtual int numberOfRowsInTableView(CustomTableView* /*tableView*/) { return 0; }
    // The view of one cell, usually from makeViewWithIdentifier(); none leaves the cell empty.
    virtual QWidget* viewForTableColumn(CustomTableView* /*tableView*/, const QString& /*column*/,
                                        int /*row*/) {
        return nullptr;
    }
    // Without an answer of its own, a row is the table's rowHeight() high.
    virtual double heightOfRow(CustomTableView* tableView, int row);
    virtual bool shouldSelectRow(CustomTableView* /*tableView*/, int /*row*/) { return true; }
    // What a row stands for across reloads (a volume's identifier, say); none when rows are only numbers.
    virtual QString keyOfRow(CustomTableView* /*tableView*/, int /*row*/) { return {}; }
};

// A table whose rows are views (labels, buttons, text fields that stay live), under the kit's header
// cells, with dark rounded row backgrounds and one light row, the highlighted row `rowNum`.
//
// Row views come from factories registered by identifier and are reused: a reload hands the views out
// again (a row keeps its view where it can) and hides what it no longer needs, but never deletes one. So a
// row's own button may reload the list from inside its click handler: the button lives on, at most hidden
// or given to another row. A reload asked for while a reload runs is done once that one has finished.
// The data source and the list delegate are not owned; their owner clears them before it goes.
//
// Nothing happens that the user did not aim at. A row selected by a click stays where it was clicked as
// far as the list can scroll back, however the rows above it change height; where it moves all the same,
// a press on the rows' views before the pointer has moved goes nowhere, and so does a press on that row's
// views within the double-click interval of the click that selected it, the second half of a double click
// (the row known by its key, or else by its number). A reload that the user did not ask for keeps the keyed
// row under a resting pointer where it was, whatever rows come or go above it, keeping room above the rows
// where the list cannot scroll back; the room goes as soon as the pointer moves or leaves the list, or the
// list is hidden. The up and down arrow keys select the row above or below the highlighted one.
class CustomTableView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 25;
    // The platform table's vertical gap between rows; each row's views sit in the middle of its share.
    static constexpr int kIntercellHeight = 2;

    using ViewFactory = std::function<QWidget*(QWidget* parent)>;

    explicit CustomTableView(QWidget* parent = nullptr);
    ~CustomTableView() override;

    void addTableColumn(const QString& identifier, const QString& title);
    const QStringList& columnIdentifiers() const { return columns_; }

    CustomTableViewDataSource* dataSource() const { return dataSource_; }
    void setDataSource(CustomTableViewDataSource* dataSource) { dataSource_ = dataSource; }
    CustomTableViewDelegate* listDelegate() const { return listDelegate_; }
    void setListDelegate(CustomTableViewDelegate* delegate) { listDelegate_ = delegate; }

    // The factory makes a new view of the identifier, as a child of `parent`.
    void registerViewFactory(const QString& identifier, ViewFactory factory);
    // A view of the identifier that no other cell shows: during a reload preferably the one this cell
    // showed before. Null when no factory is registered for the identifier.
    QWidget* makeViewWithIdentifier(const QString& identifier);

    void reloadData();
    int numberOfRows() const { return static_cast<int>(rowTops_.size()); }
    int selectedRow() const { return selectedRow_; }
    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height);
    // In the rows' own coordinates (flipped: row 0 at the top); the null rectangle outside the list.
    QRectF rectOfRow(int row) const;
    int rowAtPoint(const QPointF& point) const;
    // The view shown in a cell, if any.
    QWidget* viewAtColumn(int column, int row) const;
    // The widget the rows and their views live in (scrolled by the table).
    QWidget* documentView() const;
    QAbstractScrollArea* scrollView() const;
    // Room kept above the rows so that a clicked row did not move; it goes when the pointer leaves.
    double topInset() const { return topInset_; }

    int rowNum() const { return rowNum_; }
    void setRowNum(int row) { rowNum_ = row; }
    // Highlights a row and redraws.
    void setSelectNum(int row);

    kit::CustomHeaderView* headerView() const { return header_; }
    void _setupHeaderCell();

    // A row's background, in the rows' coordinates: the highlighted row light, every other row dark.
    static kit::DrawnShape rowBackground(const QRectF& rowRect, bool highlighted);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class Document;
    struct Cell {
        QPointer<QWidget> view;
        int row = -1;
        int column = -1;
    };
    struct PooledView {
        QString identifier;
        QPointer<QWidget> view;
        int row = -1;
        int column = -1;
        bool inUse = false;
    };

    void rebuild();
    void layoutCells();
    // The rows' surface as high as the rows and the room above them, and the scroll range with it.
    void fitDocument();
    void rowPressed(int row, quint64 timestamp, const QPointF& global);
    // The keyed row under the pointer, where the pointer rests on the list, and its top below the visible
    // top.
    std::optional<std::pair<QString, double>> rowUnderPointer() const;
    bool isPressedRow(int row) const;
    // The data source's answer, asked for the user's own choice of a row.
    bool userSelects(int row);
    void selectRow(int row);
    // Scrolls so that the row's top lies `top` below the visible top again, as far as the list scrolls;
    // with `makeRoom`, room above the rows takes the rest.
    void keepRowAt(int row, double top, bool makeRoom);
    void setTopInset(double inset);
    // The pointer is at `global`: the room above the rows goes once it has moved from where it was made.
    void pointerAt(const QPointF& global);
    double visibleTop() const;
    int rowOfView(const QObject* object) const;
    // A press on a row's views that aims at nothing: the second of a double click on the row it selected,
    // or one where the clicked row moved from under the pointer.
    bool isUnaimedPress(const QObject* watched, const QMouseEvent* event) const;
    void rightMouseDown(QMouseEvent* event);
    void drawRows(QPainter& painter, const QRect& exposed) const;

    QStringList columns_;
    QStandardItemModel* headerModel_;
    kit::CustomHeaderView* header_;
    QScrollArea* scrollView_;
    Document* document_;
    CustomTableViewDataSource* dataSource_ = nullptr;
    CustomTableViewDelegate* listDelegate_ = nullptr;

    std::map<QString, ViewFactory> factories_;
    std::vector<PooledView> pool_;
    std::vector<Cell> cells_;
    std::vector<double> rowTops_;
    std::vector<double> rowHeights_;
    std::vector<QString> rowKeys_;  // as the data source gave them at the last reload
    double rowHeight_ = 17;
    int selectedRow_ = -1;
    int rowNum_ = 0;

    double topInset_ = 0;
    QPointF roomPointer_;  // where the pointer rested when the room above the rows was made
    double contentHeight_ = 0;
    int pressedRow_ = -1;  // the row the last press selected, at `pressedAt_` (the event's clock)
    QString pressedKey_;   // and its key
    quint64 pressedAt_ = 0;
    bool swallowing_ = false;  // the press of a click that goes nowhere: its release goes nowhere too
    std::optional<QPointF> movedAway_;  // where the pointer rests since a click moved its row from under it

    bool reloading_ = false;
    bool reloadAgain_ = false;
    bool userSelecting_ = false;  // the rows change as the user chose: nothing is kept under the pointer
    int buildingRow_ = -1;
    int buildingColumn_ = -1;
};
