/*
 * Runs the source and destination steps shared by the Copy Disk and Create Disk Image screens. The
 * panels, the disk picker, the combo and the file list call in through the delegate methods.
 * chooseSource, chooseDestination, viewDragAction and closeWindowWithSelect update the shared
 * sizes and volumes, then hand a snapshot from figures() to checkSpace or checkChosenSet, which
 * decide the error view, the combo and the start button. A whole-source scan fills scanRoots_
 * until the controller's end callback moves it into chosenRoots_. resetCombo sets resettingCombo_
 * so that changeSelectCopyType ignores combo changes the screen makes itself.
 */
#include "app/sources/SourceDestinationScreen.h"

#include "app/dialogs/ErrorWindowController.h"
#include "app/sources/CopyTypeChooser.h"
#include "app/sources/DiskListWC.h"
#include "app/sources/LComboBox.h"
#include "app/sources/ListFileViewController.h"
#include "app/sources/PanelSteps.h"
#include "app/sources/ScreenMessages.h"
#include "app/sources/SelectValueView.h"
#include "app/sources/SourceChecks.h"
#include "platform/LogCategories.h"
#include "services/files/Controller.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/getColor.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QLabel>

#include <algorithm>
#include <utility>

namespace sources {

namespace {

// The layout, in the screen's Cocoa coordinates (776 x 558).
constexpr QRectF kHeadingFrame{60, 440, 656, 56};
// The two panels stand side by side: the source spans x 48 to 368, and the destination starts 40
// points further right at 408.
constexpr QRectF kFromFrame{48, 200, 320, 200};
constexpr QRectF kToFrame{408, 200, 320, 200};
// The combo stands beside the start button, its top edge on the point of the main window that the copy-type
// chooser is attached to (the screen lies 112 points right of the window's left edge): the chooser opens
// right above the combo, pointing at it, and the pointer enters it from the combo.
constexpr QRectF kComboFrame{QPointF(48, CopyTypeChooser::kAttachPoint.y() - LComboBox::kViewSize.height()),
                             LComboBox::kViewSize};
// In Cocoa coordinates y grows upward, so y 160 to 190 places the warning just below the
// destination panel, which spans y 200 to 400.
constexpr QRectF kErrorFrame{408, 160, 320, 30};
// Centred horizontally: 288 + 200 / 2 = 388, which is half of the screen's 776.
constexpr QRectF kStartFrame{288, 60, 200, 48};

// An empty child widget placed at a Cocoa frame; the panels, the combo and the warning label are
// built inside these placeholders.
QWidget* addPlaceholder(QWidget* parent, const QRectF& frame) {
    auto* view = new QWidget(parent);
    kit::setCocoaFrame(view, frame);
    return view;
}

// Counts the roots whose state is anything other than kUnchecked; closeWindowWithSelect compares
// this count with the list's size.
qsizetype checkedCount(const FileNodeList& roots) {
    return std::count_if(roots.begin(), roots.end(),
                         [](const auto& node) { return node->state() != FileNode::kUnchecked; });
}

}  // namespace

SourceDestinationScreen::SourceDestinationScreen(const ScreenDifferences& differences, const QString& heading,
                                                 const QString& startTitle, QWidget* parent)
    : QWidget(parent), differences_(differences), controller_(std::make_unique<Controller>()) {
    resize(kScreenSize.toSize());
    // The scan's end callbacks reach the screen through this delegate. The destructor clears it
    // before controller_ is destroyed.
    controller_->setADelegate(this);

    topLabel_ = kit::addLabel(
        this, kHeadingFrame,
        {.pixelSize = 16, .alignment = Qt::AlignCenter, .wordWrap = true, .clickThrough = true}, heading);
    selectFromView_ = addPlaceholder(this, kFromFrame);
    selectToView_ = addPlaceholder(this, kToFrame);

    cloneButton_ = kit::addImageButton(this, kStartFrame, QStringLiteral("btn_main"), startTitle);
    // The button stays off until a space check returns Enough, or until the disk-image rules turn
    // it back on.
    cloneButton_->setButtonEnabled(false);
    connect(cloneButton_, &QAbstractButton::clicked, this, [this] {
        // While a whole-source scan runs, scanRoots_ is set and a click does nothing.
        if (!isScanning()) {
            cloneButtonAction();
        }
    });

    comboBoxView_ = addPlaceholder(this, kComboFrame);
    lComboBox_ = new LComboBox(comboBoxView_);
    lComboBox_->setLconboBoxDelegate(this);
    lComboBox_->setStrLabelValue(QStringLiteral("Copy All Files"));
    lComboBox_->setlComboBoxEnde(false);
    // The combo stays hidden and off until a source volume or a set is chosen.
    comboBoxView_->hide();
    copyTypeChooser_ = new CopyTypeChooser(lComboBox_, this);

    errorView_ = addPlaceholder(this, kErrorFrame);
    kit::addLabel(errorView_, QRectF(QPointF(), kErrorFrame.size()),
                  {.pixelSize = 12,
                   .color = getColor(235, 87, 87, 1),
                   .alignment = Qt::AlignCenter,
                   .wordWrap = true,
                   .clickThrough = true},
                  QStringLiteral("Not enough free space on this drive"));
    // Shown only when a space check returns TooSmall; every clear and every passing check hides it
    // again.
    errorView_->hide();

    // The panel numbers 1 and 2 are the diskFrom values: 1 is the source, and any other value is
    // the destination.
    selectFromVC_ = addPanel(selectFromView_, 1, this);
    selectToVC_ = addPanel(selectToView_, 2, this);
}

SourceDestinationScreen::~SourceDestinationScreen() {
    controller_->setADelegate(nullptr);
}

void SourceDestinationScreen::selectDiskButton(qint32 diskFrom, QWidget* control) {
    // openPopType_ is recorded only when the picker actually opened, so doSelectDiskWithVolume
    // routes the chosen volume to the panel that asked for it.
    if (diskPicker_.selectDiskButton(diskFrom, control, differences_.popover, this)) {
        openPopType_ = static_cast<quint64>(diskFrom);
    }
}

void SourceDestinationScreen::doSelectDiskWithVolume(const VolumeObj& volume) {
    diskPicker_.close();
    if (openPopType_ == 1) {
        chooseSource(volume);
    } else {
        chooseDestination(volume);
    }
}

void SourceDestinationScreen::chooseSource(const VolumeObj& volume) {
    // A running scan of the previous volume is stopped first, so its list can never become the new
    // source's roots.
    dropScan();
    fromeVolume_ = volume;
    selectFilesSize_ = -1;
    setChosenRoots(nullptr);
    chosenIsWholeSource_ = false;
    isDragValue_ = false;
    // resetCombo does not trigger a space check on the old state; the check happens once, at
    // changeSelectCopyType below.
    resetCombo(0);
    // Same volume on both sides: the source side is cleared and the refusal shown. showError
    // returns only after the dialog closes.
    if (toVolume_ && isSameVolume(*toVolume_, volume)) {
        clearSource(false);
        showError(kSameVolumeMessage);
        return;
    }
    showSourceVolume();
    lComboBox_->setlComboBoxEnde(true);
    comboBoxView_->show();
    changeSelectCopyType();
}

void SourceDestinationScreen::chooseDestination(const VolumeObj& volume) {
    // toVolume_ is stored before the comparison; on a match, clearDestination resets it again.
    toVolume_ = volume;
    if (fromeVolume_ && isSameVolume(*fromeVolume_, volume)) {
        clearDestination();
        showError(kSameVolumeMessage);
        return;
    }
    showVolumeOnPanel(selectToVC_, volume, QStringLiteral("%1 free").arg(volume.volumeFreeSize));
    freeSize_ = volume.volumeFreeSizeNum;
    changeSelectCopyType();
}

void SourceDestinationScreen::closeDiskValue(qint32 diskFrom) {
    if (diskFrom == 1) {
        // With closingSourceKeepsSet (disk image), the chosen roots survive until a new source
        // replaces them.
        clearSource(differences_.closingSourceKeepsSet);
    } else {
        clearDestination();
    }
}

void SourceDestinationScreen::clearSource(bool keepSet) {
    dropScan();
    if (!keepSet) {
        setChosenRoots(nullptr);
        chosenIsWholeSource_ = false;
    }
    fromeVolume_.reset();
    usedSize_ = -1;
    selectFilesSize_ = -1;
    isDragValue_ = false;
    resetPanel(selectFromVC_);
    errorView_->hide();
    destinationFits();  // nothing is too big for it now
    resetCombo(0);
    lComboBox_->setlComboBoxEnde(false);
    comboBoxView_->hide();
    setStartEnabled(false);
}

void SourceDestinationScreen::clearDestination() {
    toVolume_.reset();
    freeSize_ = -1;
    resetPanel(selectToVC_);
    errorView_->hide();
    // If the source's used size is already known, the combo becomes usable again even with no
    // destination.
    if (usedSize_ != -1) {
        lComboBox_->setlComboBoxEnde(true);
    }
    setStartEnabled(false);
}

void SourceDestinationScreen::viewDragAction(const SharedFileNodeList& roots) {
    dropScan();
    resetCombo(0);
    isDragValue_ = true;
    setChosenRoots(roots);
    chosenIsWholeSource_ = false;
    // The dropped set is the source now: the volume shown before no longer counts.
    fromeVolume_.reset();
    // The volume's used size no longer counts. selectFilesSize_ is set to 0 below, so the dropped
    // set is checked as 0 bytes.
    usedSize_ = -1;
    showSetOnPanel(selectFromVC_, QString::fromUtf8(differences_.dropName),
                   QStringLiteral("%1 files selected").arg(roots ? roots->size() : 0));
    lComboBox_->setlComboBoxEnde(true);
    selectFilesSize_ = 0;
    changeCloneButtonActon();
}

void SourceDestinationScreen::showSelectAllVC() {
    copyTypeChooser_->showSelectAllVC(window());
}

void SourceDestinationScreen::doShowSearchView() {
    // Nothing opens during a scan or when there is neither a source volume nor a set.
    if (isScanning() || (!fromeVolume_ && !chosenRoots_)) {
        return;
    }
    // The previous list window is destroyed before the new one is built.
    diskListWC_.reset();
    diskListWC_ = std::make_unique<DiskListWC>();
    diskListWC_->setDelegate(this);
    kit::centerWindow(diskListWC_->window());
    // With no set, or when the set is the scanned whole source, the list shows the volume from its
    // mount point. Otherwise the chosen set is handed back, with the volume path when there is
    // one.
    if (!chosenRoots_ || chosenIsWholeSource_) {
        diskListWC_->showDetailWithPath(fromeVolume_->volumeMountPoint);
    } else {
        diskListWC_->listFileVC()->setArrForListWithArr(chosenRoots_,
                                                        fromeVolume_ ? fromeVolume_->volumePath : QString());
    }
    // Runs modally; closeWindowWithSelect arrives while the list is open.
    kit::ModalRun::runModalForWindow(diskListWC_->window());
}

void SourceDestinationScreen::closeWindowWithSelect(const SharedFileNodeList& roots, qint64 total) {
    qCInfo(lcApp) << "---" << (roots ? roots->size() : 0) << "roots";
    setChosenRoots(roots);
    chosenIsWholeSource_ = false;
    const qsizetype count = roots ? checkedCount(*roots) : 0;
    // If every root is still checked (3 of 3), and the source is a volume rather than a drop, the
    // panel shows the volume again. With 2 of 3 checked it reads "2 files/folders" and the
    // selected bytes.
    if (roots && count == static_cast<qsizetype>(roots->size()) && !isDragValue_ && fromeVolume_) {
        showSourceVolume();
    } else {
        showSetOnPanel(selectFromVC_, QStringLiteral("%1 files/folders").arg(count),
                       QStringLiteral("%1 selected").arg(KVPublicUtilities::longlongConvertVolSpace(total)));
    }
    comboBoxView_->show();
    selectFilesSize_ = total;
    changeCloneButtonActon();
}

void SourceDestinationScreen::changeSelectCopyType() {
    // Ignores the callback that resetCombo's own changeSelectType may cause.
    if (resettingCombo_) {
        return;
    }
    // Type 0 is "Copy All Files", the combo's starting label.
    if (lComboBox_->selectType() == 0) {
        takeWholeSource();
    }
    switch (checkSpace(figures())) {
        case SpaceVerdict::Unknown:
            changeCloneButtonActon();
            return;
        case SpaceVerdict::Enough:
            errorView_->hide();
            lComboBox_->setlComboBoxEnde(true);
            setStartEnabled(true);
            destinationFits();
            return;
        case SpaceVerdict::TooSmall:
            errorView_->show();
            resetCombo(1);  // "Copy Some Files": the user can choose a smaller set
            lComboBox_->setlComboBoxEnde(false);
            // The button goes off while the dialog below is open. Once showError returns,
            // tooSmallKeepsStartOn decides whether it comes back on.
            setStartEnabled(false);
            markPanelTooSmall(selectToVC_);
            showError(kInsufficientSpaceMessage);
            setStartEnabled(differences_.tooSmallKeepsStartOn);
            return;
    }
}

// "Copy All Files" means the whole volume: a set chosen in the file list goes, and the panel shows the
// volume again. A dropped set stays: it is the source itself.
void SourceDestinationScreen::takeWholeSource() {
    // Only a set chosen in the file list from a volume source is dropped; drops, scanned whole
    // sources and the empty case stay as they are.
    if (!fromeVolume_ || isDragValue_ || !chosenRoots_ || chosenIsWholeSource_) {
        return;
    }
    setChosenRoots(nullptr);
    selectFilesSize_ = -1;
    showSourceVolume();
}

void SourceDestinationScreen::setChosenRoots(SharedFileNodeList roots) {
    // The new list is stored first; the former list, taken out by std::exchange, is released in
    // the background.
    FileNode::releaseInBackground(std::exchange(chosenRoots_, std::move(roots)));
}

void SourceDestinationScreen::showSourceVolume() {
    // Requires fromeVolume_ to be set. Example: a 500 GB volume with 120 GB free gives 380 GB
    // used.
    usedSize_ = fromeVolume_->volumeTotalSizeNum - fromeVolume_->volumeFreeSizeNum;
    showVolumeOnPanel(selectFromVC_, *fromeVolume_,
                      QStringLiteral("%1 selected").arg(KVPublicUtilities::longlongDiskSize(usedSize_)));
}

void SourceDestinationScreen::changeCloneButtonActon() {
    // Unlike changeSelectCopyType, this opens no dialog, and an Unknown verdict leaves the view
    // untouched.
    switch (checkChosenSet(figures())) {
        case SpaceVerdict::Unknown:
            return;
        case SpaceVerdict::Enough:
            errorView_->hide();
            setStartEnabled(true);
            destinationFits();
            return;
        case SpaceVerdict::TooSmall:
            errorView_->show();
            lComboBox_->setlComboBoxEnde(false);
            resetCombo(1);
            markPanelTooSmall(selectToVC_);
            // After a too-small check, the start button stays on only on the disk-image screen and
            // only for a dropped set.
            setStartEnabled(differences_.tooSmallKeepsStartOn && isDragValue_);
            return;
    }
}

void SourceDestinationScreen::showError(const QString& message) {
    ErrorWindowController::showError(errorWC_, message);
}

void SourceDestinationScreen::scanWholeSource(bool forCopy) {
    if (!fromeVolume_) {
        return;
    }
    // A fresh non-null list makes isScanning() true until scanEnded or dropScan clears it.
    scanRoots_ = std::make_shared<FileNodeList>();
    controller_->eumeAllRootFileNodeWithRootArr(scanRoots_, fromeVolume_->volumePath, true, forCopy);
}

void SourceDestinationScreen::copyFileScanFiles() {
    scanEnded();
}

void SourceDestinationScreen::endScanFiles() {
    scanEnded();
}

// Both controller end callbacks arrive here.
void SourceDestinationScreen::scanEnded() {
    if (!scanRoots_) {
        return;  // dropped: the source changed meanwhile
    }
    // The scanned list becomes the chosen roots, and scanRoots_ goes null, so isScanning() turns
    // false before wholeSourceScanned runs.
    setChosenRoots(std::exchange(scanRoots_, nullptr));
    chosenIsWholeSource_ = true;
    wholeSourceScanned();
}

void SourceDestinationScreen::dropScan() {
    if (scanRoots_) {
        // The scan is stopped before its list is released. A late end callback then finds
        // scanRoots_ null and returns.
        controller_->stopScan();
        FileNode::releaseInBackground(std::exchange(scanRoots_, nullptr));
    }
}

bool SourceDestinationScreen::checkSourcePresent() {
    // A dropped set counts as present without any volume check.
    if (isDragValue_ || (fromeVolume_ && isPresent(*fromeVolume_))) {
        return true;
    }
    clearSource(false);
    showError(kUnpluggedMessage);
    return false;
}

bool SourceDestinationScreen::checkDestinationPresent() {
    if (toVolume_ && isPresent(*toVolume_)) {
        return true;
    }
    clearDestination();
    showError(kUnpluggedMessage);
    return false;
}

void SourceDestinationScreen::destinationFits() {
    if (toVolume_) {
        markPanelFits(selectToVC_, *toVolume_);
    }
}

void SourceDestinationScreen::resetCombo(quint64 type) {
    // The flag covers only the changeSelectType call, so later combo changes made by the user
    // reach changeSelectCopyType.
    resettingCombo_ = true;
    lComboBox_->changeSelectType(type);
    resettingCombo_ = false;
}

void SourceDestinationScreen::setStartEnabled(bool enabled) {
    cloneButton_->setButtonEnabled(enabled);
}

SpaceFigures SourceDestinationScreen::figures() const {
    // A snapshot of the current sizes plus the subclass's jobMargin, which is 0 unless overridden,
    // for the space checks.
    return {.usedSize = usedSize_,
            .freeSize = freeSize_,
            .selectFilesSize = selectFilesSize_,
            .isDragValue = isDragValue_,
            .margin = jobMargin()};
}

}  // namespace sources
