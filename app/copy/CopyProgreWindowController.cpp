/*
 * Adapts the generic job progress window to a copy. The copy's delegate callbacks arrive here as
 * path and percentage updates. The base's cancel is passed on to the delegate. The makeResult
 * override builds the result window, which is kept in sorFWC_ so that it lives as long as this
 * controller.
 */
#include "app/copy/CopyProgreWindowController.h"

#include "app/copy/CopyProgreWCDelegate.h"
#include "app/copy/CopySorFWindowController.h"
#include "platform/LogCategories.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QLabel>

CopyProgreWindowController::CopyProgreWindowController()
    : JobProgressWindow(QStringLiteral("Copying files…"),
                        QStringLiteral("You have stopped the copying process.")) {}

CopyProgreWindowController::~CopyProgreWindowController() = default;

void CopyProgreWindowController::changePathValue(const QString& path) {
    // Once the run has ended, later path updates are dropped, so the label keeps the last item
    // shown.
    if (!isFinished()) {
        pathLabel()->setText(path);
    }
}

void CopyProgreWindowController::changeProValue(float percent) {
    showPercent(percent);
}

void CopyProgreWindowController::showFailView(const QString& message, const QString& reason) {
    endInFailure(message, reason);
}

void CopyProgreWindowController::cancelJob() {
    // With no delegate set, nothing is told to stop copying.
    if (delegate_ != nullptr) {
        delegate_->cancelCopy();
    }
}

TCImageWindow* CopyProgreWindowController::makeResult(bool failed, const QString& message,
                                                      const QString& reason) {
    // Replaces any earlier result window. The window pointer returned below belongs to sorFWC_.
    sorFWC_ = std::make_unique<CopySorFWindowController>();
    kit::centerWindow(sorFWC_->window());
    if (failed) {
        sorFWC_->showFailure(message, reason);
    } else {
        qCInfo(lcApp, "1---%s", qUtf8Printable(openUrl()));
        sorFWC_->setOpenUrl(openUrl());
        // The Desktop wording replaces the success text before showFaile(false) is called.
        if (onDesktop_) {
            sorFWC_->showOnDesktop();
        }
        sorFWC_->showFaile(false);
    }
    return sorFWC_->window();
}
