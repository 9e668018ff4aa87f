/*
 * Runs the Clone OS screen. The screen has two full-size pages, the disk choice and the progress,
 * and shows only one at a time. The constructor binds the shared clone engine and reads the system
 * volume through diskutil. A picked target must pass the same-disk and space checks before "Clone
 * Now" is enabled. A press is deferred to the main queue and opens the erase question, whose
 * delegate call beginToCopySystem starts the engine. Engine reports move the bar. Reaching 100
 * either starts the Preboot repair on a background queue or ends the run. finishRun is the one
 * exit: it returns to the choice page and shows the result. runState_, runId_ and cancelRunId_
 * make late reports, repair outcomes and stop confirmations be ignored.
 */
#include "app/bootable/SelectDrivceViewController.h"

#include "app/bootable/CloneSystemEndWindowController.h"
#include "app/bootable/MakeSureCancelCloneSystemVC.h"
#include "app/bootable/MakeSureToCloneSystemVC.h"
#include "app/bootable/SelectDrivceViewControllerDelegate.h"
#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ErrorWindowController.h"
#include "app/sources/PanelSteps.h"
#include "app/sources/ScreenMessages.h"
#include "app/sources/SelectValueView.h"
#include "app/sources/SpaceCheck.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/MacPath.h"
#include "platform/SystemInfo.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/KVBootable.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/ProgressView.h"
#include "ui-kit/controls/Spinner.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QLabel>
#include <QPointer>

#include <mutex>

namespace {

// The layout, in the screen's Cocoa coordinates (776 x 558).
constexpr QRectF kScreenFrame{0, 0, 776, 558};
constexpr QRectF kHeadingFrame{60, 440, 656, 56};
constexpr QRectF kFromFrame{48, 200, 320, 200};
constexpr QRectF kToFrame{408, 200, 320, 200};
// (776 - 200) / 2 = 288 centres the 200-wide button.
constexpr QRectF kStartFrame{288, 60, 200, 48};
constexpr QRectF kSpinnerFrame{88, 304, 16, 16};
constexpr QRectF kStatusFrame{112, 300, 576, 24};
constexpr QRectF kBarFrame{88, 260, 600, 20};
// (776 - 120) / 2 = 328 centres the 120-wide button.
constexpr QRectF kCancelFrame{328, 150, 120, 36};

QWidget* addView(QWidget* parent, const QRectF& frame) {
    auto* view = new QWidget(parent);
    kit::setCocoaFrame(view, frame);
    return view;
}

// A function-local static, created on first use; it makes has_m1_chip's check-and-fill of the
// cached answer one step across threads.
std::mutex& processorMutex() {
    static std::mutex mutex;
    return mutex;
}

// The first answer for the Mac it was asked on; another (simulated) Mac is asked afresh.
struct ProcessorAnswer {
    // The simRoot value the cached answer was computed for.
    QString mac;
    // Empty until the first query; a brand lookup that fails stores false.
    std::optional<bool> apple;
};

ProcessorAnswer& processorAnswer() {
    static ProcessorAnswer answer;
    return answer;
}

}  // namespace

SelectDrivceViewController::SelectDrivceViewController(QWidget* parent)
    : QWidget(parent), engine_(KVBootable::KVShareInstance()) {
    resize(kScreenSize.toSize());
    awakeFromNib();
}

SelectDrivceViewController::~SelectDrivceViewController() {
    // The engine is shared, so the delegate is cleared only if it still points at this screen and
    // not at some other object set later.
    if (engine_->delegateObj() == this) {
        engine_->KVSetDelegate(nullptr);
    }
}

void SelectDrivceViewController::awakeFromNib() {
    engine_->KVInit();
    engine_->KVSetDelegate(this);
    buildChoosingView();
    buildProgressView();
    // -1 marks "no target yet"; both the space check and changeCloneButtonActon treat it as
    // unknown.
    freeSize_ = -1;
    // This must run before setUpSourcePanel, which shows usedSize_ on the source panel.
    systemVolume_ = ZZCheckVolumeIsBootDriveImp();
    usedSize_ = systemVolume_.usedSize;
    setUpSourcePanel();
    // Panel 2 is the target, 1 the source; doSelectDiskWithVolume tells them apart by this number
    // through openPopType_.
    selectToVC_ = sources::addPanel(selectToView_, 2, this);
}

