/*
 * Shows a file tree in a NewOutlineView whose FileOutlineModel reads the tree through child,
 * numberOfChildrenOfItem, objectValueForTableColumn and checkBoxImage. Roots come from one of two
 * sources. A Controller scan (getRootNodeListWithPath) is polled by sortTimer_ until its progress
 * reaches 100 and is then sorted off the main thread. A background whole copy comes from
 * setArrForListWithArr. Both return through deliver, which drops any result whose ticket is no
 * longer current. Check changes are pushed into expanded children and up to the fathers, and only
 * the visible rows are redrawn. Done runs a size total with GetFilesSize, waiting for a running
 * scan, and then hands the roots and the total to detagate_.
 */
#include "app/sources/ListFileViewController.h"

#include "app/sources/FileTrees.h"
#include "app/sources/ImageClickCell.h"
#include "app/sources/ListFileViewControllerDelagate.h"
#include "platform/Dispatch.h"
#include "platform/LogCategories.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/TCImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/ImageAndTextCell.h"
#include "ui-kit/tables/NewOutlineView.h"
#include "ui-kit/tables/TROverlayScrollView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <array>
#include <utility>

using sources::FileColumn;
using sources::FileOutlineModel;

namespace {

// The layout, in the list's Cocoa coordinates, and the columns' widths.
constexpr QRectF kOutlineFrame{20, 70, 700, 370};
constexpr QRectF kRefreshFrame{20, 18, 120, 36};
constexpr QRectF kCancelFrame{460, 18, 120, 36};
constexpr QRectF kDoneFrame{600, 18, 120, 36};
constexpr QRectF kSelectAllFrame{20, 8, 14, 14};  // in the header, which is flipped
constexpr QSizeF kSpinnerSize{160, 6};
constexpr std::array<int, 5> kColumnWidths{50, 280, 90, 230, 40};  // within the outline: no side scrolling
// What the name column keeps beside its indentation: the icon and a readable part of the name.
constexpr int kNameRoom = 180;

// Names ending in ".app" or ".framework" are shown as leaves even though they are directories.
bool isBundleName(const QString& name) {
    return name.endsWith(QLatin1String(".app")) || name.endsWith(QLatin1String(".framework"));
}

}  // namespace

ListFileViewController::ListFileViewController(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    outlineView_ = new NewOutlineView(this);
    kit::setCocoaFrame(outlineView_, kOutlineFrame);
    model_ = new FileOutlineModel(this, this);
    outlineView_->setModel(model_);
    outlineView_->setUniformRowHeights(true);
    // The tree (indentation, disclosure triangle) is drawn in the name column, so that a check box keeps its
    // place at every depth; that column widens as deeper folders open.
    outlineView_->setTreePosition(static_cast<int>(FileColumn::Name));
    outlineView_->setExpandsOnDoubleClick(false);
    outlineView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (std::size_t column = 0; column < kColumnWidths.size(); ++column) {
        outlineView_->setColumnWidth(static_cast<int>(column), kColumnWidths[column]);
    }
    // The Pareview column keeps its preset width but is hidden.
    outlineView_->setColumnHidden(static_cast<int>(FileColumn::Pareview), true);
    // One ImageClickCell instance serves both the check-box column and the open-in-Finder column.
    auto* clickCell = new sources::ImageClickCell(outlineView_);
    outlineView_->setItemDelegateForColumn(static_cast<int>(FileColumn::CheckBox), clickCell);
    outlineView_->setItemDelegateForColumn(static_cast<int>(FileColumn::OpenFinder), clickCell);
    outlineView_->setItemDelegateForColumn(static_cast<int>(FileColumn::Name),
                                           new ImageAndTextCell(outlineView_));
    TROverlayScrollView::installOn(outlineView_);
    // The filter catches an unmodified Space press on the outline; see eventFilter.
    outlineView_->installEventFilter(this);

    refeshButton_ =
        kit::addImageButton(this, kRefreshFrame, QStringLiteral("btn_sec"), QStringLiteral("Refresh"));
    doneButton_ = kit::addImageButton(this, kDoneFrame, QStringLiteral("btn_pri"), QStringLiteral("Done"));
    cancelButton_ = new TCImageButton(this);
    kit::setCocoaFrame(cancelButton_, kCancelFrame);
    // The button's own title is white, made for dark images; this one is light.
    QLabel* cancelTitle = kit::addLabel(cancelButton_, QRectF(QPointF(), kCancelFrame.size()),
                                        {.pixelSize = 13, .clickThrough = true});
    cancelTitle->setAlignment(Qt::AlignCenter);
    cancelTitle->setText(QStringLiteral("Cancel"));

    // The veil covers the whole list in white at alpha 160 of 255, dimming the list while a total
    // runs.
    waitView_ = new QWidget(this);
    waitView_->setGeometry(rect());
    waitView_->setAutoFillBackground(true);
    QPalette veil = waitView_->palette();
    veil.setColor(QPalette::Window, QColor(255, 255, 255, 160));
    waitView_->setPalette(veil);
    loadProView_ = new QProgressBar(waitView_);
    // A range of 0 to 0 turns the bar into a busy indicator with no value.
    loadProView_->setRange(0, 0);
    loadProView_->setTextVisible(false);
    kit::setCocoaFrame(loadProView_, QRectF(QPointF((kViewSize.width() - kSpinnerSize.width()) / 2,
                                                    (kViewSize.height() - kSpinnerSize.height()) / 2),
                                            kSpinnerSize));
    waitView_->hide();

    // While a scan is on show, this timer polls reloadTreeList every kRefreshInterval.
    sortTimer_ = new QTimer(this);
    sortTimer_->setInterval(kRefreshInterval);
    connect(sortTimer_, &QTimer::timeout, this, &ListFileViewController::reloadTreeList);
    awakeFromNib();
}

