/*
 * Builds the format confirmation and runs its small type menu. setName fills the title, the
 * warning, the name field and the type, and locks the type row for an APFS volume; the field
 * becomes editable only on a later main-queue turn. On Continue the delegate gets the volume's own
 * name if the field still shows it unchanged, or else the typed text, together with the type
 * label's text. Each opening creates the menu controller and its attached window together.
 * releaseMenu drops both together: on a later main-queue turn once the pointer leaves, a type is
 * chosen or the wait runs out, and directly when the view is destroyed.
 */
#include "app/disk-tool/MakeSureFormatViewController.h"

#include "app/dialogs/DialogParts.h"
#include "app/disk-tool/FormatTypeViewController.h"
#include "app/disk-tool/MakeSureFormatVCDelegate.h"
#include "platform/Dispatch.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/NamedImage.h"
#include "ui-kit/Palette.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ChildWindows.h"
#include "ui-kit/windows/RPAAttachedWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The layout, in the view's Cocoa coordinates. The type row lies just above where the menu opens.
constexpr QRectF kNameLabelFrame{30, 200, 400, 28};
constexpr QRectF kNodeFrame{30, 156, 400, 40};
constexpr QRectF kNameCaptionFrame{30, 122, 120, 24};
constexpr QRectF kNameFieldFrame{160, 122, 270, 24};
constexpr QRectF kTypeCaptionFrame{30, 86, 120, 24};
constexpr QRectF kTypeLabelFrame{165, 86, 130, 24};
constexpr QRectF kOpenImageFrame{300, 92, 12, 12};
// The clear button spans the type label and the open icon, so a click anywhere on the type row
// opens the menu.
constexpr QRectF kTypeButtonFrame{160, 86, 160, 24};
// Erasing cannot be undone: Cancel is the default, drawn so and placed where the default goes.
constexpr QRectF kOkFrame{180, 22, 120, 36};
constexpr QRectF kNoFrame{310, 22, 120, 36};

}  // namespace

MakeSureFormatViewController::MakeSureFormatViewController(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    nameLabel_ = kit::addLabel(this, kNameLabelFrame, {.pixelSize = 16, .bold = true});
    nodeLabel_ = kit::addLabel(this, kNodeFrame, {.pixelSize = 12, .color = kit::darkText(0.8f)});
    nodeLabel_->setWordWrap(true);
    kit::addLabel(this, kNameCaptionFrame, {.pixelSize = 13})->setText(QStringLiteral("Name:"));
    kit::addLabel(this, kTypeCaptionFrame, {.pixelSize = 13})->setText(QStringLiteral("Format:"));
    nameTextFiled_ = new QLineEdit(this);
    nameTextFiled_->setFont(kit::systemFont(13));
    kit::setCocoaFrame(nameTextFiled_, kNameFieldFrame);
    typeLabel_ = kit::addLabel(this, kTypeLabelFrame, {.pixelSize = 13});
    openImageV_ = new QLabel(this);
    openImageV_->setPixmap(kit::NamedImage::imageNamed(QStringLiteral("ic_open")).pixmap());
    kit::setCocoaFrame(openImageV_, kOpenImageFrame);
    typeSelectBut_ = new QPushButton(this);  // a clear button over the type
    typeSelectBut_->setFlat(true);
    typeSelectBut_->setCursor(Qt::PointingHandCursor);
    typeSelectBut_->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; }"));
    kit::setCocoaFrame(typeSelectBut_, kTypeButtonFrame);
    noButton_ = kit::addImageButton(this, kNoFrame, QStringLiteral("btn_pri"), QStringLiteral("Cancel"));
    // Continue uses the secondary image and Cancel the primary one, to match Cancel being the
    // default.
    okButton_ = kit::addImageButton(this, kOkFrame, QStringLiteral("btn_sec"), QStringLiteral("Continue"));
    awakeFromNib();
}

MakeSureFormatViewController::~MakeSureFormatViewController() {
    // Released here so the attached window and the menu controller do not outlive this view or
    // keep it as their delegate.
    releaseMenu();
}

void MakeSureFormatViewController::awakeFromNib() {
    connect(okButton_, &QAbstractButton::clicked, this, &MakeSureFormatViewController::okButtonAction);
    connect(noButton_, &QAbstractButton::clicked, this, &MakeSureFormatViewController::noButtonAction);
    connect(typeSelectBut_, &QAbstractButton::clicked, this, &MakeSureFormatViewController::openMenuAction);
    // Cancel is both the default and the escape button, so neither Return nor Escape can start an
    // erase.
    kit::DialogKeys::install(this, {noButton_}, {noButton_});
}