void SelectDrivceViewController::buildChoosingView() {
    selectDiskView_ = addView(this, kScreenFrame);
    kit::addLabel(selectDiskView_, kHeadingFrame, dialogs::dialogText(16))
        ->setText(
            QStringLiteral("Clone the running system onto an external drive and make that drive bootable."));
    selectFromView_ = addView(selectDiskView_, kFromFrame);
    selectToView_ = addView(selectDiskView_, kToFrame);
    cloneButton_ = kit::addImageButton(selectDiskView_, kStartFrame, QStringLiteral("btn_main"),
                                       QStringLiteral("Clone Now"));
    // The button stays disabled until a target passes the space check in changeSelectCopyType.
    cloneButton_->setButtonEnabled(false);
    connect(cloneButton_, &QAbstractButton::clicked, this, &SelectDrivceViewController::cloneButtonAction);
}

void SelectDrivceViewController::buildProgressView() {
    progressView_ = addView(this, kScreenFrame);
    kit::addLabel(progressView_, kHeadingFrame, dialogs::dialogText(16))
        ->setText(QStringLiteral("Cloning the system. Keep the destination drive connected."));
    proView_ = new kit::Spinner(progressView_);
    kit::setCocoaFrame(proView_, kSpinnerFrame);
    pathLabel_ = kit::addLabel(progressView_, kStatusFrame, dialogs::dialogText(13));
    pathLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    rogressView_ = new ProgressView(progressView_);
    kit::setCocoaFrame(rogressView_, kBarFrame);
    cancelButton_ = kit::addImageButton<CancelTextImageButton>(
        progressView_, kCancelFrame, QStringLiteral("btn_sec"), QStringLiteral("Cancel"));
    connect(cancelButton_, &QAbstractButton::clicked, this, &SelectDrivceViewController::cancelButtonAction);
    // Both pages use kScreenFrame; beginToCopySystem and closeDiskValue switch which one is
    // visible.
    progressView_->hide();
}

// The source is the running system, fixed: the panel shows it and then ignores the pointer.
void SelectDrivceViewController::setUpSourcePanel() {
    selectFromVC_ = sources::addPanel(selectFromView_, 1, this);
    selectFromVC_->setIsHaveD(true);
    selectFromVC_->selectDiskBut()->setEnabled(false);
    selectFromVC_->selectDiskBut()->setImageName(QStringLiteral("ic_disk_main"));
    selectFromVC_->changeBgImageViewWithError(false);
    selectFromVC_->setIsCanSelect(false);
    selectFromVC_->nameLabel()->setText(QStringLiteral("System Drive"));
    selectFromVC_->sizeLabel()->setText(KVPublicUtilities::longlongDiskSize(usedSize_));
}

bootable::SystemVolume SelectDrivceViewController::ZZCheckVolumeIsBootDriveImp() {
    const auto info =
        ZZDoCommand(disk::DiskUtilCommands::info(QStringLiteral("/")), QStringLiteral("OrvDataTemp.plist"));
    return bootable::systemVolumeFrom(info.value_or(QVariantMap()), KVPublicUtilities::getSystemVersion());
}

void SelectDrivceViewController::selectDiskButton(qint32 diskFrom, QWidget* control) {
    // openPopType_ changes only when the picker reports it opened, so it always names the panel of
    // the last opened picker.
    if (diskPicker_.selectDiskButton(diskFrom, control, {.isOnlyShowEx = true}, this)) {
        openPopType_ = static_cast<quint64>(diskFrom);
    }
}

void SelectDrivceViewController::doSelectDiskWithVolume(const VolumeObj& volume) {
    diskPicker_.close();
    // The source is fixed, so a pick made from the source panel's picker is dropped.
    if (openPopType_ == 1) {
        return;
    }
    // Erasing the disk the system runs from would destroy the source of the clone and the running system.
    if (systemVolume_.isOn(volume.volumePath)) {
        // The target is cleared before the error so the panel never shows the refused disk.
        closeDiskValue(2);
        showErrorWindowWithErrorStr(sources::kSameVolumeMessage);
        return;
    }
    toVolume_ = volume;
    sources::showVolumeOnPanel(selectToVC_, volume, QStringLiteral("%1 free").arg(volume.volumeTotalSize));
    // The whole disk is erased, so its total size is taken as the space the clone can use.
    freeSize_ = volume.volumeTotalSizeNum;
    changeSelectCopyType();
}

void SelectDrivceViewController::changeSelectCopyType() {
    switch (sources::checkSpace({usedSize_, freeSize_, -1, false})) {
        case sources::SpaceVerdict::Unknown:
            // When the size check cannot decide, the older rule in changeCloneButtonActon applies.
            changeCloneButtonActon();
            return;
        case sources::SpaceVerdict::TooSmall:
            cloneButton_->setButtonEnabled(false);
            sources::markPanelTooSmall(selectToVC_);
            showErrorWindowWithErrorStr(sources::kInsufficientSpaceMessage);
            return;
        case sources::SpaceVerdict::Enough:
            cloneButton_->setButtonEnabled(true);
            selectToVC_->changeBgImageViewWithError(false);
            return;
    }
}

