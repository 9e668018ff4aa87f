/*
 * Builds one disk tile's child widgets over aView_ and registers itself as that view's delegate.
 * The owner sets volumeObj and isOnlyShowEx and then calls refreshaView, which fills the labels
 * and rebuilds the usage bar for one of two layouts. The view's pointer callbacks swap the icon
 * between its plain and "_sel" images and emit hovered. A click forwards the tile's volume record
 * to diskListVCDelegate_ when one is set.
 */
#include "app/sources/DiskListViewController.h"

#include "app/sources/DiskListVCDelegate.h"
#include "app/sources/NameLabel.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/controls/DiskSizeProgress.h"
#include "ui-kit/controls/ImageControl.h"

#include <QLabel>
#include <QTextDocument>

namespace {

// The tile's layout, in its Cocoa coordinates.
constexpr QRectF kIconFrame{20, 8, 48, 48};
constexpr QRectF kNameFrame{76, 32, 240, 20};
constexpr QSizeF kCompactNameSize{180, 14};
constexpr QRectF kSizeFrame{76, 4, 150, 15};
constexpr QRectF kInfoFrame{226, 4, 90, 15};

}  // namespace

DiskListViewController::DiskListViewController(QWidget* parent) : QWidget(parent) {
    resize(kTileSize.toSize());
    aView_ = new DiskListView(this);
    aView_->setGeometry(rect());
    diskIconImageView_ = new kit::ImageControl(aView_, kit::ImageControl::Role::View);
    // The icon lets mouse events pass, so the hover and click tracking of aView_ also works over
    // it.
    diskIconImageView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setCocoaFrame(diskIconImageView_, kIconFrame);
    nameLabel_ = new sources::NameLabel(aView_, {.pixelSize = 14, .clickThrough = true});
    kit::setCocoaFrame(nameLabel_, kNameFrame);
    sizeLabel_ = kit::addLabel(aView_, kSizeFrame,
                               {.pixelSize = 11, .color = kit::darkText(0.6f), .clickThrough = true});
    diskInfoLabel_ = kit::addLabel(aView_, kInfoFrame,
                                   {.pixelSize = 11, .color = kit::darkText(0.6f), .clickThrough = true});
    // Right alignment makes the file-system text end at x = 226 + 90 = 316, the same edge as the
    // bar (76 + 240).
    diskInfoLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    awakeFromNib();
}

DiskListViewController::~DiskListViewController() {
    // Clears the delegate before the QWidget base destroys aView_, so the view cannot call back
    // into a half-destroyed tile.
    aView_->setDiskViewDelegate(nullptr);
}

void DiskListViewController::awakeFromNib() {
    aView_->setDiskViewDelegate(this);
}

QString DiskListViewController::iconName(const VolumeObj& volume, bool selected) {
    QString name = QStringLiteral("ic_disk");
    // Ejectable is tested first, so an ejectable volume mounted at "/" still gets "ic_usb".
    if (volume.bCanEject) {
        name = QStringLiteral("ic_usb");
    } else if (volume.volumeMountPoint == u"/") {
        name = QStringLiteral("ic_os");
    }
    return selected ? name + QStringLiteral("_sel") : name;
}

float DiskListViewController::usageValue(qint64 totalBytes, qint64 freeBytes) {
    if (totalBytes <= 0) {
        return 0;  // nothing to divide by: the share in use is unknown
    }
    // Integer division truncates the free share: 1,000 total and 333 free give 33, so 67 in use.
    // 1,200 free of 1,000 gives 120, which is capped to 100.
    const qint64 freePercent = freeBytes * 100 / totalBytes;
    return freePercent <= 100 ? static_cast<float>(100 - freePercent) : 100.0F;
}

void DiskListViewController::refreshaView() {
    diskIconImageView_->setImageName(iconName(volumeObj_, false));
    nameLabel_->setText(volumeObj_.volumeName);
    nameLabel_->setToolTip(
        Qt::convertFromPlainText(kit::visibleText(volumeObj_.volumeName), Qt::WhiteSpaceNoWrap));
    if (isOnlyShowEx_) {
        nameLabel_->setFont(kit::systemFont(12));
        // The compact layout uses a 12-pixel font in a 180 x 14 box at the normal name frame's
        // origin.
        kit::setCocoaFrame(nameLabel_, QRectF(kNameFrame.topLeft(), kCompactNameSize));
        sizeLabel_->setText(volumeObj_.volumeTotalSize);
    } else {
        // In the full layout the size line reads used/total: the used bytes are formatted here and
        // paired with the already formatted total text.
        const qint64 used = volumeObj_.volumeTotalSizeNum - volumeObj_.volumeFreeSizeNum;
        sizeLabel_->setText(QStringLiteral("%1/%2").arg(KVPublicUtilities::longlongDiskSize(used),
                                                        volumeObj_.volumeTotalSize));
    }
    diskInfoLabel_->setText(volumeObj_.volumeType);
    creatDiskSizeProgress();
}

void DiskListViewController::creatDiskSizeProgress() {
    delete sizeProgress_;  // a second refresh replaces the bar instead of stacking another
    sizeProgress_ = new DiskSizeProgress(aView_);
    sizeProgress_->setAttribute(Qt::WA_TransparentForMouseEvents);
    kit::setCocoaFrame(sizeProgress_, kBarFrame);
    sizeProgress_->changeProgressValue(
        usageValue(volumeObj_.volumeTotalSizeNum, volumeObj_.volumeFreeSizeNum));
    if (isOnlyShowEx_) {
        // The compact layout overrides the computed usage with the fixed kCompactBarValue.
        sizeProgress_->changeProgressValue(kCompactBarValue);
    }
    sizeProgress_->show();
}

void DiskListViewController::mouseInView() {
    diskIconImageView_->setImageName(iconName(volumeObj_, true));
    emit hovered(true);
}

void DiskListViewController::mouseOutView() {
    diskIconImageView_->setImageName(iconName(volumeObj_, false));
    emit hovered(false);
}

void DiskListViewController::doSelectDisk() {
    // With no delegate set, a click is ignored.
    if (diskListVCDelegate_) {
        diskListVCDelegate_->doSelectDiskWithVolume(volumeObj_);
    }
}
