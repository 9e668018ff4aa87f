/*
 * Shows a small modal dialog that tells the user to switch on Full Disk Access and offers "Open
 * Settings". window() builds the dialog once, on first call: loadWindow creates the window, the
 * two labels and the button, then awakeFromNib wires the close button and the keys. Pressing the
 * button opens the privacy settings page where the system supports it and then closes the dialog.
 * closeWindow also stops the modal loop that the caller started on this window.
 */
#include "app/bootable/FullDiskAccessViewController.h"

#include "app/dialogs/DialogParts.h"
#include "platform/LogCategories.h"
#include "platform/Workspace.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>
#include <QUrl>

namespace {

// The layout, in the content view's Cocoa coordinates.
constexpr QSizeF kContentSize{420, 200};
constexpr QRectF kTitleFrame{30, 146, 360, 26};
constexpr QRectF kMessageFrame{30, 72, 360, 70};
// (420 - 120) / 2 = 150 centres the single button.
constexpr QRectF kOpenFrame{150, 20, 120, 36};  // the button images are 120 wide

}  // namespace

FullDiskAccessViewController::FullDiskAccessViewController() = default;

FullDiskAccessViewController::~FullDiskAccessViewController() = default;

TCImageWindow* FullDiskAccessViewController::window() {
    // Later calls reuse the same window, so the labels and the connection are made only once.
    if (!window_) {
        loadWindow();
        awakeFromNib();
    }
    return window_.get();
}

void FullDiskAccessViewController::loadWindow() {
    window_ = dialogs::makeDialogWindow(kContentSize);
    QWidget* content = window_->contentView();
    kit::addLabel(content, kTitleFrame, dialogs::dialogText(16, true))
        ->setText(QStringLiteral("Full Disk Access"));
    kit::addLabel(content, kMessageFrame, dialogs::dialogText(13))
        ->setText(
            QStringLiteral("In the system's privacy settings, open Full Disk Access and switch Tavrun on, "
                           "then clone again."));
    openButton_ =
        kit::addImageButton(content, kOpenFrame, QStringLiteral("btn_pri"), QStringLiteral("Open Settings"));
    // A second connection would run openSetView twice per click; loadWindow runs only from the
    // first window() call.
    connect(openButton_, &QAbstractButton::clicked, this, &FullDiskAccessViewController::openSetView);
}

void FullDiskAccessViewController::awakeFromNib() {
    // The close button takes the same path as the button, so the modal loop is stopped either way.
    dialogs::onCloseButton(window_.get(), [this] { closeWindow(); });
    kit::DialogKeys::install(window_.get(), {openButton_}, {window_->standardWindowButton(0)});
}

void FullDiskAccessViewController::openSetView() {
    // Older systems have no Full Disk Access list to open.
    if (KVPublicUtilities::getSystemVersion() >= 1014 &&
        !platform::Workspace::openURL(QUrl(kFullDiskAccessURL))) {
        // A failed open is only logged; the dialog closes regardless, so the user is never left in
        // it.
        qCWarning(lcApp) << "could not open the Full Disk Access settings";
    }
    closeWindow();
}

void FullDiskAccessViewController::closeWindow() {
    // Closing alone would leave the caller's runModalForWindow waiting; stopModal ends that loop.
    window_->close();
    kit::ModalRun::stopModal(window_.get());
}
