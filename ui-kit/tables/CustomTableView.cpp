/*
 * Shows one view per row and column inside a scroll area, under a stretching header. reloadData
 * asks the data source for row heights, stacks the rows with a fixed gap, and takes each cell's
 * view from it; the source may reuse pooled views via makeViewWithIdentifier. Document paints the
 * row backgrounds and passes presses, moves and keys back to the table. When the list changes,
 * keepRowAt holds the row under the pointer still, by scrolling or by adding room above the rows.
 * The event filter swallows presses on row views that land too soon or on a moved row.
 */
#include "ui-kit/tables/CustomTableView.h"

#include "ui-kit/getColor.h"
#include "ui-kit/tables/CustomHeaderView.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyleHints>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

// The rows' surface: paints the row backgrounds under the row views and turns presses into row clicks.
// Presses that a row's views leave unhandled (on a label, on the card's background) arrive here too.
class CustomTableView::Document : public QWidget {
public:
    Document(CustomTableView* table, QWidget* parent) : QWidget(parent), table_(table) {
        setMouseTracking(true);  // the room above the rows goes when the pointer moves
        setAutoFillBackground(true);
        QPalette background = palette();
        background.setColor(QPalette::Window, Qt::white);
        setPalette(background);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        table_->drawRows(painter, event->rect());
    }
    // Every press is accepted, so none reaches the scroll area. A left press also gives the table
    // focus, so the arrow keys reach it.
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        if (event->button() == Qt::RightButton) {
            table_->rightMouseDown(event);
        } else if (event->button() == Qt::LeftButton) {
            table_->setFocus(Qt::MouseFocusReason);
            // A press outside every row gives -1, which rowPressed ignores.
            table_->rowPressed(table_->rowAtPoint(event->position()), event->timestamp(),
                               event->globalPosition());
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        table_->pointerAt(event->globalPosition());
        QWidget::mouseMoveEvent(event);
    }
    // The keys of the rows' views that they leave unhandled come here before the scroll view would scroll.
    void keyPressEvent(QKeyEvent* event) override { table_->keyPressEvent(event); }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // The column width depends on the document's width, so the cells are laid out again on
        // each resize.
        table_->layoutCells();
    }

private:
    CustomTableView* table_;
};

// By default every row takes the table's single row height.
double CustomTableViewDataSource::heightOfRow(CustomTableView* tableView, int /*row*/) {
    return tableView->rowHeight();
}

CustomTableView::CustomTableView(QWidget* parent)
    : QWidget(parent),
      headerModel_(new QStandardItemModel(0, 0, this)),
      header_(new kit::CustomHeaderView(this)),
      scrollView_(new QScrollArea(this)),
      document_(new Document(this, nullptr)) {
    header_->setModel(headerModel_);
    header_->setSectionResizeMode(QHeaderView::Stretch);
    setFocusPolicy(Qt::StrongFocus);
    scrollView_->setFocusPolicy(Qt::NoFocus);  // the arrow keys select rows, they do not scroll
    scrollView_->setFrameShape(QFrame::NoFrame);
    scrollView_->setWidgetResizable(true);
    scrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollView_->setWidget(document_);  // the scroll view owns it
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header_);
    layout->addWidget(scrollView_);
    _setupHeaderCell();
}

CustomTableView::~CustomTableView() {
    // Cleared before the rows' views are destroyed, so any call made during their destruction
    // finds no source or delegate.
    dataSource_ = nullptr;
    listDelegate_ = nullptr;
    // The rows' surface and its views go while the table they draw from is still whole.
    const std::unique_ptr<QWidget> document(scrollView_->takeWidget());
}

void CustomTableView::addTableColumn(const QString& identifier, const QString& title) {
    columns_.append(identifier);
    // Each column adds one header section, and the header cells are set up again for the new
    // count.
    headerModel_->setColumnCount(static_cast<int>(columns_.size()));
    headerModel_->setHorizontalHeaderItem(static_cast<int>(columns_.size()) - 1, new QStandardItem(title));
    _setupHeaderCell();
}

void CustomTableView::_setupHeaderCell() {
    header_->setupHeaderCells();
    header_->setFixedHeight(kHeaderHeight);
}