ListFileViewController::~ListFileViewController() {
    // The outline asks nothing more of a list that is going; the scan and the total report nothing from now
    // on; then the trees go, in the background.
    outlineView_->setModel(nullptr);
    getFilesSize_.reset();
    controller_.reset();
    FileNode::releaseInBackground(std::move(scanned_));
    FileNode::releaseInBackground(std::move(rootNodeArr_));
}

void ListFileViewController::awakeFromNib() {
    refeshButton_->setButtonEnabled(true);
    doneButton_->setButtonEnabled(true);
    cancelButton_->setButtonEnabled(true);
    cancelButton_->setImageFromFileNormalName(QStringLiteral("btn_sec"), QStringLiteral("btn_sec_press"),
                                              QStringLiteral("btn_sec_hover"),
                                              QStringLiteral("btn_sec_disable"));
    connect(refeshButton_, &QAbstractButton::clicked, this, &ListFileViewController::refreshButtonAction);
    connect(doneButton_, &QAbstractButton::clicked, this, &ListFileViewController::doneButtonAction);
    // restoringExpansion_ mutes these signals while reloadOutline replays stored expansion;
    // otherwise each replayed expand would clear the selection, push states again and possibly
    // load children.
    connect(outlineView_, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (!restoringExpansion_) {
            outlineViewItemDidExpand(FileOutlineModel::nodeOf(index));
        }
    });
    connect(outlineView_, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (!restoringExpansion_) {
            outlineViewItemDidCollapse(FileOutlineModel::nodeOf(index));
        }
    });
    connect(outlineView_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (FileNode* node = FileOutlineModel::nodeOf(current); node && !restoringExpansion_) {
                    shouldSelectItem(node);
                }
            });
    // Created after the connections and before headerView, which needs the outline's header to
    // exist.
    outlineView_->setRowNum(selectedRow_);
    controller_ = std::make_unique<Controller>();
    controller_->setADelegate(this);
    headerView();
}

void ListFileViewController::headerView() {
    selectAllButton_ = new kit::ImageControl(outlineView_->header());
    selectAllButton_->setGeometry(kSelectAllFrame.toRect());
    connect(selectAllButton_, &QAbstractButton::clicked, this,
            &ListFileViewController::setAllSelectOrNoSelect);
    setSelectAllState(0);
}

