/*
 * Runs a copy from the source/destination screen. "Copy Now" either rescans the whole source or
 * posts doCopyAction. doCopyAction checks the selection and the destination, then runs the
 * confirmation window modally. beginToCopyFiles makes the dated output folder, starts DoCopyFiles
 * and runs the progress window modally. DoCopyFiles reports back through the delegate methods at
 * the end of this file, which feed that window. copyRunning keeps a new run from starting while
 * the last one is still stopping.
 */
#include "app/copy/DiskCopyViewController.h"

#include "app/copy/CopyMakeSureWC.h"
#include "app/copy/CopyProgreWindowController.h"
#include "app/copy/CopySorFWindowController.h"
#include "app/sources/DestinationFolder.h"
#include "app/sources/OutputNames.h"
#include "app/sources/ScreenMessages.h"
#include "app/sources/SourceChecks.h"
#include "platform/Dispatch.h"
#include "platform/LogCategories.h"
#include "services/files/DoCopyFiles.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QPointer>

#include <algorithm>

DiskCopyViewController::DiskCopyViewController(QWidget* parent)
    : SourceDestinationScreen(
          sources::kCopyDiskSteps,
          QStringLiteral("Copy a whole drive, or the files you choose, into a new folder on "
                         "another drive."),
          QStringLiteral("Copy Now"), parent) {}

DiskCopyViewController::~DiskCopyViewController() = default;

void DiskCopyViewController::cloneButtonAction() {
    // A cancelled copy may still be running; starting another alongside it is refused.
    if (copyRunning() || !checkSourcePresent() || !checkDestinationPresent()) {
        return;
    }
    // With no list, or with the whole source chosen, the source is scanned afresh, and
    // wholeSourceScanned carries on from there.
    if (!copyArr() || chosenIsWholeSource()) {
        scanWholeSource(true);  // afresh: what the source holds now
        return;
    }
    // Posting lets the click handler return before the modal confirmation starts. The QPointer
    // skips the call if the screen has been destroyed by then.
    platform::mainAsync([self = QPointer<DiskCopyViewController>(this)] {
        if (self) {
            self->doCopyAction();
        }
    });
}

void DiskCopyViewController::wholeSourceScanned() {
    platform::mainAsync([self = QPointer<DiskCopyViewController>(this)] {
        // Checked again because the scan takes time, and a drive may have gone in the meantime.
        if (self && self->checkSourcePresent() && self->checkDestinationPresent()) {
            self->doCopyAction();
        }
    });
}

void DiskCopyViewController::doCopyAction() {
    const SharedFileNodeList& roots = copyArr();
    // At least one root must be other than kUnchecked. If every root is unchecked, the "nothing
    // selected" error is shown.
    if (!roots || std::none_of(roots->begin(), roots->end(),
                               [](const auto& node) { return node->state() != FileNode::kUnchecked; })) {
        showError(kNothingSelectedMessage);
        return;
    }
    // A set that holds the destination volume would be copied into itself; a whole source leaves it out.
    if (!chosenIsWholeSource() && toVolume() && sources::holdsPath(*roots, toVolume()->volumePath)) {
        showError(sources::kSameVolumeMessage);
        return;
    }
    // The previous confirmation window is destroyed before the new one is made.
    makeSureWC_.reset();
    makeSureWC_ = std::make_unique<CopyMakeSureWC>();
    makeSureWC_->setDelegate(this);
    kit::centerWindow(makeSureWC_->window());
    // Blocks here until the confirmation window's modal run is stopped.
    kit::ModalRun::runModalForWindow(makeSureWC_->window());
}

bool DiskCopyViewController::copyRunning() const {
    if (doCopy_ && doCopy_->isRunning()) {
        qCInfo(lcApp, "the last copy is still stopping: nothing new starts");
        return true;
    }
    return false;
}

void DiskCopyViewController::beginToCopyFiles() {
    // Checked again because drives may have changed while the confirmation was open.
    if (copyRunning() || !copyArr() || !checkSourcePresent() || !checkDestinationPresent()) {
        return;
    }
    doCopy_.reset();
    doCopy_ = std::make_unique<DoCopyFiles>();
    doCopy_->setDelegate(this);
    doCopy_->setGate(copyGate_);
    const VolumeObj& destination = *toVolume();
    // The folder is named from the current time and the destination's volume type.
    // copyFolder_.onDesktop records whether it ended up on the Desktop.
    copyFolder_ = sources::makeOutputFolder(
        destination.volumePath, sources::datedName(sources::currentTime(), destination.volumeType),
        KVPublicUtilities::getSystemVersion());

    copyProgressWC_.reset();
    copyProgressWC_ = std::make_unique<CopyProgreWindowController>();
    copyProgressWC_->setDelegate(this);
    kit::centerWindow(copyProgressWC_->window());
    // Given before the run starts, so the success view has the folder and the Desktop wording when
    // it is built.
    copyProgressWC_->setOpenUrl(copyFolder_.path);
    copyProgressWC_->setOnDesktop(copyFolder_.onDesktop);
    qCInfo(lcApp, "0---%s", qUtf8Printable(copyFolder_.path));
    // The copy is started before jobStarted and the modal run, which blocks until the progress
    // window's run is stopped.
    doCopy_->doCopyFilesWithArr(*copyArr(), copyFolder_.path);
    copyProgressWC_->jobStarted();
    kit::ModalRun::runModalForWindow(copyProgressWC_->window());
}

void DiskCopyViewController::copyFileError() {
    // Marks the copy cancelled, then lists each failure as "<path>: <reason>". failureList keeps
    // the first three and counts the rest.
    doCopy_->setIsCancel(true);
    QStringList failed;
    for (const DoCopyFiles::Failure& failure : doCopy_->failures()) {
        failed << failure.path + QStringLiteral(": ") + failure.reason;
    }
    copyProgressWC_->showFailView(kCopyFailedMessage,
                                  CopySorFWindowController::failureList(failed, doCopy_->failureCount()));
}

void DiskCopyViewController::cancelCopy() {
    // doCopy_ is null if no copy has been started yet.
    if (doCopy_) {
        doCopy_->setIsCancel(true);
    }
}

void DiskCopyViewController::topCopyFilePath(const QString& path) {
    copyProgressWC_->changePathValue(path);
}

void DiskCopyViewController::topCopyProgress(float percent) {
    copyProgressWC_->changeProValue(percent);
}

void DiskCopyViewController::copyStopped() {
    // A stop can be reported when no progress window exists, so that case is guarded.
    if (copyProgressWC_) {
        copyProgressWC_->jobStopped();
    }
}
