/*
 * Builds the About window on first demand. The first call to window() creates a TCImageWindow
 * sized for the content plus a custom title bar and lays out the labels, a version badge, two
 * separator lines and a link button in Cocoa coordinates. It then wires the close button, the
 * Escape key, the title bar and the link. loadWindow must run before windowDidLoad, because the
 * second step reads linkButton_ and the window's standard buttons, which only the first creates.
 * Closing the window also ends the modal run on it.
 */
#include "app/shell/TCPreferenceWindowController.h"

#include "app/dialogs/DialogParts.h"
#include "app/shell/PopupTitleBar.h"
#include "platform/Workspace.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/backgrounds/AboutVersionBgView.h"
#include "ui-kit/backgrounds/PopWBgView.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/KVHandButton.h"
#include "ui-kit/getColor.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/StandardWindowButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>

namespace {

// The layout, in the content view's Cocoa coordinates.
constexpr QRectF kNameFrame{0, 222, 650, 40};
constexpr QRectF kVersionFrame{255, 188, 140, 24};
constexpr QRectF kIntroductionFrame{70, 104, 510, 66};
constexpr QRectF kEmailLineFrame{70, 92, 510, 1};
constexpr QRectF kLinkFrame{215, 56, 220, 26};
constexpr QRectF kWebLineFrame{70, 44, 510, 1};
constexpr QRectF kCopyrightFrame{0, 14, 650, 20};

// A separator is a bare widget whose auto-filled background paints the palette's Window colour, a
// light blue-grey, across its frame.
void addLine(QWidget* parent, const QRectF& frame) {
    auto* line = new QWidget(parent);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, getColor(226, 232, 245, 1));
    line->setPalette(palette);
    line->setAutoFillBackground(true);
    kit::setCocoaFrame(line, frame);
}

}  // namespace

TCPreferenceWindowController::TCPreferenceWindowController() = default;

TCPreferenceWindowController::~TCPreferenceWindowController() = default;

TCImageWindow* TCPreferenceWindowController::window() {
    // Only the first call builds the window; later calls return the same one, so the set-up never
    // runs twice for a controller.
    if (!aWindow) {
        loadWindow();
        windowDidLoad();
    }
    return aWindow.get();
}

void TCPreferenceWindowController::loadWindow() {
    // With the 650 x 300 content and the 22-point title bar, the window asks for 650 x (322 −
    // _minimumTitlebarHeight()).
    aWindow = std::make_unique<TCImageWindow>(  // clear, and movable by its background
        QSizeF(kContentSize.width(),
               kContentSize.height() + kTitleBarHeight - TCImageWindow::_minimumTitlebarHeight()));
    aWindow->setTitle(QStringLiteral("About Tavrun"));
    aWindow->setTitleBarHeight(kTitleBarHeight);
    QWidget* content = aWindow->contentView();
    // Created first, so the labels and buttons added later stack above this background.
    kit::setCocoaFrame(new PopWBgView(content), QRectF(QPointF(0, 0), kContentSize));

    name_ = kit::addLabel(content, kNameFrame,
                          {.pixelSize = 28, .bold = true, .alignment = Qt::AlignCenter, .wordWrap = true},
                          QStringLiteral("Tavrun"));
    // The badge shares the version label's frame and is created just before it, so the label's
    // text draws on top of the badge.
    kit::setCocoaFrame(new AboutVersionBgView(content), kVersionFrame);
    verson_ =
        kit::addLabel(content, kVersionFrame,
                      {.pixelSize = 12, .color = kit::blue(), .alignment = Qt::AlignCenter, .wordWrap = true},
                      QStringLiteral("Version 1.0.0"));
    Introduction_ = kit::addLabel(
        content, kIntroductionFrame, {.pixelSize = 13, .alignment = Qt::AlignCenter, .wordWrap = true},
        QStringLiteral("Tavrun copies disks and chosen files, clones the running system "
                       "onto an external drive, makes disk images and ZIP archives, and "
                       "mounts, formats, checks and repairs volumes."));
    addLine(content, kEmailLineFrame);
    linkButton_ = new KVHandButton(content);
    linkButton_->setText(QStringLiteral("www.tavrun.example"));
    linkButton_->setFlat(true);
    kit::setCocoaFrame(linkButton_, kLinkFrame);
    addLine(content, kWebLineFrame);
    copyright_ = kit::addLabel(
        content, kCopyrightFrame,
        {.pixelSize = 11, .color = kit::greyText(), .alignment = Qt::AlignCenter, .wordWrap = true},
        QStringLiteral("Copyright © Belmora. All rights reserved."));
    dialogs::addEdge(aWindow.get());
}

void TCPreferenceWindowController::windowDidLoad() {
    // The cast can fail for another kind of button; the close button then gets no action, but
    // Escape is still bound to it below.
    if (auto* close = qobject_cast<kit::StandardWindowButton*>(aWindow->standardWindowButton(0))) {
        close->setAction([this] { closeWindow(); });
    }
    kit::DialogKeys::install(aWindow.get(), {}, {aWindow->standardWindowButton(0)});  // Escape closes
    titleBarView = aWindow->titleBarView();
    titleLabel_ = shell::dressPopupTitleBar(aWindow.get(), kTitleBarHeight, kContentSize.width());
    // The link's font and colour are set before its click is connected to linkButtonAction.
    setAboutLink();
    connect(linkButton_, &QAbstractButton::clicked, this, &TCPreferenceWindowController::linkButtonAction);
}

void TCPreferenceWindowController::setAboutLink() {
    // If this family is not installed, Qt substitutes another one; the pixel size and the
    // underline still apply.
    QFont font(QStringLiteral("Helvetica Light"));
    font.setPixelSize(14);
    font.setUnderline(true);
    linkButton_->setFont(font);
    QPalette palette = linkButton_->palette();
    palette.setColor(QPalette::ButtonText, kit::blue());
    linkButton_->setPalette(palette);
}

void TCPreferenceWindowController::linkButtonAction() {
    // Hands the product address to the platform to open; the modal window is neither closed nor
    // stopped.
    platform::Workspace::openURL(kProductURL);
}

void TCPreferenceWindowController::closeWindow() {
    // The window is closed first and then the modal run on it is stopped; aWindow still owns it,
    // so the pointer passed to stopModal stays valid.
    aWindow->close();
    kit::ModalRun::stopModal(aWindow.get());
}