void CustomTableView::registerViewFactory(const QString& identifier, ViewFactory factory) {
    // A second registration under the same identifier replaces the first.
    factories_[identifier] = std::move(factory);
}

QWidget* CustomTableView::makeViewWithIdentifier(const QString& identifier) {
    // A free pooled view of the identifier is reused. The one that last sat in the very cell being
    // built is preferred, so a cell keeps its view across reloads. Otherwise the factory makes a
    // new view. Returns null for an unknown identifier or a factory that gives nothing.
    PooledView* chosen = nullptr;
    for (PooledView& entry : pool_) {
        if (entry.inUse || entry.identifier != identifier || !entry.view) {
            continue;
        }
        if (entry.row == buildingRow_ && entry.column == buildingColumn_) {
            chosen = &entry;
            break;
        }
        if (!chosen) {
            chosen = &entry;
        }
    }
    if (!chosen) {
        const auto factory = factories_.find(identifier);
        if (factory == factories_.end() || !factory->second) {
            return nullptr;
        }
        QWidget* view = factory->second(document_);
        if (!view) {
            return nullptr;
        }
        view->setParent(document_);
        // Views added to the row's view later are not watched: a row's views are made with it. Each tells of
        // the pointer's moves over it (a move over a view goes to that view only).
        QList<QWidget*> watched = view->findChildren<QWidget*>();
        watched.prepend(view);
        for (QWidget* each : watched) {
            each->installEventFilter(this);
            each->setMouseTracking(true);
        }
        pool_.push_back({identifier, view, -1, -1, false});
        chosen = &pool_.back();
    }
    // Stays in use until the next rebuild frees every entry.
    chosen->inUse = true;
    chosen->row = buildingRow_;
    chosen->column = buildingColumn_;
    return chosen->view;
}

void CustomTableView::setRowHeight(double height) {
    // A negative height becomes 0, and the whole list is rebuilt at once.
    rowHeight_ = std::max(0.0, height);
    reloadData();
}

void CustomTableView::reloadData() {
    // A reload asked for during a rebuild, for instance by the data source, does not nest. It only
    // flags one more pass, which runs when the current pass ends.
    if (reloading_) {
        reloadAgain_ = true;
        return;
    }
    reloading_ = true;
    do {
        reloadAgain_ = false;
        rebuild();
    } while (reloadAgain_);
    reloading_ = false;
}

void CustomTableView::rebuild() {
    // Taken before anything moves: the key of the row under the pointer and that row's distance
    // from the visible top, so the row can be put back in the same place.
    const auto anchor = rowUnderPointer();
    for (PooledView& entry : pool_) {
        entry.inUse = false;
    }
    // A negative row count is read as no rows.
    const int rows = dataSource_ ? std::max(0, dataSource_->numberOfRowsInTableView(this)) : 0;
    std::vector<double> tops;
    std::vector<double> heights;
    std::vector<QString> keys;
    double y = topInset_;
    // Both loops stop if the data source is cleared while they run.
    for (int row = 0; row < rows && dataSource_; ++row) {
        const double height = std::max(0.0, dataSource_->heightOfRow(this, row));
        tops.push_back(y);
        heights.push_back(height);
        keys.push_back(dataSource_->keyOfRow(this, row));
        // Example: with no inset, two rows of height 48 and gap g get tops 0 and 48 + g. y ends at
        // 96 + 2g, which is the content height.
        y += height + kIntercellHeight;
    }
    std::vector<Cell> cells;
    for (int row = 0; row < static_cast<int>(tops.size()) && dataSource_; ++row) {
        for (int column = 0; column < columns_.size() && dataSource_; ++column) {
            // Set so that makeViewWithIdentifier, called by the source during the next line, knows
            // which cell it is serving.
            buildingRow_ = row;
            buildingColumn_ = column;
            QWidget* view = dataSource_->viewForTableColumn(this, columns_.at(column), row);
            if (view) {
                if (view->parentWidget() != document_) {
                    view->setParent(document_);
                }
                cells.push_back({view, row, column});
            }
        }
    }
    buildingRow_ = -1;
    buildingColumn_ = -1;

    // Views from the last build that no cell uses now are hidden, not deleted.
    for (const Cell& old : cells_) {
        const bool kept =
            std::any_of(cells.begin(), cells.end(), [&](const Cell& cell) { return cell.view == old.view; });
        if (old.view && !kept) {
            old.view->hide();
        }
    }
    cells_ = std::move(cells);
    rowTops_ = std::move(tops);
    rowHeights_ = std::move(heights);
    rowKeys_ = std::move(keys);
    // The selection is dropped when its row no longer exists.
    if (selectedRow_ >= numberOfRows()) {
        selectedRow_ = -1;
    }
    contentHeight_ = y - topInset_;
    fitDocument();
    layoutCells();
    document_->update();
    // If the anchored row still exists, matched by key, it goes back to its earlier distance from
    // the visible top, with room added above if needed.
    if (anchor) {
        const auto kept = std::find(rowKeys_.begin(), rowKeys_.end(), anchor->first);
        if (kept != rowKeys_.end()) {
            keepRowAt(static_cast<int>(kept - rowKeys_.begin()), anchor->second, true);
        }
    }
}

