/*
 * Builds the confirmation dialog from its Question the first time window() is called. The title
 * sits at a fixed distance from the top, the message fills the space between it and the buttons,
 * and the buttons trade sides and styles according to the safe answer. Both buttons call the
 * subclass's pure virtual actions. The close button and closeWindow both close the window and stop
 * its modal run.
 */
#include "app/dialogs/ConfirmWindow.h"

#include "ui-kit/Labels.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>

namespace dialogs {

namespace {

// The layout, in the content view's Cocoa coordinates: the title keeps its distance from the top, the
// buttons theirs from the bottom.
constexpr qreal kWidth = 420;
// With the default height of 190, the title's frame starts at 136 and the message runs from 72 up
// to 132. The buttons take 20 to 56.
constexpr qreal kTitleBelowTop = 54;
constexpr qreal kMessageBottom = 72;
constexpr qreal kMessageBelowTop = 130;
constexpr QRectF kLeftFrame{70, 20, 120, 36};
constexpr QRectF kRightFrame{230, 20, 120, 36};

}  // namespace

// question_ is const, so the layout and the keys follow the Question fixed at construction.
ConfirmWindow::ConfirmWindow(Question question) : question_(std::move(question)) {}

ConfirmWindow::~ConfirmWindow() = default;

TCImageWindow* ConfirmWindow::window() {
    if (!window_) {
        loadWindow();
    }
    return window_.get();
}

QWidget* ConfirmWindow::titleBarView() const {
    return window_ ? window_->titleBarView() : nullptr;
}

void ConfirmWindow::loadWindow() {
    const qreal height = question_.contentHeight;
    window_ = makeDialogWindow({kWidth, height}, question_.titleBar);
    QWidget* content = window_->contentView();
    titleLabel_ =
        kit::addLabel(content, {30, height - kTitleBelowTop, 360, 26}, dialogText(16, true), question_.title);
    messageLabel_ = kit::addLabel(content, {30, kMessageBottom, 360, height - kMessageBelowTop},
                                  dialogText(13), question_.message);
    // For example, with safe set to Cancel, "Cancel" goes on the right in btn_pri and the done
    // button on the left in btn_sec. Otherwise the sides are reversed.
    const bool cancelSafe = question_.safe == SafeAnswer::Cancel;
    const QString primary = QStringLiteral("btn_pri");
    const QString secondary = QStringLiteral("btn_sec");
    cancelButton_ =
        kit::addImageButton<CancelTextImageButton>(content, cancelSafe ? kRightFrame : kLeftFrame,
                                                   cancelSafe ? primary : secondary, question_.cancelTitle);
    // The slot calls the virtual, so the subclass's override runs.
    connect(cancelButton_, &QAbstractButton::clicked, this, [this] { cancelButtonAction(); });
    doneButton_ = kit::addImageButton(content, cancelSafe ? kLeftFrame : kRightFrame,
                                      cancelSafe ? secondary : primary, question_.doneTitle);
    connect(doneButton_, &QAbstractButton::clicked, this, [this] { doneButtonAction(); });
    installKeys();
    // The close button runs closeWindow, not cancelButtonAction, so the subclass's cancel step is
    // skipped.
    onCloseButton(window_.get(), [this] { closeWindow(); });
}

void ConfirmWindow::installKeys() {
    QAbstractButton* cancel = cancelButton_;
    QAbstractButton* done = doneButton_;
    // With no safe answer, Return gives "done" and Escape gives "cancel". With a safe answer, both
    // keys give that answer.
    switch (question_.safe) {
        case SafeAnswer::None:
            kit::DialogKeys::install(window_.get(), {done}, {cancel});
            break;
        case SafeAnswer::Cancel:
            kit::DialogKeys::install(window_.get(), {cancel}, {cancel});
            break;
        case SafeAnswer::Done:
            kit::DialogKeys::install(window_.get(), {done}, {done});
            break;
    }
}

void ConfirmWindow::closeWindow() {
    closeModalWindow(window_.get());
}

}  // namespace dialogs