void SelectDrivceViewController::changeCloneButtonActon() {
    // If either size is still -1 or no target is set, nothing changes.
    if (usedSize_ == -1 || freeSize_ == -1 || !toVolume_) {
        return;
    }
    // For example, with 60 GB in use and a 50 GB target, the panel shows the "add" image and the
    // button keeps its state.
    if (toVolume_->volumeTotalSizeNum < usedSize_) {
        selectToVC_->selectDiskBut()->setImageName(QStringLiteral("add"));
    } else {
        cloneButton_->setButtonEnabled(true);
    }
}

void SelectDrivceViewController::showErrorWindowWithErrorStr(const QString& text) {
    ErrorWindowController::showError(errorWC_, text);
}

// diskFrom is ignored, so any call clears the target and shows the choice page.
void SelectDrivceViewController::closeDiskValue(qint32 /*diskFrom*/) {
    selectDiskView_->show();
    progressView_->hide();
    toVolume_.reset();
    freeSize_ = -1;
    sources::resetPanel(selectToVC_);
    cloneButton_->setButtonEnabled(false);
}

void SelectDrivceViewController::backHomeView() {
    closeDiskValue(2);
}

void SelectDrivceViewController::cloneButtonAction() {
    // The QPointer skips the call if the screen is destroyed before the queued block runs.
    platform::mainAsync([self = QPointer<SelectDrivceViewController>(this)] {
        if (self) {
            self->doCopyAction();
        }
    });
}

void SelectDrivceViewController::doCopyAction() {
    // A second press queued behind the first must not replace the question while it is open.
    if (isActive() || !toVolume_ || (makeSureWC_ && kit::ModalRun::isRunning(makeSureWC_->window()))) {
        return;
    }
    // The old question is destroyed before a new one is made.
    makeSureWC_.reset();
    // The volume path serves as the identifier that tells two alike drives apart.
    makeSureWC_ = std::make_unique<MakeSureToCloneSystemVC>(MakeSureToCloneSystemVC::driveText(
        toVolume_->volumeName, toVolume_->volumePath, toVolume_->volumeTotalSize));
    makeSureWC_->setDelegate(this);
    kit::centerWindow(makeSureWC_->window());
    // This blocks until the question closes; "Clone Now" reaches beginToCopySystem from inside
    // this loop.
    kit::ModalRun::runModalForWindow(makeSureWC_->window());
}

void SelectDrivceViewController::beginToCopySystem() {
    // This repeats doCopyAction's check, since the delegate call can come after the state has
    // changed.
    if (isActive() || !toVolume_) {
        return;
    }
    // Tabs stay locked until finishRun or a refused start unlocks them.
    canChangeTab(false);
    proView_->show();
    pathLabel_->setText(QStringLiteral(" "));
    rogressView_->changeProgressValue(0);
    progressValue_ = 0;
    selectDiskView_->hide();
    progressView_->show();
    cancelButton_->setButtonEnabled(true);
    // The new id and the Cloning state are set before KVStart, so reports sent during the start
    // are accepted and earlier runs' callbacks are not.
    ++runId_;
    runState_ = RunState::Cloning;
    const int started = engine_->KVStart(&*toVolume_);
    // A negative return means the engine refused; the unplugged code gets its own message.
    if (started < 0) {
        const QString message =
            started == KVBootable::kErrUnplugged ? sources::kUnpluggedMessage : kStartFailedMessage;
        qCWarning(lcApp).noquote() << "Error :" << message << "(" << started << ")";
        // The state is set directly rather than through finishRun, so no result window appears,
        // only the error dialog.
        runState_ = RunState::Done;
        proView_->hide();
        backHomeView();
        canChangeTab(true);
        showErrorWindowWithErrorStr(message);
    }
}

void SelectDrivceViewController::KVUINotify(const KVProgressRecord& record) {
    if (runState_ != RunState::Cloning) {
        return;  // the run has ended, or was never started here
    }
    // Non-negative codes are progress steps; negative codes are errors.
    if (record.iErrCode >= 0) {
        changeProValue(barValueForStep(record.iStepCode));
        return;
    }
    // A negative code outside -7..-1 is ignored and the run goes on.
    if (const auto message = messageForError(record.iErrCode)) {
        engine_->KVStop();
        // Only a restore failure shows the engine's reason and the Full Disk Access hint.
        const bool restoreFailed = record.iErrCode == KVBootable::kErrRestore;
        finishRun(true, *message, restoreFailed ? engine_->restoreReason() : QString(), restoreFailed);
    }
}

