/*
 * Builds the clone result window on top of ResultWindow, passing its success and failure texts and
 * its layout to the base. addViews puts a Full Disk Access hint and a "Check" button into the
 * failure view and sets up Return. showAccessHint turns that pair on or off and moves "Cancel" to
 * match. "Check" opens the Full Disk Access window as a modal on top of the result window.
 */
#include "app/bootable/CloneSystemEndWindowController.h"

#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QLabel>

CloneSystemEndWindowController::CloneSystemEndWindowController()
    : ResultWindow({.successTitle = QStringLiteral("Clone completed"),
                    .successText = QStringLiteral("The running system has been cloned onto the destination "
                                                  "drive. You can start up your Mac from it."),
                    .failureTitle = QStringLiteral("Clone failed")},
                   // The message takes three lines (the erase failure's does) above the reason and the hint.
                   {.contentSize = {420, 240},
                    .titleFrame = {30, 186, 360, 26},
                    .messageFrame = {30, 120, 360, 60},
                    .failCancelFrame = {70, 20, 120, 36}}) {}

void CloneSystemEndWindowController::addViews() {
    // The hint sits between the message, which ends at y 120, and the buttons, which reach y 56.
    accessHint_ = kit::addLabel(
        failView(), {30, 68, 360, 36}, dialogs::dialogText(12),
        QStringLiteral("Tavrun needs Full Disk Access to copy the whole system. Check that it has it."));
    checkFullButton_ = kit::addImageButton(failView(), {230, 20, 120, 36}, QStringLiteral("btn_pri"),
                                           QStringLiteral("Check"));
    // The window from toCheckFullDiskAccess stays in fullDiskAccessWC_ until the next press
    // replaces it.
    connect(checkFullButton_, &QAbstractButton::clicked, this, [this] { toCheckFullDiskAccess(); });
    // Return checks the access where the hint shows; a hidden button is passed over.
    kit::DialogKeys::install(window(), {succCancelButton(), checkFullButton_, failCancelButton()},
                             {succCancelButton(), failCancelButton()});
}

void CloneSystemEndWindowController::showAccessHint(bool shown) {
    // The result is unused; the call runs only for its effect, before the members filled in by
    // addViews are used.
    window();
    accessHint_->setVisible(shown);
    checkFullButton_->setVisible(shown);
    // Both buttons are 120 wide in a 420-wide window. As a pair they sit at 70..190 and 230..350,
    // with 70 on each side; alone, 150 centres "Cancel", since (420 - 120) / 2 = 150.
    kit::setCocoaFrame(failCancelButton(), {shown ? 70.0 : 150.0, 20, 120, 36});
}

void CloneSystemEndWindowController::toCheckFullDiskAccess() {
    // The previous window is destroyed before the new one is built, so at most one exists.
    fullDiskAccessWC_.reset();
    fullDiskAccessWC_ = std::make_unique<FullDiskAccessViewController>();
    kit::centerWindow(fullDiskAccessWC_->window());
    // This blocks in a modal loop until that window's closeWindow stops it.
    kit::ModalRun::runModalForWindow(fullDiskAccessWC_->window());
}