std::optional<std::pair<QString, double>> CustomTableView::rowUnderPointer() const {
    const QWidget* viewport = scrollView_->viewport();
    // On the list itself, not on a window that lies over it.
    const QWidget* under = QApplication::widgetAt(QCursor::pos());
    // There is no anchor while the user's own selection is being decided, while the list is
    // hidden, or when another window lies under the pointer.
    if (userSelecting_ || !isVisible() || !under || !viewport->isAncestorOf(under)) {
        return std::nullopt;
    }
    const QPoint pointer = viewport->mapFromGlobal(QCursor::pos());
    const int row = rowAtPoint(document_->mapFrom(viewport, pointer));
    // A row with an empty key could not be found again after the reload, so it gives no anchor.
    if (row < 0 || rowKeys_[static_cast<size_t>(row)].isEmpty()) {
        return std::nullopt;
    }
    return std::make_pair(rowKeys_[static_cast<size_t>(row)], rectOfRow(row).top() - visibleTop());
}

void CustomTableView::fitDocument() {
    // The document is as tall as the rows plus the room above them, and never shorter than the
    // viewport.
    const int height = static_cast<int>(std::ceil(topInset_ + contentHeight_));
    document_->setMinimumHeight(height);
    // At once rather than at the scroll view's next layout: a click or a key scrolls within the new range.
    const QSize visible = scrollView_->viewport()->size();
    document_->resize(visible.width(), std::max(visible.height(), height));
}

void CustomTableView::layoutCells() {
    // Columns share the document width equally. Each view sits half a gap below its row's top and
    // has the row's own height.
    const double columnWidth =
        columns_.isEmpty() ? 0 : document_->width() / static_cast<double>(columns_.size());
    for (const Cell& cell : cells_) {
        if (!cell.view || cell.row >= numberOfRows()) {
            continue;
        }
        const QRectF row = rectOfRow(cell.row);
        const QRectF frame(cell.column * columnWidth, row.y() + kIntercellHeight / 2.0, columnWidth,
                           rowHeights_[static_cast<size_t>(cell.row)]);
        cell.view->setGeometry(frame.toRect());
        cell.view->show();
    }
}

QRectF CustomTableView::rectOfRow(int row) const {
    if (row < 0 || row >= numberOfRows()) {
        return {};
    }
    const auto index = static_cast<size_t>(row);
    // The rectangles tile the list with no holes: each spans its row plus one gap and ends where
    // the next row's top begins.
    return {0, rowTops_[index], static_cast<double>(document_->width()),
            rowHeights_[index] + kIntercellHeight};
}

int CustomTableView::rowAtPoint(const QPointF& point) const {
    // rowTops_ ascends, so upper_bound finds the last row whose top is at or above y; the
    // rectangle test then rejects points past the last row. Example: with tops 0 and 60, y 30
    // gives row 0 and y 70 gives row 1.
    const auto next = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y());
    if (next == rowTops_.begin()) {
        return -1;
    }
    const int row = static_cast<int>(next - rowTops_.begin()) - 1;
    return rectOfRow(row).contains(point) ? row : -1;
}