void SelectDrivceViewController::changeProTimeWithTag(int tag, int pass) {
    if (runState_ != RunState::Cloning || (pass != 1 && pass != 2)) {
        return;
    }
    // For example, tag 5 gives 50 on pass 1 and 80 on pass 2; tag 0 on pass 1 gives 35.
    changeProValue(static_cast<float>(3 * tag + (pass == 1 ? 35 : 65)));
}

void SelectDrivceViewController::changeProLabelValue(const QString& text) {
    // Status text is ignored outside Cloning, so engine texts cannot overwrite the repair's
    // labels.
    if (runState_ == RunState::Cloning) {
        pathLabel_->setText(trim(text));
    }
}

float SelectDrivceViewController::barValueForStep(int stepCode) {
    switch (stepCode) {
        case 1:
            return 5;
        case 2:
            return 10;
        case 3:
            return 15;
        case 4:
            return 20;
        case 5:
            return 30;
        case 8:
            // Step 8's 100 is what makes changeProValue end the run or start the repair.
            return 100;
        default:
            return 0;
    }
}

std::optional<QString> SelectDrivceViewController::messageForError(int errorCode) {
    switch (errorCode) {
        case -7:
        case -6:
        case -2:
        case -1:
            return QStringLiteral("Failed to create bootable disk, please try again.");
        case -5:
            return QStringLiteral("System version does not support this function.");
        case -4:
            return QStringLiteral(
                "An error occurred when erasing data. "
                "Please make sure that the device is not being used or you have enough permissions.");
        case -3:
            return sources::kUnpluggedMessage;
        default:
            return std::nullopt;
    }
}

QString SelectDrivceViewController::trim(const QString& text) {
    // Tabs and Unicode space separators count as blanks; newlines do not, so "  abc\t" becomes
    // "abc".
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && blank(text.at(begin))) {
        ++begin;
    }
    while (end > begin && blank(text.at(end - 1))) {
        --end;
    }
    // A null text gives "", and any other text is cut between the first and last non-blank.
    return text.isNull() ? QStringLiteral("") : text.mid(begin, end - begin);
}

void SelectDrivceViewController::changeProValue(float value) {
    rogressView_->changeProgressValue(value);
    progressValue_ = value;
    // The bar always moves, but the end logic runs only on the first 100 while Cloning; later 100s
    // arrive in another state.
    if (value < 100 || runState_ != RunState::Cloning) {
        return;
    }
    // On these systems the cloned disk's Preboot volume must be completed before it can start up.
    if (has_m1_chip() || KVPublicUtilities::getSystemVersion() >= 1300) {
        repairPrebootFile();
    } else {
        showEndView();
    }
}

void SelectDrivceViewController::repairPrebootFile() {
    // The state leaves Cloning before the work is queued, so another 100 cannot start a second
    // repair.
    runState_ = RunState::Repairing;
    pathLabel_->setText(QStringLiteral("Cloning..."));
    // Each repair gets a fresh flag; finishRun requests it to stop the repair.
    repairStop_ = platform::CancelFlag();
    // The repair object is built here on the main thread with the target path and the flag. The
    // outcome is posted back to the main thread tagged with this run's id, and the QPointer drops
    // it if the screen is gone.
    platform::globalAsync([self = QPointer<SelectDrivceViewController>(this), run = runId_,
                           repair = std::make_shared<jobs::PrebootRepair>(
                               toVolume_ ? toVolume_->volumePath : QString(), repairStop_)] {
        const jobs::PrebootRepair::Outcome outcome = repair->run();
        platform::mainAsync([self, run, outcome, failure = repair->failure()] {
            if (self) {
                self->prebootRepaired(run, outcome, failure);
            }
        });
    });
}

void SelectDrivceViewController::prebootRepaired(quint64 runId, jobs::PrebootRepair::Outcome outcome,
                                                 const QString& failure) {
    // An outcome from an earlier run, or one that arrives after a stop, is dropped here.
    if (runId != runId_ || runState_ != RunState::Repairing) {
        return;  // stopped: the run has shown its result
    }
    pathLabel_->setText(QStringLiteral("Finishing..."));
    if (outcome == jobs::PrebootRepair::Outcome::Copied) {
        showEndView();
    } else {
        // The repair's failure text becomes the reason shown below the message.
        finishRun(true, kRepairFailedMessage, failure);
    }
}