void ListFileViewController::setSelectAllState(qint32 state) {
    selectAllButSt_ = state;
    // The index is the state: 0 unchecked, 1 checked, 2 partly checked. at() throws for any other
    // value.
    static const std::array<QString, 3> images{
        QStringLiteral("checkbox_unsel"), QStringLiteral("checkbox_sel"), QStringLiteral("checkbox_halfsel")};
    selectAllButton_->setImageName(images.at(static_cast<std::size_t>(state)));
}

void ListFileViewController::getRootNodeListWithPath(const QString& path) {
    refeshButton_->setButtonEnabled(false);
    doneButton_->setButtonEnabled(false);
    searchPath_ = path;
    showDetailPage();
    // The new ticket makes any copy or sort still in flight be discarded when it is delivered.
    ++ticket_;
    // An empty list is shown at once, so the outline lets go of the old tree before the new scan
    // fills another.
    showRoots(std::make_shared<FileNodeList>());
    // The scan gets a fresh list, and the previous scan list goes to a background release.
    FileNode::releaseInBackground(std::exchange(scanned_, std::make_shared<FileNodeList>()));
    controller_->eumeAllRootFileNodeWithRootArr(scanned_, path, false, false);
    setSelectAllState(1);  // what a scan finds starts checked
    // Done is usable again at once, because a total waits for the scan; Refresh stays off until
    // rootsReady.
    doneButton_->setButtonEnabled(true);
}

// The copy is made in the background, where the screen's tree cannot change meanwhile; the list is inert
// until it shows.
void ListFileViewController::setArrForListWithArr(const SharedFileNodeList& roots, const QString& path) {
    searchPath_ = path;
    isScan_ = true;
    refeshButton_->setButtonEnabled(false);
    // With scanned_ gone, reloadTreeList returns early, so the results of an earlier scan never
    // replace the copy.
    FileNode::releaseInBackground(std::move(scanned_));
    const quint64 ticket = ++ticket_;
    // A null roots pointer copies this static empty list.
    static const FileNodeList none;
    FileNode::wholeCopyInBackground(
        roots ? *roots : none, [self = QPointer<ListFileViewController>(this), ticket](FileNodeList copy) {
            deliver(self, ticket, std::make_shared<FileNodeList>(std::move(copy)), true);
        });
}

void ListFileViewController::refreshButtonAction() {
    getRootNodeListWithPath(searchPath_);
}

void ListFileViewController::showDetailPage() {
    isScan_ = true;
    sortTimer_->start();
}

// Once the scan has ended its roots are put in order in the background, then shown. A change of check
// states needs nothing here: the list has shown the rows it changed.
void ListFileViewController::reloadTreeList() {
    // Waits until all three hold: a scan is on show, its list still exists, and the controller
    // reports 100 percent.
    if (!isScan_ || !scanned_ || controller_->getProgress() < 100.0F) {
        return;
    }
    sortTimer_->stop();
    platform::globalAsync([self = QPointer<ListFileViewController>(this), ticket = ticket_,
                           roots = std::exchange(scanned_, nullptr)] {
        sources::sortRoots(*roots);
        deliver(self, ticket, roots, false);
    });
}

void ListFileViewController::deliver(const QPointer<ListFileViewController>& self, quint64 ticket,
                                     SharedFileNodeList roots, bool copied) {
    // Checked on the main thread. If refresh is pressed during a sort, for example, the sort
    // carries ticket 3 while ticket_ is 4, so its roots are released instead of shown.
    platform::mainAsync([self, ticket, roots = std::move(roots), copied]() mutable {
        if (self && self->ticket_ == ticket) {
            self->rootsReady(std::move(roots), copied);
        } else {
            FileNode::releaseInBackground(std::move(roots));
        }
    });
}

