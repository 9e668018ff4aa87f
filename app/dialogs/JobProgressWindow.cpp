/*
 * Builds the progress window of a running job and ends it exactly once. window() creates the
 * widgets on its first call. showPercent, cancelButtonAction, jobStopped, endInFailure and
 * closeWindow all lead to finish(), which sets ended_ so that every later report returns early. A
 * "Cancel" while jobRunning_ is set only asks the job to stop and marks stopping_, and jobStopped
 * then delivers the failure view. Result windows come from the subclass's makeResult and are run
 * modally from a later main-queue turn.
 */
#include "app/dialogs/JobProgressWindow.h"

#include "app/dialogs/DialogParts.h"
#include "platform/Dispatch.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/ProgressView.h"
#include "ui-kit/controls/Spinner.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>
#include <QPointer>

#include <utility>

namespace dialogs {

namespace {

// The layout, in the content view's Cocoa coordinates.
constexpr QSizeF kContentSize{560, 190};
constexpr QRectF kTitleFrame{30, 140, 500, 26};
constexpr QRectF kNormalFrame{30, 70, 500, 60};
// The spinner, path label and bar are placed inside normalView_, so moving kNormalFrame moves all
// three together. With y growing upward, the title at y 140 sits above the normal view at y 70 to
// 130.
constexpr QRectF kSpinnerFrame{0, 36, 16, 16};  // in the normal view
constexpr QRectF kPathFrame{24, 34, 476, 20};   // in the normal view
constexpr QRectF kBarFrame{0, 0, 500, 20};      // in the normal view
constexpr QRectF kCancelFrame{220, 20, 120, 36};

}  // namespace

// Protected: a subclass must supply cancelJob and makeResult.
JobProgressWindow::JobProgressWindow(QString title, QString stoppedMessage)
    : title_(std::move(title)), stoppedMessage_(std::move(stoppedMessage)) {}

JobProgressWindow::~JobProgressWindow() {
    // The window's delegate is cleared here, so no delegate call reaches this object while its
    // members are being destroyed.
    if (window_) {
        window_->setDelegate(nullptr);
    }
}

// Once loadWindow has set window_, later calls skip both steps. showPercent and finish use the
// widgets, so window() must run before the first report arrives.
TCImageWindow* JobProgressWindow::window() {
    if (!window_) {
        loadWindow();
        windowDidLoad();
    }
    return window_.get();
}

QWidget* JobProgressWindow::titleBarView() const {
    // Null until window() has loaded the window.
    return window_ ? window_->titleBarView() : nullptr;
}

void JobProgressWindow::loadWindow() {
    window_ = makeDialogWindow(kContentSize, TitleBar::Slim);
    QWidget* content = window_->contentView();
    titleLabel_ = kit::addLabel(content, kTitleFrame, dialogText(16, true), title_);

    normalView_ = new QWidget(content);
    kit::setCocoaFrame(normalView_, kNormalFrame);
    proView_ = new kit::Spinner(normalView_);
    kit::setCocoaFrame(proView_, kSpinnerFrame);
    pathLabel_ = kit::addLabel(normalView_, kPathFrame,
                               {.pixelSize = 12, .color = kit::darkText(0.8f), .clickThrough = true});
    rogressView_ = new ProgressView(normalView_);
    kit::setCocoaFrame(rogressView_, kBarFrame);

    cancelButton_ = kit::addImageButton<CancelTextImageButton>(
        content, kCancelFrame, QStringLiteral("btn_sec"), QStringLiteral("Cancel"));
    connect(cancelButton_, &QAbstractButton::clicked, this, &JobProgressWindow::cancelButtonAction);
}

void JobProgressWindow::windowDidLoad() {
    proView_->show();
    pathLabel_->setText(QStringLiteral(" "));
    rogressView_->changeProgressValue(0);
    // The close button takes the same path as a close by the window manager: no result window, and
    // the job is cancelled.
    onCloseButton(window_.get(), [this] { closeWindow(); });
    kit::DialogKeys::install(window_.get(), {}, {cancelButton_});
    // A close that does not come through the close button (the window manager's) ends the job the same way.
    window_->setDelegate(this);
}

void JobProgressWindow::showPercent(float percent) {
    // Every report that comes after the end is dropped, for example a percentage still queued
    // after "Cancel".
    if (ended_) {
        return;
    }
    rogressView_->changeProgressValue(percent);
    // At 99.5 only the bar moves. At 100 the bar moves, then finish sets ended_ before the success
    // view is scheduled.
    if (percent >= 100.0F) {
        finish();
        showResult(false, QString(), QString());
    }
}

void JobProgressWindow::cancelButtonAction() {
    // stopping_ keeps a second press from calling cancelJob again while the job's thread winds
    // down.
    if (ended_ || stopping_) {
        return;
    }
    cancelJob();
    // Waiting here keeps the failure view from saying "stopped" while the thread may still write.
    if (jobRunning_) {
        stopping_ = true;
        return;
    }
    endInFailure(stoppedMessage_);
}

void JobProgressWindow::jobStopped() {
    jobRunning_ = false;
    // The exchange reads and clears stopping_ in one step, so the failure view comes only once and
    // only after "Cancel". Without a "Cancel" the stop is simply recorded.
    if (std::exchange(stopping_, false)) {
        endInFailure(stoppedMessage_);
    }
}

void JobProgressWindow::showResult(bool failed, const QString& message, const QString& reason) {
    // makeResult runs now, while the modal run waits for a later turn. Both QPointers make the
    // turn do nothing if either object is gone by then.
    platform::mainAsync([self = QPointer<JobProgressWindow>(this),
                         result = QPointer<TCImageWindow>(makeResult(failed, message, reason))] {
        if (self && result) {
            kit::ModalRun::runModalForWindow(result);
        }
    });
}

void JobProgressWindow::endInFailure(const QString& message, const QString& reason) {
    if (ended_) {
        return;
    }
    finish();
    showResult(true, message, reason);
}

void JobProgressWindow::closeWindow() {
    // Once the job has ended, for example when a close follows the end, this guard keeps cancelJob
    // from being called again.
    if (ended_) {
        return;
    }
    finish();
    cancelJob();
}

void JobProgressWindow::windowWillClose(QWidget* /*window*/) {
    closeWindow();
}

void JobProgressWindow::finish() {
    // ended_ is set before the window closes, so any close notification raised by the closing
    // returns at closeWindow's guard.
    ended_ = true;
    proView_->hide();
    closeModalWindow(window_.get());
}

}  // namespace dialogs
