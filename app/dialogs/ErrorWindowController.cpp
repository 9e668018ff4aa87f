/*
 * The error dialog. window() builds the window on its first call, then windowDidLoad points the
 * close button at closeWindow. showError replaces the screen's previous dialog, sets the message
 * and blocks in a modal run. "Done", the Escape, Return and Enter keys, and the close button all
 * close the window and stop that run.
 */
#include "app/dialogs/ErrorWindowController.h"

#include "app/dialogs/DialogParts.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QKeySequence>
#include <QLabel>
#include <QShortcut>

namespace {

// The layout, in the content view's Cocoa coordinates; the label wraps inside its frame.
constexpr QSizeF kContentSize{400, 160};
constexpr QRectF kLabelFrame{30, 66, 340, 76};
constexpr QRectF kDoneFrame{140, 22, 120, 36};

}  // namespace

ErrorWindowController::ErrorWindowController() = default;

ErrorWindowController::~ErrorWindowController() = default;

void ErrorWindowController::showError(std::unique_ptr<ErrorWindowController>& errorWC,
                                      const QString& message) {
    // The old dialog is destroyed before the new one is made.
    errorWC.reset();
    errorWC = std::make_unique<ErrorWindowController>();
    kit::centerWindow(errorWC->window());
    errorWC->changeErrorLabelStr(message);
    // Returns only when the dialog's modal run is stopped.
    kit::ModalRun::runModalForWindow(errorWC->window());
}

TCImageWindow* ErrorWindowController::window() {
    if (!window_) {
        loadWindow();
        // Runs after loadWindow because it needs window_ to exist.
        windowDidLoad();
    }
    return window_.get();
}

void ErrorWindowController::loadWindow() {
    window_ = dialogs::makeDialogWindow(kContentSize);
    // A fixed size makes a long message wrap inside the 340-point label instead of growing the
    // dialog.
    window_->setFixedSize(window_->size());  // the message wraps; the dialog keeps its size
    QWidget* content = window_->contentView();
    errorLabel_ = kit::addLabel(content, kLabelFrame,
                                {.pixelSize = 13, .alignment = Qt::AlignCenter, .wordWrap = true});
    okButton_ = kit::addImageButton(content, kDoneFrame, QStringLiteral("btn_sec"), QStringLiteral("Done"));
    connect(okButton_, &QAbstractButton::clicked, this, &ErrorWindowController::okButtonAction);
    // Each of these keys acts as "Done". Qt::Key_Enter is the keypad key and Key_Return the main
    // one.
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
        connect(new QShortcut(QKeySequence(key), window_.get()), &QShortcut::activated, this,
                &ErrorWindowController::okButtonAction);
    }
}

void ErrorWindowController::windowDidLoad() {
    dialogs::onCloseButton(window_.get(), [this] { closeWindow(); });
}

void ErrorWindowController::changeErrorLabelStr(const QString& text) {
    // Loads the window if needed, so errorLabel_ exists before its text is set.
    window();
    errorLabel_->setText(text);
    errorLabel_->update();
}

void ErrorWindowController::closeWindow() {
    window_->close();
    // Stops only the modal run of this dialog's window.
    kit::ModalRun::stopModal(window_.get());
}

void ErrorWindowController::okButtonAction() {
    closeWindow();
}