// A scan's roots are all checked, as the select-all box shows since the scan began; a copy shows its own.
void ListFileViewController::rootsReady(SharedFileNodeList roots, bool copied) {
    isScan_ = false;
    sortTimer_->stop();
    showRoots(std::move(roots));
    if (copied) {
        // Only a copy recomputes the select-all box from its roots; a scan's box was already set
        // to checked.
        changeSelectAllButtonState();
    }
    // Refresh stays off while a total is running.
    refeshButton_->setButtonEnabled(!totalling_);
    // A Done pressed during the scan starts its total now that the roots are in place.
    if (totalWaitsForScan_) {
        totalWaitsForScan_ = false;
        startTotal();
    }
}

// The tree on show goes only after the outline has let go of it.
void ListFileViewController::showRoots(SharedFileNodeList roots) {
    // The previous tree is kept alive until reloadOutline has rebuilt the model without it.
    const SharedFileNodeList previous = std::exchange(rootNodeArr_, std::move(roots));
    reloadOutline();
    FileNode::releaseInBackground(previous);
}

void ListFileViewController::reloadOutline() {
    // The scroll position is saved and set back after the reload, so the reload does not jump to
    // the top.
    const int scrolled = outlineView_->verticalScrollBar()->value();
    model_->reload();
    restoringExpansion_ = true;
    if (rootNodeArr_) {
        for (const auto& root : *rootNodeArr_) {
            restoreExpansion(root.get());
        }
    }
    restoringExpansion_ = false;
    outlineView_->verticalScrollBar()->setValue(scrolled);
    outlineView_->viewport()->update();
}

void ListFileViewController::restoreExpansion(FileNode* node) {
    // Recursion stops at a collapsed or leaf-like node, even if deeper nodes still carry the
    // expanded flag.
    if (!node->isExpand() || !isItemExpandable(node)) {
        return;
    }
    // The name column is widened before the expand, so the new rows' indentation has room.
    widenNameColumnFor(node);
    outlineView_->expand(model_->indexForNode(node));
    for (const auto& child : node->children()) {
        restoreExpansion(child.get());
    }
}

void ListFileViewController::changeSelectAllButtonState() {
    if (!rootNodeArr_ || rootNodeArr_->empty()) {
        setSelectAllState(0);
        return;
    }
    // Three roots that are all checked give state 1; one checked, or none checked but one partly
    // checked, gives 2; none of either gives 0.
    const auto checked = std::count_if(rootNodeArr_->begin(), rootNodeArr_->end(),
                                       [](const auto& root) { return root->state() == FileNode::kChecked; });
    const bool partly = std::any_of(rootNodeArr_->begin(), rootNodeArr_->end(), [](const auto& root) {
        return root->state() == FileNode::kPartlyChecked;
    });
    if (checked == static_cast<std::ptrdiff_t>(rootNodeArr_->size())) {
        setSelectAllState(1);
    } else {
        setSelectAllState(checked > 0 || partly ? 2 : 0);
    }
}

void ListFileViewController::setAllSelectOrNoSelect() {
    // Toggling is refused while roots are still arriving or a total is running.
    if (isScan_ || totalling_) {
        return;
    }
    // From checked it goes to none; from unchecked or partly checked it goes to all.
    const bool select = selectAllButSt_ != 1;
    changeSelectAllFiles(select);
    setSelectAllState(select ? 1 : 0);
}

void ListFileViewController::changeSelectAllFiles(bool select) {
    if (!rootNodeArr_) {
        return;
    }
    for (const auto& root : *rootNodeArr_) {
        root->setState(select ? FileNode::kChecked : FileNode::kUnchecked);
        changeNodeState(root.get());
    }
    // Every visible row may have changed, so every visible row is redrawn.
    showStates([](const FileNode*) { return true; });
}

void ListFileViewController::changeNodeState(FileNode* node) {
    if (!node->isExpand()) {
        return;  // children that were never shown take the state when the folder opens
    }
    for (const auto& child : node->children()) {
        // Each child takes its father's state, down through every expanded level.
        child->setState(node->state());
        changeNodeState(child.get());
    }
}

FileNode* ListFileViewController::child(qsizetype index, const FileNode* item) const {
    // A null item means the root level.
    const FileNodeList* list = item ? &item->children() : rootNodeArr_.get();
    // An index out of range, or a missing root list, is logged and gives null.
    if (!list || index < 0 || index >= static_cast<qsizetype>(list->size())) {
        qCWarning(lcApp) << "-------Error children";
        return nullptr;
    }
    return (*list)[static_cast<std::size_t>(index)].get();
}

