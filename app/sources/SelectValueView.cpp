/*
 * Builds the panel's children, makes itself the delegate of the background view and the drop area,
 * and relays each user action to the screen's delegate, tagged with `diskFrom_` so that the screen
 * can tell its panels apart. A press on the background arrives as `mouseDownAction`, and a drop
 * arrives as `viewDragAction`, whose paths become file nodes through `eumeArr` before they leave
 * the panel. The background image is chosen from three inputs: hover, the error flag and
 * `isHaveD_`.
 */
#include "app/sources/SelectValueView.h"

#include "app/sources/NameLabel.h"
#include "app/sources/SelectValueViewDelegate.h"
#include "platform/FileSystem.h"
#include "services/files/EumeRoot.h"
#include "services/files/NodeTreeOperator.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/SizeView.h"
#include "ui-kit/controls/TCImageButton.h"

#include <QLabel>

namespace {

// The panel's layout, in its Cocoa coordinates.
constexpr QRectF kIconFrame{136, 110, 48, 48};
constexpr QRectF kMarkerFrame{178, 112, 12, 12};
constexpr QRectF kNameFrame{20, 72, 280, 22};
constexpr QRectF kSizeFrame{20, 48, 280, 18};
constexpr QRectF kCloseFrame{292, 172, 16, 16};
constexpr QRectF kCapacityFrame{40, 24, 240, 10};

}  // namespace

SelectValueView::SelectValueView(QWidget* parent) : QWidget(parent) {
    resize(kViewSize.toSize());
    // Children are created bottom to top, because Qt stacks each new sibling above the earlier
    // ones. This puts the drop area above the background image and below the labels and icons.
    view_ = new SelectBgView(this);
    view_->setGeometry(rect());
    bgImageView_ = new kit::ImageControl(view_, kit::ImageControl::Role::View);
    bgImageView_->setGeometry(rect());
    bgImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The drop area lies under the labels and the icon, which let the pointer through to it.
    dragVie_ = new DragView(view_);
    dragVie_->setGeometry(rect());
    proSizeView_ = new SizeView(view_);
    kit::setCocoaFrame(proSizeView_, kCapacityFrame);
    // Starts hidden; nothing in this file shows it.
    proSizeView_->hide();
    nameLabel_ =
        new sources::NameLabel(view_, {.pixelSize = 15, .alignment = Qt::AlignCenter, .clickThrough = true});
    kit::setCocoaFrame(nameLabel_, kNameFrame);
    sizeLabel_ = kit::addLabel(
        view_, kSizeFrame,
        {.pixelSize = 12, .color = kit::darkText(0.6f), .alignment = Qt::AlignCenter, .clickThrough = true});
    selectDiskBut_ = new kit::ImageControl(view_);
    selectDiskBut_->setAttribute(Qt::WA_TransparentForMouseEvents);  // a click on it is a click on the panel
    kit::setCocoaFrame(selectDiskBut_, kIconFrame);
    imageView_ = new kit::ImageControl(view_, kit::ImageControl::Role::View);
    // Like the icon, the marker lets the pointer through to the drop area and the background.
    imageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    imageView_->setImageName(QStringLiteral("ic_open"));
    kit::setCocoaFrame(imageView_, kMarkerFrame);
    closeDisk_ = new TCImageButton(view_);
    kit::setCocoaFrame(closeDisk_, kCloseFrame);
    // Runs last because it uses `view_`, `dragVie_` and `closeDisk_`, which must already exist.
    awakeFromNib();
}

SelectValueView::~SelectValueView() {
    // The children outlive this body, since ~QWidget deletes them afterwards. Clearing their
    // delegate pointers stops them from calling back into a half-destroyed panel.
    view_->setDelegate(nullptr);
    // A screen may have deleted the drop area; the QPointer is then null.
    if (dragVie_) {
        dragVie_->setDelegate(nullptr);
    }
}

void SelectValueView::awakeFromNib() {
    // These flags must be set before the hover call below, which changes the image only while the
    // panel is selectable and empty. That call gives the starting "source" background.
    isCanSelect_ = true;
    isHaveD_ = false;
    mouseInSelectBgView(false);
    view_->setDelegate(this);
    dragVie_->setDelegate(this);
    closeDisk_->setButtonEnabled(true);
    closeDisk_->setImageFromFileNormalName(QStringLiteral("ic_close"), QStringLiteral("ic_close_press"),
                                           QStringLiteral("ic_close_hover"), QStringLiteral("ic_close"));
    // Each lambda passes its own widget as the sender; `closeDiskValue` ignores it.
    connect(closeDisk_, &QAbstractButton::clicked, this, [this] { closeDiskValue(closeDisk_); });
    connect(selectDiskBut_, &QAbstractButton::clicked, this, [this] { selectDiskButton(selectDiskBut_); });
}

void SelectValueView::selectDiskButton(QObject* sender) {
    if (isCanSelect_ && delegate_) {
        delegate_->selectDiskButton(diskFrom_, qobject_cast<QWidget*>(sender));
    }
}

void SelectValueView::openMenuButtonAction(QObject* sender) {
    selectDiskButton(sender);
}

void SelectValueView::mouseDownAction() {
    if (isCanSelect_ && delegate_) {
        // The press came from the background, so the icon is handed over as the widget the picker
        // is anchored to.
        delegate_->selectDiskButton(diskFrom_, selectDiskBut_);
    }
}

void SelectValueView::closeDiskValue(QObject* /*sender*/) {
    if (isCanSelect_ && delegate_) {
        delegate_->closeDiskValue(diskFrom_);
    }
}

void SelectValueView::viewDragAction(const QStringList& paths) {
    if (isCanSelect_ && delegate_) {
        delegate_->viewDragAction(std::make_shared<FileNodeList>(eumeArr(paths)));
    }
}

void SelectValueView::selectFileButtonAction(QObject* sender) {
    if (delegate_) {
        delegate_->selectFileButtonAction(sender);
    }
}

void SelectValueView::mouseInSelectBgView(bool inside) {
    // Once a value is shown, hovering leaves the "source_sel" image alone.
    if (isCanSelect_ && !isHaveD_) {
        bgImageView_->setImageName(inside ? QStringLiteral("source_hover") : QStringLiteral("source"));
    }
}

void SelectValueView::changeBgImageViewWithError(bool error) {
    if (!isCanSelect_) {
        return;
    }
    if (error) {
        bgImageView_->setImageName(QStringLiteral("source_sel_error"));
    } else {
        // Clearing the error returns to the image for the current state, selected or empty.
        bgImageView_->setImageName(isHaveD_ ? QStringLiteral("source_sel") : QStringLiteral("source"));
    }
}

FileNodeList SelectValueView::eumeArr(const QStringList& paths) {
    FileNodeList roots;
    for (const QString& path : paths) {
        auto node = std::make_unique<FileNode>(path, QString(), false, nullptr);
        // The last path component, also for a path that ends in "/"; "/" itself is named "/".
        node->setName(node->displayName());
        // Such names yield no root, so dropping only them gives the delegate an empty list.
        if (EumeRoot::isSkipName(node->name())) {
            continue;
        }
        node->setIsDirectory(platform::FileSystem::isDirectory(path));
        // For example, dropping a folder and "a.txt" gives a folder root of size 0 and a file root
        // with the file's size.
        node->setSize(node->isDirectory() ? 0 : getOneFileSizeWithPath(path));
        roots.push_back(std::move(node));
    }
    return roots;
}

quint64 SelectValueView::getOneFileSizeWithPath(const QString& path) {
    return NodeTreeOperator::getOneFileSizeWithPath(path);
}
