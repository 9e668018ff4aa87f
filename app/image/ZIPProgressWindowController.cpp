/*
 * Drives the progress window of an image or archive job. Reports come in through changePathValue
 * and showErrorView, the shared progress window keeps the single end, and at that end makeResult
 * builds the window shown next. Cancel reaches the job only through the delegate, and shownText
 * picks which line of zip's output the status line shows.
 */
#include "app/image/ZIPProgressWindowController.h"

#include "app/image/ZIPEndWinodwController.h"
#include "app/image/ZIPProgressWCDelegate.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QLabel>

ZIPProgressWindowController::ZIPProgressWindowController()
    : JobProgressWindow(QStringLiteral("Creating…"), kStoppedMessage) {}

ZIPProgressWindowController::~ZIPProgressWindowController() = default;

QString ZIPProgressWindowController::shownText(const QString& text) {
    // For example, "a (deflated 40%)\nb (stored 0%)" shows "b (stored 0%)", and "a (stored 0%)\n"
    // shows "a (stored 0%)".
    const qsizetype lineFeed = text.indexOf(QLatin1Char('\n'));
    const bool isZipChunk =
        text.contains(QLatin1String("(stored")) || text.contains(QLatin1String("(deflated"));
    // Texts that are not zip chunks, and chunks with no line feed, are shown as they came.
    if (!isZipChunk || lineFeed < 0) {
        return text;
    }
    // A chunk of one line ends in its line feed: its line is what there is to show.
    const QString after = text.mid(lineFeed + 1).trimmed();
    return after.isEmpty() ? text.left(lineFeed).trimmed() : after;
}

void ZIPProgressWindowController::changePathValue(const QString& text, float percent) {
    if (end()) {
        return;
    }
    pathLabel()->setText(shownText(text));
    showPercent(percent);
}

void ZIPProgressWindowController::showErrorView(const QString& message, const QString& reason) {
    endInFailure(message, reason);
}

void ZIPProgressWindowController::cancelJob() {
    if (delegate_ != nullptr) {
        delegate_->cancelMakeZip();
    }
}

TCImageWindow* ZIPProgressWindowController::makeResult(bool failed, const QString& message,
                                                       const QString& reason) {
    // Kept as a member so the result window lives as long as this one, and centred before its
    // window is returned for showing.
    endWC_ = std::make_unique<ZIPEndWinodwController>();
    kit::centerWindow(endWC_->window());
    endWC_->setOpenUrl(openUrl());
    if (failed) {
        endWC_->showFailure(message, reason);
    } else {
        endWC_->showFaile(false);
    }
    return endWC_->window();
}