qsizetype ListFileViewController::numberOfChildrenOfItem(const FileNode* item) const {
    const FileNodeList* list = item ? &item->children() : rootNodeArr_.get();
    // Before any roots exist, the root level has no rows.
    return list ? static_cast<qsizetype>(list->size()) : 0;
}

bool ListFileViewController::isItemExpandable(const FileNode* item) {
    return item && item->isDirectory() && !isBundleName(item->name());
}

QString ListFileViewController::objectValueForTableColumn(FileColumn column, const FileNode* item) {
    switch (column) {
        case FileColumn::Name:
            return item->displayName();
        case FileColumn::Size:
            // Folders show "-" because their size is not shown in this column.
            return item->isDirectory() ? QStringLiteral("-")
                                       : KVPublicUtilities::convertVolSpace(item->size());
        case FileColumn::Path:
            return item->path();
        default:
            return {};
    }
}

QString ListFileViewController::checkBoxImage(const FileNode* item) {
    // System files get no check-box image, and setObjectValue refuses to toggle them.
    if (item->isSystemFile()) {
        return {};
    }
    switch (item->state()) {
        case FileNode::kChecked:
            return QStringLiteral("checkbox_sel");
        case FileNode::kPartlyChecked:
            return QStringLiteral("checkbox_halfsel");
        default:
            return QStringLiteral("checkbox_unsel");
    }
}

void ListFileViewController::setObjectValue(FileColumn column, FileNode* item) {
    if (column == FileColumn::OpenFinder) {
        // Opening in Finder works even during a scan or a total.
        controller_->openFileWithFileNode(item);
        return;
    }
    if (column != FileColumn::CheckBox || isScan_ || totalling_ || item->isSystemFile()) {
        return;
    }
    // Checked becomes unchecked; unchecked or partly checked becomes checked.
    const qint64 state = item->state() == FileNode::kChecked ? FileNode::kUnchecked : FileNode::kChecked;
    item->setState(state);
    // Only an expanded item pushes the state down now; a collapsed one passes it on when it is
    // next expanded (outlineViewItemDidExpand).
    if (item->isExpand()) {
        controller_->changeSelectWithNode(item, state);
    }
    // The fathers are updated for every toggle, whether or not the item is expanded.
    controller_->changeFatherNodeSelectStateWithFileNode(item, state);
    // The row, the rows below it and its ancestors.
    showStates([item](const FileNode* row) { return isWithin(row, item) || isWithin(item, row); });
}

// The rows on screen that a change reached are drawn again; a row scrolled into view later is drawn from the
// tree as it is then. So a change costs what the screen shows, however many rows it reached.
void ListFileViewController::showStates(const std::function<bool(const FileNode*)>& reached) {
    const QRect shown = outlineView_->viewport()->rect();
    // Walks from the row at the viewport's top-left down through indexBelow until a row starts
    // below the visible area or the rows run out.
    for (QModelIndex row = outlineView_->indexAt(shown.topLeft());
         row.isValid() && outlineView_->visualRect(row).top() <= shown.bottom();
         row = outlineView_->indexBelow(row)) {
        if (reached(FileOutlineModel::nodeOf(row))) {
            model_->rowChanged(row);
        }
    }
}

bool ListFileViewController::isWithin(const FileNode* node, const FileNode* folder) {
    // The node itself counts, so isWithin(x, x) is true; the walk ends at a root, whose father is
    // null.
    for (; node; node = node->father()) {
        if (node == folder) {
            return true;
        }
    }
    return false;
}

