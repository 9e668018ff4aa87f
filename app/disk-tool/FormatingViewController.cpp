/*
 * Builds the view shown while a format runs: a title, a note and a Stop button. Stop stays
 * disabled until setCancelFlag hands it the format's cancel flag. Pressing Stop, or Escape through
 * the dialog keys, requests cancellation on that flag and disables the button again, so each flag
 * can be stopped only once.
 */
#include "app/disk-tool/FormatingViewController.h"

#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"

#include <QLabel>

FormatingViewController::FormatingViewController(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    kit::addLabel(this, QRectF(30, 104, 300, 28), {.pixelSize = 16, .bold = true})
        ->setText(QStringLiteral("Formatting…"));
    QLabel* note =
        kit::addLabel(this, QRectF(30, 64, 300, 40), {.pixelSize = 12, .color = kit::darkText(0.8f)});
    note->setWordWrap(true);
    note->setText(QStringLiteral("Please wait, and keep the disk connected until the format has finished."));
    stopBut_ = kit::addImageButton(this, QRectF(210, 16, 120, 36), QStringLiteral("btn_sec"),
                                   QStringLiteral("Stop"));
    // Disabled at first, since without a cancel flag Stop would have nothing to request.
    stopBut_->setButtonEnabled(false);
    connect(stopBut_, &QAbstractButton::clicked, this, &FormatingViewController::stopButAction);
    // Escape stops; nothing is drawn as the default, so Return presses nothing.
    kit::DialogKeys::install(this, {}, {stopBut_});
}

void FormatingViewController::closeWindow() {
    if (superDelegate_) {
        superDelegate_->close();
    }
}

void FormatingViewController::setCancelFlag(const platform::CancelFlag& flag) {
    cancel_ = flag;
    stopBut_->setButtonEnabled(true);
}

void FormatingViewController::stopButAction() {
    // With no flag there is nothing to cancel, but the button is still greyed out.
    if (cancel_) {
        cancel_->request();
    }
    stopBut_->setButtonEnabled(false);
}