void MakeSureFormatViewController::setName(const QString& name, const QString& type) {
    dialogs::showWithName(nameLabel_, QStringLiteral("Format '%1'?"), name);
    dialogs::showWithName(
        nodeLabel_,
        QStringLiteral("All data on '%1' will be deleted after format, do you want to format it?"), name);
    // The field is read-only while its text is set; chengTextStart lifts this later.
    nameTextFiled_->setReadOnly(true);
    // The field shows the name as a label would; left as shown, it stands for the name itself.
    name_ = name;
    nameTextFiled_->setText(kit::visibleText(name));
    typeLabel_->setText(type);
    kit::setTextColor(typeLabel_, kit::darkText());
    openImageV_->show();
    // The match ignores case, so "APFS" and "apfs" both lock the row: the text is greyed to 60%
    // black, the open icon is hidden and the type button is disabled.
    if (type.toLower().contains(QStringLiteral("apfs"))) {
        kit::setTextColor(typeLabel_, QColor::fromRgbF(0, 0, 0, 0.6f));
        openImageV_->hide();
        typeSelectBut_->setEnabled(false);
    }
    chengTextStart();
}

void MakeSureFormatViewController::chengTextStart() {
    // Editable again once the dialog's run serves the main queue, so the field does not grab the text as
    // the window comes up.
    platform::mainAsync([self = QPointer<MakeSureFormatViewController>(this)] {
        if (self) {
            self->nameTextFiled_->setReadOnly(false);
        }
    });
}

void MakeSureFormatViewController::okButtonAction() {
    if (delegate_) {
        const QString typed = nameTextFiled_->text();
        // If the field still holds exactly the visible form that setName put there, the volume's
        // own name is sent rather than its shown form, so nothing visibleText altered is lost. Any
        // edit sends the typed text as it is.
        delegate_->makeSureToFormatSelectVolumeWithName(typed == kit::visibleText(name_) ? name_ : typed,
                                                        typeLabel_->text());
    }
    // The window closes whether or not a delegate is set.
    closeWindow();
}

void MakeSureFormatViewController::noButtonAction() {
    closeWindow();
}

void MakeSureFormatViewController::closeWindow() {
    if (superDelegate_) {
        superDelegate_->close();
    }
}

void MakeSureFormatViewController::openMenuAction() {
    // While the menu counts as open, further clicks on the type row do nothing.
    if (isPopSortWin_) {
        return;
    }
    isPopSortWin_ = true;
    // Drops any menu left over from an earlier opening before building the new one.
    releaseMenu();
    formatTypeVC_ = std::make_unique<FormatTypeViewController>();
    formatTypeVC_->setDelegate(this);
    sortAttachedWindow_ = RPAAttachedWindow::initWithView(formatTypeVC_.get(), kMenuPoint, superDelegate_,
                                                          AttachedWindowSideAbove, 0, 0.8f);
    if (superDelegate_) {
        // Without a hosting window the menu is shown but not attached as a child window.
        kit::ChildWindows::addChildWindow(superDelegate_, sortAttachedWindow_.get());
    }
    sortAttachedWindow_->show();
    // Each opening gets its own number, and the wait closes the menu only if it still matches. For
    // example, open (1), close, then reopen (2): the first wait fires, sees 2, and does nothing.
    const int opening = ++menuOpenings_;
    platform::mainAfter(kMenuWait, [self = QPointer<MakeSureFormatViewController>(this), opening] {
        if (self && self->menuOpenings_ == opening) {
            self->closeMattachedWindow();
        }
    });
}

void MakeSureFormatViewController::closeMattachedWindow() {
    // Later on the main queue: the menu may be what is calling (a click on one of its rows, the pointer
    // leaving it), and it must not go while it does.
    platform::mainAsync([self = QPointer<MakeSureFormatViewController>(this)] {
        // Returns if the view is gone, or if the flag was cleared, either by an earlier close or
        // by the pointer entering the menu.
        if (!self || !self->isPopSortWin_) {
            return;
        }
        // The flag is cleared before release, so a second queued close returns early.
        self->isPopSortWin_ = false;
        self->releaseMenu();
    });
}

void MakeSureFormatViewController::releaseMenu() {
    if (sortAttachedWindow_) {
        if (superDelegate_) {
            // The window is detached from its host before it is hidden; it is reset before the
            // controller because it shows that controller's view.
            kit::ChildWindows::removeChildWindow(superDelegate_, sortAttachedWindow_.get());
        }
        sortAttachedWindow_->hide();
    }
    if (formatTypeVC_) {
        // The delegate is cleared so the menu controller cannot call back into this view while it
        // is being torn down.
        formatTypeVC_->setDelegate(nullptr);
    }
    sortAttachedWindow_.reset();
    formatTypeVC_.reset();
}

void MakeSureFormatViewController::mouseEixtView(bool exited) {
    // The flag doubles as permission to close. Entering (false) makes the pending wait's close
    // return early, so the menu stays open; leaving (true) lets closeMattachedWindow go ahead.
    isPopSortWin_ = exited;
    if (exited) {
        closeMattachedWindow();
    }
}

void MakeSureFormatViewController::selectFormatbyType(int index) {
    const QString type = FormatTypeViewController::typeText(index);
    // An empty type text leaves the current type in place. Either way, the menu then closes as if
    // the pointer had left it.
    if (!type.isEmpty()) {
        typeLabel_->setText(type);
    }
    mouseEixtView(true);
}