// Room for the indentation of the folder's children, which the name column holds, beside their names.
void ListFileViewController::widenNameColumnFor(const FileNode* folder) {
    // Depth d gives d + 1 levels. With an indentation of 20, a root folder needs 20 × 2 + 180 =
    // 220, under the initial 280, so the width is kept; a folder at depth five needs 20 × 6 + 180
    // = 300.
    int levels = 1;  // the roots' own triangles
    for (const FileNode* above = folder; above; above = above->father()) {
        ++levels;
    }
    const int name = static_cast<int>(FileColumn::Name);
    outlineView_->setColumnWidth(
        name, std::max(outlineView_->columnWidth(name), outlineView_->indentation() * levels + kNameRoom));
}

bool ListFileViewController::eventFilter(QObject* watched, QEvent* event) {
    if (watched != outlineView_ || event->type() != QEvent::KeyPress) {
        return QWidget::eventFilter(watched, event);
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // Only a bare Space is taken; Space with modifiers and every other key go to the normal
    // handling.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier) {
        return QWidget::eventFilter(watched, event);
    }
    // Space toggles the check box of the row held in selectedRow_, through the same rules as a
    // click.
    if (FileNode* node = FileOutlineModel::nodeOf(outlineView_->itemAtRow(selectedRow_))) {
        setObjectValue(FileColumn::CheckBox, node);
    }
    return true;  // not a search for a name that starts with a blank
}

bool ListFileViewController::shouldSelectItem(FileNode* item) {
    // The row is recorded for the highlight that NewOutlineView draws.
    selectedRow_ = outlineView_->rowForItem(model_->indexForNode(item));
    outlineView_->setRowNum(selectedRow_);
    outlineView_->viewport()->update();
    return true;
}

void ListFileViewController::outlineViewItemDidExpand(FileNode* item) {
    // Expanding shifts the rows below, so the recorded selection is cleared.
    selectedRow_ = -1;
    outlineView_->setRowNum(-1);
    item->setIsExpand(true);
    widenNameColumnFor(item);
    // A folder with no children yet has them fetched through the controller inside the model's
    // loadChildren.
    if (item->children().empty()) {
        model_->loadChildren(item, [this, item] { controller_->getNodeListWithFaterNode(item); });
    } else if (item->state() != FileNode::kPartlyChecked) {
        controller_->changeSelectWithNode(item, item->state());
        showStates([item](const FileNode* row) { return isWithin(row, item); });
    }
}

void ListFileViewController::outlineViewItemDidCollapse(FileNode* item) {
    // Collapsing also shifts the rows, so the selection is cleared here too.
    selectedRow_ = -1;
    outlineView_->setRowNum(-1);
    item->setIsExpand(false);
    outlineView_->viewport()->update();
}

void ListFileViewController::doneButtonAction() {
    // A second Done during a total is ignored.
    if (totalling_) {
        return;
    }
    totalling_ = true;
    doShowLoadView();
    if (detagate_) {
        // The delegate hears with true that a total has begun.
        detagate_->getSelectFilesSize(true);
    }
    if (isScan_) {
        totalWaitsForScan_ = true;  // the total starts when the scan has ended
        return;
    }
    startTotal();
}

void ListFileViewController::startTotal() {
    // With no roots yet, the total runs over an empty list.
    if (!rootNodeArr_) {
        rootNodeArr_ = std::make_shared<FileNodeList>();
    }
    // A new GetFilesSize replaces any previous one.
    getFilesSize_ = std::make_unique<GetFilesSize>();
    getFilesSize_->setDelegate(this);
    getFilesSize_->getAllFilesSizeWithArr(*rootNodeArr_);
}

void ListFileViewController::allCopyFilesSize(qint64 total) {
    // Called back by GetFilesSize: it lifts the veil and hands the delegate the roots together
    // with the total.
    totalling_ = false;
    doHiddenLoadView();
    if (detagate_) {
        detagate_->closeWindowWithSelect(rootNodeArr_, total);
    }
}

void ListFileViewController::doShowLoadView() {
    waitView_->show();
    waitView_->raise();
    refeshButton_->setButtonEnabled(false);
    doneButton_->setButtonEnabled(false);
}

void ListFileViewController::doHiddenLoadView() {
    waitView_->hide();
    // Both buttons are enabled again, whatever state they were in before the total.
    refeshButton_->setButtonEnabled(true);
    doneButton_->setButtonEnabled(true);
}
