/*
 * Lays out a fixed-size view with a title, a wrapped message and "OK", and shows success until
 * changeResult receives the real outcome. changeResult checks stopped first, then not done, then
 * completed. A name that could not be put back is added after whichever of these applies. "OK"
 * only asks the hosting window, held through a QPointer, to close.
 */
#include "app/disk-tool/FormatEndViewController.h"

#include "app/dialogs/DialogParts.h"
#include "services/jobs/VolumeCommands.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"

#include <QLabel>

FormatEndViewController::FormatEndViewController(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    titleLabel_ = kit::addLabel(this, QRectF(30, 126, 300, 28), {.pixelSize = 16, .bold = true});
    messageLabel_ =
        kit::addLabel(this, QRectF(30, 62, 300, 62), {.pixelSize = 12, .color = kit::darkText(0.8f)});
    messageLabel_->setWordWrap(true);
    messageLabel_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    closeButton_ =
        kit::addImageButton(this, QRectF(120, 16, 120, 36), QStringLiteral("btn_pri"), QStringLiteral("OK"));
    awakeFromNib();
    // Starting from success means the labels are never empty before the real result arrives.
    changeResult(jobs::CommandResult::succeeded());
}

void FormatEndViewController::awakeFromNib() {
    connect(closeButton_, &QAbstractButton::clicked, this, &FormatEndViewController::closeWindow);
    kit::DialogKeys::install(this, {closeButton_}, {closeButton_});
}

void FormatEndViewController::changeResult(const jobs::CommandResult& result) {
    QString message;
    // Checked before done, so a stopped result always reads as stopped. erased chooses between the
    // warning to format again and the note that the data is unchanged.
    if (result.stopped) {
        titleLabel_->setText(QStringLiteral("Format stopped"));
        message = result.erased ? QStringLiteral(
                                      "The format was stopped before it had finished. Format the "
                                      "volume again before you use it.")
                                : QStringLiteral(
                                      "The format was stopped before the volume was erased: its "
                                      "data is unchanged.");
    } else if (!result.done) {
        titleLabel_->setText(QStringLiteral("Format failed"));
        message = QStringLiteral("The volume could not be formatted.\n") + kit::visibleText(result.reason);
    } else {
        titleLabel_->setText(QStringLiteral("Format completed"));
        // A completed format with a non-empty checkTrouble reports the trouble instead of "ready
        // to use".
        message = result.checkTrouble.isEmpty()
                      ? QStringLiteral("The volume has been formatted and is ready to use.")
                      : QStringLiteral("The volume has been formatted.\n") + result.checkTrouble;
    }
    // This can follow any of the three outcomes above.
    if (result.nameNotPutBack) {
        message += QStringLiteral("\nIts old name '%1' could not be put back.")
                       .arg(dialogs::elidedName(*result.nameNotPutBack));
    }
    messageLabel_->setText(message);
}

void FormatEndViewController::closeWindow() {
    // The QPointer is null when no window was set or the window is gone, and then nothing happens.
    if (superDelegate_) {
        superDelegate_->close();
    }
}