QWidget* CustomTableView::viewAtColumn(int column, int row) const {
    for (const Cell& cell : cells_) {
        if (cell.row == row && cell.column == column) {
            return cell.view;
        }
    }
    return nullptr;
}

// rowNum_ is the row that drawRows highlights and that the arrow keys step from; selectRow does
// not change it.
void CustomTableView::setSelectNum(int row) {
    rowNum_ = row;
    document_->update();
}

bool CustomTableView::userSelects(int row) {
    // The flag is set for the whole query, so a reload the query triggers takes no pointer anchor.
    // The earlier value is restored so that nested calls work.
    const bool wasSelecting = std::exchange(userSelecting_, true);
    const bool select = !dataSource_ || dataSource_->shouldSelectRow(this, row);
    userSelecting_ = wasSelecting;
    return select;
}

void CustomTableView::rowPressed(int row, quint64 timestamp, const QPointF& global) {
    if (row < 0) {
        return;
    }
    // The row's distance from the visible top, measured before the data source runs.
    const double top = rectOfRow(row).top() - visibleTop();
    // The data source may reload the list from here; only the row number is used afterwards.
    const bool select = userSelects(row);
    // A reload during the query may have shortened the list.
    if (row >= numberOfRows()) {
        return;
    }
    if (select) {
        selectedRow_ = row;
        pressedRow_ = row;
        pressedKey_ = rowKeys_[static_cast<size_t>(row)];
        pressedAt_ = timestamp;
    }
    // Scrolls so the pressed row stays where it was before any reload; no room is added above.
    keepRowAt(row, top, false);
    movedAway_.reset();
    // If the row could not be held in place, the pointer's position is kept. A press there before
    // the pointer moves is swallowed by the event filter.
    if (rectOfRow(row).top() - visibleTop() != top) {
        movedAway_ = global;  // the row's own buttons may lie under the pointer now
    }
}

void CustomTableView::selectRow(int row) {
    if (row < 0 || row >= numberOfRows()) {
        return;
    }
    const bool select = userSelects(row);
    if (select && row < numberOfRows()) {
        selectedRow_ = row;
        const QRectF rect = rectOfRow(row);
        // Asks for the row's middle with a margin of half its height, so the whole row comes into
        // view. Example: a row at 120 of height 58 gives half 29 and centre 149.
        const int half = static_cast<int>(std::ceil(rect.height() / 2));
        scrollView_->ensureVisible(0, static_cast<int>(rect.top()) + half, 0, half);
    }
}

double CustomTableView::visibleTop() const {
    return scrollView_->verticalScrollBar()->value();
}

void CustomTableView::keepRowAt(int row, double top, bool makeRoom) {
    QScrollBar* bar = scrollView_->verticalScrollBar();
    // Positive when the row now sits lower in the viewport than top. Example: it was at 40 and is
    // now at 100, so moved is 60.
    const double moved = rectOfRow(row).top() - visibleTop() - top;  // downwards
    if (moved < 0) {
        // Scrolled back as far as the list allows; what is left, the room above the rows may take.
        const double beyond = bar->value() + moved;
        if (beyond < 0) {
            bar->setValue(0);
            if (makeRoom) {
                roomPointer_ = QCursor::pos();
                setTopInset(topInset_ - beyond);
            }
        } else {
            bar->setValue(static_cast<int>(std::lround(beyond)));
        }
    } else if (moved > 0) {
        // The room above the rows is removed first, and only the rest is scrolled. Example: inset
        // 20 and moved 50 take the inset to 0 and move the bar by 30.
        const double given = std::min(topInset_, moved);
        setTopInset(topInset_ - given);
        bar->setValue(bar->value() + static_cast<int>(std::lround(moved - given)));
    }
}

void CustomTableView::setTopInset(double inset) {
    const double shift = inset - topInset_;
    if (shift == 0) {
        return;
    }
    topInset_ = inset;
    // Moving every top keeps rectOfRow and rowAtPoint in step with the inset without asking the
    // data source again.
    for (double& top : rowTops_) {
        top += shift;
    }
    fitDocument();
    layoutCells();
    document_->update();
}

