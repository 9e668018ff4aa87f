/*
 * Builds the First Aid confirmation: a title naming the volume, a note, a flat link-styled Verify
 * button, and Cancel and Run buttons. Verify and Run each close the hosting window first and then
 * tell the delegate which job to start, checkDiskAction or repairDiskAction. Cancel only closes.
 * Return presses Run and Escape presses Cancel. The hosting window and the delegate are each
 * checked before use, so a missing one turns that step into a no-op.
 */
#include "app/disk-tool/FristAidViewController.h"

#include "app/dialogs/DialogParts.h"
#include "app/disk-tool/FristAidVCDelegate.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"

#include <QLabel>
#include <QPushButton>

namespace {

// The layout, in the view's Cocoa coordinates.
constexpr QRectF kTopLabelFrame{30, 110, 380, 36};
constexpr QRectF kNoteFrame{30, 72, 380, 34};
constexpr QRectF kCheckFrame{24, 22, 110, 36};
constexpr QRectF kCancelFrame{166, 22, 120, 36};
constexpr QRectF kRepairFrame{296, 22, 120, 36};

}  // namespace

FristAidViewController::FristAidViewController(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    topLabel_ = kit::addLabel(this, kTopLabelFrame, {.pixelSize = 16, .bold = true});
    topLabel_->setWordWrap(true);
    QLabel* note = kit::addLabel(this, kNoteFrame, {.pixelSize = 12, .color = kit::darkText(0.7f)});
    note->setWordWrap(true);
    note->setText(
        QStringLiteral("Verify checks the volume for errors. Run checks it and repairs what it finds; "
                       "the volume is unmounted while it is repaired."));

    cancelBut_ = kit::addImageButton(this, kCancelFrame, QStringLiteral("btn_sec"), QStringLiteral("Cancel"));
    repairBut_ = kit::addImageButton(this, kRepairFrame, QStringLiteral("btn_pri"), QStringLiteral("Run"));
    checkBut_ = new QPushButton(QStringLiteral("Verify"), this);
    checkBut_->setFlat(true);
    checkBut_->setCursor(Qt::PointingHandCursor);
    checkBut_->setFont(kit::systemFont(13));
    checkBut_->setStyleSheet(
        QStringLiteral("QPushButton { color: #4162FF; border: none; background: transparent; }"
                       "QPushButton:hover { text-decoration: underline; }"));
    // Placed through the same Cocoa-frame helper as the other controls, so kCheckFrame is read in
    // the same coordinates as the layout constants above.
    kit::setCocoaFrame(checkBut_, kCheckFrame);
    // Called last, because it connects all three buttons and each must already exist.
    awakeFromNib();
}

void FristAidViewController::awakeFromNib() {
    connect(cancelBut_, &QAbstractButton::clicked, this, &FristAidViewController::closeWindow);
    connect(checkBut_, &QAbstractButton::clicked, this, &FristAidViewController::checkButAction);
    connect(repairBut_, &QAbstractButton::clicked, this, &FristAidViewController::repaireButAction);
    // Run is the default button (Return), and Cancel is the escape button.
    kit::DialogKeys::install(this, {repairBut_}, {cancelBut_});
}

void FristAidViewController::changeAidDiskName(const QString& name) {
    // The shared dialog helper puts the volume's name in for %1. For example, a volume "Backup"
    // gives "Run First Aid on 'Backup'?".
    dialogs::showWithName(topLabel_, QStringLiteral("Run First Aid on '%1'?"), name);
}

void FristAidViewController::closeWindow() {
    if (superDelegate_) {
        superDelegate_->close();
    }
}

void FristAidViewController::checkButAction() {
    // The window closes before the delegate is called, so the confirmation is already gone when
    // the job it asked for begins.
    closeWindow();
    if (delegate_) {
        delegate_->checkDiskAction();
    }
}

void FristAidViewController::repaireButAction() {
    closeWindow();
    if (delegate_) {
        delegate_->repairDiskAction();
    }
}