void SelectDrivceViewController::showEndView() {
    finishRun(false, QString());
}

void SelectDrivceViewController::showFailView(const QString& message) {
    finishRun(true, message);
}

void SelectDrivceViewController::finishRun(bool failed, const QString& message, const QString& reason,
                                           bool accessHint) {
    // Every end path comes here, so a stop, an error and a repair outcome cannot show two results
    // for one run.
    if (!isActive()) {
        return;  // a run shows one result
    }
    runState_ = RunState::Done;
    // The flag stops a repair still running, and the open stop question is closed so it cannot act
    // on a finished run.
    repairStop_.request();
    closeStopQuestion();
    proView_->hide();
    // The screen returns to the choice page and forgets the target before the result is shown.
    backHomeView();
    cancelButton_->setButtonEnabled(true);
    showFaile(failed);
    // The previous result window is destroyed before the new one is made.
    endWC_.reset();
    endWC_ = std::make_unique<CloneSystemEndWindowController>();
    kit::centerWindow(endWC_->window());
    // The hint is set before the texts; false puts "Cancel" alone in the centre.
    endWC_->showAccessHint(accessHint);
    if (failed) {
        endWC_->showFailure(message, reason);
    } else {
        endWC_->showFaile(false);
    }
    // This blocks until the user closes the result window.
    kit::ModalRun::runModalForWindow(endWC_->window());
}

// failed is ignored; the only effect is to unlock the tabs.
void SelectDrivceViewController::showFaile(bool /*failed*/) {
    canChangeTab(true);
}

void SelectDrivceViewController::canChangeTab(bool canChange) {
    if (delegate_ != nullptr) {
        delegate_->canChangeTab(canChange);
    }
}

void SelectDrivceViewController::cancelButtonAction() {
    cancelClone();
}

void SelectDrivceViewController::cancelClone() {
    // No question is asked when no run is active, and none while one is already open.
    if (!isActive() || (cancelWC_ && kit::ModalRun::isRunning(cancelWC_->window()))) {
        return;
    }
    cancelWC_.reset();
    cancelWC_ = std::make_unique<MakeSureCancelCloneSystemVC>();
    cancelWC_->setDelegate(this);
    // This ties the answer to this run; cancelToCopySystem ignores it if the run changes
    // meanwhile.
    cancelRunId_ = runId_;
    kit::centerWindow(cancelWC_->window());
    kit::ModalRun::runModalForWindow(cancelWC_->window());
}

void SelectDrivceViewController::cancelToCopySystem() {
    if (!isActive() || cancelRunId_ != runId_) {
        return;  // the run asked about has ended meanwhile
    }
    engine_->KVStop();
    showFailView(kStoppedMessage);  // the repair, if it runs, stops with the run
}

// The question about stopping has no meaning once the run has ended.
void SelectDrivceViewController::closeStopQuestion() {
    // A question that is not running modally is left alone.
    if (cancelWC_ && kit::ModalRun::isRunning(cancelWC_->window())) {
        cancelWC_->closeWindow();
    }
}

int SelectDrivceViewController::getAuthorizationStatus() {
    // A sandboxed process's home would be its container; the home folder is always the user's entry in the
    // user database, which holds the Safari folder.
    const bool isSandboxed = qEnvironmentVariableIsSet("APP_SANDBOX_CONTAINER_ID");
    // The sandbox state is only logged; the path below does not depend on it.
    qCInfo(lcApp, "isSandboxed : %d", isSandboxed ? 1 : 0);
    const QString safari = platform::homeFolder() + QStringLiteral("/Library/Safari");
    if (!platform::FileSystem::exists(safari)) {
        return 0;
    }
    // 2 when the folder can be listed, 1 when it exists but cannot be.
    return platform::FileSystem::list(safari) ? 2 : 1;
}

bool has_m1_chip() {
    // The lock keeps two threads from querying and writing the cached answer at the same time.
    std::lock_guard guard(processorMutex());
    ProcessorAnswer& answer = processorAnswer();
    const QString mac = platform::simRoot();
    // The brand is queried on first use and again whenever simRoot differs from the cached mac.
    if (!answer.apple || answer.mac != mac) {
        const auto brand = platform::sysctlString(QStringLiteral("machdep.cpu.brand_string"));
        // A failed brand lookup stores false, which is then cached like any other answer.
        answer = {mac, brand && brand->contains(QLatin1String("Apple"))};
    }
    return *answer.apple;
}