void CustomTableView::pointerAt(const QPointF& global) {
    // The room stays only while the pointer is at the very spot where it was made.
    if (topInset_ > 0 && global != roomPointer_) {
        setTopInset(0);
    }
    if (movedAway_ && global != *movedAway_) {
        movedAway_.reset();
    }
}

void CustomTableView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setTopInset(0);  // nothing lies under the pointer now
}

void CustomTableView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    setTopInset(0);  // shown again, the list starts from its top
}

void CustomTableView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        event->accept();
        // The arrows step from rowNum_, and selectRow ignores a step past either end of the list.
        selectRow(rowNum_ + (event->key() == Qt::Key_Up ? -1 : 1));
        return;
    }
    QWidget::keyPressEvent(event);
}

int CustomTableView::rowOfView(const QObject* object) const {
    // Climbs from a watched child up to the document's direct child, which is the cell's own view.
    while (object && object->parent() != document_) {
        object = object->parent();
    }
    for (const Cell& cell : cells_) {
        if (object && cell.view == object) {
            return cell.row;
        }
    }
    return -1;
}

bool CustomTableView::isUnaimedPress(const QObject* watched, const QMouseEvent* event) const {
    const int row = rowOfView(watched);
    if (row >= 0 && movedAway_ && event->globalPosition() == *movedAway_) {
        return true;  // where the row moved from under a pointer that has not moved since
    }
    const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const quint64 at = event->timestamp();
    // A press on a row's views is also swallowed within the double-click interval after the press
    // that selected that row. The row is matched by key, or by number when its key is empty. The
    // at >= pressedAt_ test keeps the unsigned subtraction from wrapping.
    return pressedRow_ >= 0 && at >= pressedAt_ && at - pressedAt_ < interval && isPressedRow(row);
}

bool CustomTableView::isPressedRow(int row) const {
    if (row < 0 || row >= numberOfRows()) {
        return false;
    }
    const QString& key = rowKeys_[static_cast<size_t>(row)];
    return key.isEmpty() ? row == pressedRow_ : key == pressedKey_;
}

bool CustomTableView::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove:
            pointerAt(static_cast<QMouseEvent*>(event)->globalPosition());
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            // The flag decides the matching release: it is swallowed too, and the flag is then
            // cleared.
            swallowing_ = isUnaimedPress(watched, static_cast<QMouseEvent*>(event));
            return swallowing_;
        case QEvent::MouseButtonRelease:
            return std::exchange(swallowing_, false);
        default:
            return QWidget::eventFilter(watched, event);
    }
}

void CustomTableView::rightMouseDown(QMouseEvent* event) {
    if (listDelegate_) {
        listDelegate_->listRightMouseDown(event);
    }
}

kit::DrawnShape CustomTableView::rowBackground(const QRectF& rowRect, bool highlighted) {
    const QColor color = highlighted ? getColor(255, 255, 255, 0.1f) : getColor(50, 50, 61, 1);
    // The background is a fixed 696 by 48 rounded rectangle starting 8 points from the left edge,
    // whatever the row's own width and height.
    return kit::DrawnShape::fill(QRectF(8, rowRect.y(), 696, 48), 8, color);
}

void CustomTableView::drawRows(QPainter& painter, const QRect& exposed) const {
    painter.setRenderHint(QPainter::Antialiasing);
    for (int row = 0; row < numberOfRows(); ++row) {
        const QRectF rect = rectOfRow(row);
        // Only rows that meet the exposed area are painted.
        if (!rect.intersects(exposed)) {
            continue;
        }
        const kit::DrawnShape shape = rowBackground(rect, row == rowNum_);
        QPainterPath path;
        path.addRoundedRect(shape.rect, shape.radius, shape.radius);
        painter.fillPath(path, shape.color);
    }
}

QWidget* CustomTableView::documentView() const {
    return document_;
}

QAbstractScrollArea* CustomTableView::scrollView() const {
    return scrollView_;
}
