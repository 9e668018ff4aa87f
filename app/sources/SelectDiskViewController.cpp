#include "app/sources/SelectDiskViewController.h"

#include "app/sources/DiskListViewController.h"
#include "app/sources/SelectDiskVCDelegate.h"
#include "platform/DiskArbitration.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/TestSettings.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/VolumeOnDisk.h"
#include "services/utilities/KVPublicUtilities.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/tables/TROverlayScrollView.h"

#include <QCoreApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr qreal kTileHeight = 64;
constexpr qreal kMinimumHeight = 400;
constexpr qreal kHeadingRise = 4;
constexpr qreal kInternalTilesBelowHeading = 27;
constexpr qreal kExternalTilesBelowHeading = 20;
constexpr qreal kCompactTilesBelowHeading = 18;
constexpr QSizeF kHeadingSize{200, 20};
constexpr QSizeF kSpinnerSize{120, 6};

std::chrono::milliseconds lateAfter = SelectDiskViewController::kLateAfter;

QString text(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toString();
}

qint64 bytes(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toLongLong();
}

bool flag(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toBool();
}

// An APFS volume's own free space is its container's.
qint64 freeBytes(const QVariantMap& info) {
    return text(info, "FilesystemName").toUpper() == u"APFS" ? bytes(info, "APFSContainerFree")
                                                             : bytes(info, "FreeSpace");
}

void setSizes(VolumeObj& volume, const QVariantMap& info) {
    volume.volumeTotalSizeNum = bytes(info, "TotalSize");
    volume.volumeFreeSizeNum = freeBytes(info);
    volume.volumeTotalSize = KVPublicUtilities::longlongConvertVolSpace(volume.volumeTotalSizeNum);
    volume.volumeFreeSize = KVPublicUtilities::longlongConvertVolSpace(volume.volumeFreeSizeNum);
}

// The rules of the external-disk filter, in their order; the first that holds drops the disk.
bool droppedByFilter(const QVariantMap& info) {
    const QString bus = text(info, "BusProtocol");
    if ((bus == u"PCI-Express" && !flag(info, "Ejectable")) || bus == u"Apple Fabric") {
        return true;
    }
    return flag(info, "RAIDMaster") || flag(info, "CoreStorageEncrypted") ||
           text(info, "Content") == u"Apple_HFSX" || text(info, "VirtualOrPhysical") == u"Virtual";
}

}  // namespace

SelectDiskViewController::SelectDiskViewController(QWidget* parent)
    : QWidget(parent), owner_(std::make_shared<Owner>(this)) {
    resize(kViewSize.toSize());
    DiskListScrollView_ = new QWidget(this);
    DiskListScrollView_->setGeometry(rect());
    listScrollView_ = new QScrollArea(DiskListScrollView_);
    listScrollView_->setGeometry(DiskListScrollView_->rect());
    listScrollView_->setFrameShape(QFrame::NoFrame);
    listScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    listScrollView_->setFocusPolicy(Qt::NoFocus);  // the arrow keys move between tiles, not the list
    listScrollView_->viewport()->setAutoFillBackground(false);
    TROverlayScrollView::installOn(listScrollView_);
    loadP_ = new QProgressBar(this);
    loadP_->setRange(0, 0);  // busy: it runs until the list is laid out
    loadP_->setTextVisible(false);
    kit::setCocoaFrame(loadP_, QRectF(QPointF((kViewSize.width() - kSpinnerSize.width()) / 2,
                                              (kViewSize.height() - kSpinnerSize.height()) / 2),
                                      kSpinnerSize));
    loadP_->hide();
    setFocusPolicy(Qt::StrongFocus);
}

void SelectDiskViewController::setLateAfterForTesting(std::chrono::milliseconds testLateAfter) {
    platform::restoreAfterTest([old = std::exchange(lateAfter, testLateAfter)] { lateAfter = old; });
}

SelectDiskViewController::~SelectDiskViewController() {
    owner_->store(nullptr);
    // The tiles go after this picker's own parts, and their pointer may leave them as they go.
    for (DiskListViewController* tile : tiles()) {
        disconnect(tile, nullptr, this, nullptr);
    }
}

void SelectDiskViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    setFocus();  // now, or when its window becomes the key window
    awakeFromNib();
}

void SelectDiskViewController::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Down:
            moveCurrent(1);
            break;
        case Qt::Key_Up:
            moveCurrent(-1);
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (current_) {
                current_->doSelectDisk();
            }
            break;
        default:
            QWidget::keyPressEvent(event);  // Esc goes on to the popover
            break;
    }
}

// The tile's own hover mark shows which tile is current: the keys move it as the pointer does, and the
// tile tells the picker through `hovered` either way (the tile left behind is told in `tileHovered`).
void SelectDiskViewController::moveCurrent(int step) {
    const QList<DiskListViewController*> shown = tiles();
    if (shown.isEmpty()) {
        return;
    }
    const qsizetype at = shown.indexOf(current_.data());
    DiskListViewController* next = shown[at < 0 ? (step > 0 ? 0 : shown.size() - 1)
                                                : std::clamp<qsizetype>(at + step, 0, shown.size() - 1)];
    const QPointF centre = QRectF(next->aView()->rect()).center();
    QEnterEvent enter(centre, centre, next->aView()->mapToGlobal(centre));
    QCoreApplication::sendEvent(next->aView(), &enter);
    // With the room of a heading, so that a run's heading shows above its first tile.
    listScrollView_->ensureWidgetVisible(next, 0, static_cast<int>(kInternalTilesBelowHeading));
}

// One tile at a time is current: a tile the pointer enters takes the mark from the one the keys chose.
void SelectDiskViewController::tileHovered(DiskListViewController* tile, bool inside) {
    if (!inside) {
        if (current_ == tile) {
            current_ = nullptr;
        }
        return;
    }
    if (current_ && current_ != tile) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(current_->aView(), &leave);
    }
    current_ = tile;
}

void SelectDiskViewController::awakeFromNib() {
    if (started_) {
        return;
    }
    started_ = true;
    isLoading_ = true;
    allVolumeArr_.clear();
    loadP_->show();
    // Every report waits until the picker has taken it; a picker that went takes nothing.
    const auto onMain = [owner = owner_](const std::function<void(SelectDiskViewController&)>& step) {
        platform::mainSync([&] {
            if (SelectDiskViewController* self = owner->load()) {
                step(*self);
            }
        });
    };
    const Lookups lookups{[onMain](qsizetype count) { onMain([count](auto& self) { self.listed(count); }); },
                          [onMain](qsizetype place, std::optional<VolumeObj> volume) {
                              onMain([&](auto& self) { self.answered(place, std::move(volume)); });
                          }};
    platform::globalAsync([lookups, externalDisks = isOnlyShowEx_] {
        if (externalDisks) {
            KVGetUSBThreadImp(lookups);
        } else {
            doGetAllVolume_(lookups);
        }
    });
}

void SelectDiskViewController::listed(qsizetype count) {
    pendingLookups_ = count;
    if (count == 0) {
        scheduleShowView();
        return;
    }
    platform::mainAfter(lateAfter, [picker = QPointer<SelectDiskViewController>(this)] {
        if (SelectDiskViewController* alive = picker.data()) {
            alive->lateFromNow_ = true;
            if (!alive->arrivals_.empty()) {
                alive->scheduleShowView();
            }
        }
    });
}

// Until drives are late, the answers wait for one another, so that the list shows in the order of the
// enumeration; from then on each volume that answers joins a moment later, once for all the answers of
// that moment. The last answer lays the list out too, even when it found nothing.
void SelectDiskViewController::answered(qsizetype place, std::optional<VolumeObj> volume) {
    --pendingLookups_;
    const bool found = volume.has_value();
    if (found) {
        arrivals_.emplace(place, std::move(*volume));
    }
    if ((found && lateFromNow_) || pendingLookups_ == 0) {
        scheduleShowView();
    }
}

void SelectDiskViewController::scheduleShowView() {
    if (std::exchange(showScheduled_, true)) {
        return;
    }
    platform::mainAfter(kShowDelay, [picker = QPointer<SelectDiskViewController>(this)] {
        if (SelectDiskViewController* alive = picker.data()) {
            alive->showScheduled_ = false;
            alive->showView();
        }
    });
}

void SelectDiskViewController::lookUpEach(const QStringList& names,
                                          std::optional<VolumeObj> (*lookUp)(const QString&),
                                          const Lookups& lookups) {
    lookups.listed(names.size());
    for (qsizetype place = 0; place < names.size(); ++place) {
        platform::globalAsync(
            [lookUp, lookups, place, name = names[place]] { lookups.answered(place, lookUp(name)); });
    }
}

void SelectDiskViewController::doGetAllVolume_(const Lookups& lookups) {
    QStringList names;
    QSet<QString> seen;
    const auto entries =
        platform::FileSystem::list(QStringLiteral("/Volumes")).value_or(std::vector<platform::DirEntry>{});
    for (const platform::DirEntry& entry : entries) {
        if (entry.name == u"(null)" || entry.name == u".DS_Store") {
            continue;
        }
        const auto bsdName =
            platform::DiskArbitration::bsdNameForVolumePath(QStringLiteral("/Volumes/") + entry.name);
        // A folder that is no mount point resolves to the volume holding it: that volume is listed once.
        if (!bsdName || bsdName->isEmpty() || *bsdName == u" " || seen.contains(*bsdName)) {
            continue;
        }
        seen.insert(*bsdName);
        names.append(*bsdName);
    }
    lookUpEach(names, getVolumeAllObjWithVolumeName, lookups);
}

std::optional<VolumeObj> SelectDiskViewController::getVolumeAllObjWithVolumeName(const QString& bsdName) {
    const auto info = getDisjInfo(bsdName);
    if (!info || !info->contains(QStringLiteral("VolumeName"))) {
        return std::nullopt;
    }
    VolumeObj volume;
    volume.volumeName = text(*info, "VolumeName");
    volume.bCanEject = flag(*info, "Ejectable");
    volume.volumeType = text(*info, "FilesystemName");
    volume.volumePath = text(*info, "MountPoint");
    volume.volumeMountPoint = volume.volumePath;
    setSizes(volume, *info);
    return volume;
}

void SelectDiskViewController::KVGetUSBThreadImp(const Lookups& lookups) {
    QStringList names;
    const auto list = execCommand(disk::DiskUtilCommands::list());
    // Erasing the disk that holds the running system would destroy it: that disk is never offered.
    const QStringList system =
        list ? jobs::wholeDisksOf(getDisjInfo(QStringLiteral("/")).value_or(QVariantMap())) : QStringList();
    for (const QVariant& wholeDisk :
         list ? list->value(QStringLiteral("WholeDisks")).toList() : QVariantList()) {
        const QString path = wholeDisk.toString();
        const QString name = path.mid(path.lastIndexOf(u'/') + 1);
        if (!system.contains(name)) {
            names.append(name);
        }
    }
    lookUpEach(names, KVAddDiskToUSBObj, lookups);
}

std::optional<VolumeObj> SelectDiskViewController::KVAddDiskToUSBObj(const QString& bsdName) {
    const auto info = KVGetDiskInfo(bsdName);
    if (!info || droppedByFilter(*info)) {
        return std::nullopt;
    }
    const QString registryName = text(*info, "IORegistryEntryName");
    VolumeObj disk;
    disk.volumeName = registryName.isEmpty() ? QStringLiteral("Unknown") : registryName;
    disk.bCanEject = true;
    disk.volumePath = text(*info, "DeviceIdentifier");
    disk.volumeType = QStringLiteral(" ");
    disk.volumeMountPoint = text(*info, "MountPoint");
    disk.diskUUID = text(*info, "DiskUUID");
    setSizes(disk, *info);
    qCInfo(lcApp) << "Add" << disk.volumePath << disk.volumeName;
    return disk;
}

std::optional<QVariantMap> SelectDiskViewController::getDisjInfo(const QString& name) {
    return name.isEmpty() ? std::nullopt : execCommand(disk::DiskUtilCommands::info(name));
}

std::optional<QVariantMap> SelectDiskViewController::KVGetDiskInfo(const QString& bsdName) {
    return bsdName.isEmpty() ? std::nullopt
                             : execCommand(disk::DiskUtilCommands::info(QStringLiteral("/dev/") + bsdName));
}

// The list from the top down (Qt's y), turned into the document's Cocoa frames once its height is known:
//
//      0 ┌ Internal Drives           a heading; the first at the top
//     27 │ tile                      an internal run's tiles start 27 below its heading
//        │ tile
//        └ External Drives           4 above the bottom of the run before (the tiles' own margin)
//        │ tile                      20 below (18 in the compact layout)
//        ⋮
//
// An external run at the top keeps the room of an internal heading above it. The height is the least the
// count allows (400, or 64 per tile and 50), or more when late runs' headings need it.
SelectDiskViewController::Layout SelectDiskViewController::layoutFor(const QList<Run>& runs,
                                                                     bool onlyShowEx) {
    qsizetype count = 0;
    QList<qreal> headingTops;
    QList<qreal> tileTops;
    qreal bottom = !onlyShowEx && !runs.isEmpty() && runs.first().external ? kInternalTilesBelowHeading : 0;
    for (const Run& run : runs) {
        const qreal heading = std::max<qreal>(0, bottom - kHeadingRise);
        headingTops.append(heading);
        bottom = heading + (onlyShowEx     ? kCompactTilesBelowHeading
                            : run.external ? kExternalTilesBelowHeading
                                           : kInternalTilesBelowHeading);
        for (qsizetype i = 0; i < run.count; ++i, bottom += kTileHeight) {
            tileTops.append(bottom);
        }
        count += run.count;
    }
    const qreal listHeight = kTileHeight * static_cast<qreal>(count) + 50;
    Layout layout;
    const qreal h = layout.height =
        std::max(count < 4 || listHeight < kMinimumHeight ? kMinimumHeight : listHeight, bottom);
    for (const qreal top : headingTops) {
        layout.headings.append(QRectF(QPointF(15, h - top - kHeadingSize.height()), kHeadingSize));
    }
    for (const qreal top : tileTops) {
        layout.tiles.append(QRectF(QPointF(0, h - top - kTileHeight), DiskListViewController::kTileSize));
    }
    return layout;
}

// The first time, the volumes of the first answers make the internal and the external run; later ones join
// below. Each time, the volumes of the last run's group come first, so that one moment adds one run at most.
void SelectDiskViewController::showView() {
    loadP_->hide();
    QWidget* document = documentView();
    if (!document) {
        document = new QWidget;  // owned by the scroll view once set
        document->resize(static_cast<int>(kViewSize.width()), static_cast<int>(kViewSize.height()));
        listScrollView_->setWidget(document);
        document->setAutoFillBackground(false);  // on the popover's body, as the scroll view is
    }
    QList<VolumeObj> arrived;
    for (auto& [place, volume] : std::exchange(arrivals_, {})) {
        arrived.append(std::move(volume));
    }
    const bool lastExternal = !runs_.isEmpty() && runs_.last().external;
    std::stable_partition(arrived.begin(), arrived.end(),
                          [&](const VolumeObj& volume) { return volume.bCanEject == lastExternal; });
    for (const VolumeObj& volume : arrived) {
        addVolume(document, volume);
    }
    const Layout layout = layoutFor(runs_, isOnlyShowEx_);
    // Qt keeps a child's distance from the top as its parent grows: what is shown stays where it is.
    document->resize(document->width(), static_cast<int>(layout.height));
    const QList<QLabel*> shownHeadings = headings();
    for (qsizetype i = 0; i < shownHeadings.size(); ++i) {
        kit::setCocoaFrame(shownHeadings[i], layout.headings[i]);
    }
    const QList<DiskListViewController*> shownTiles = tiles();
    for (qsizetype i = 0; i < shownTiles.size(); ++i) {
        kit::setCocoaFrame(shownTiles[i], layout.tiles[i]);
    }
    isLoading_ = pendingLookups_ > 0;
}

void SelectDiskViewController::addVolume(QWidget* document, const VolumeObj& volume) {
    allVolumeArr_.append(volume);
    if (runs_.isEmpty() || runs_.last().external != volume.bCanEject) {
        runs_.append({.external = volume.bCanEject, .count = 0});
        QLabel* heading = kit::makeLabel(
            document, {.pixelSize = 14, .color = kit::darkText(0.6f), .clickThrough = true},
            volume.bCanEject ? QStringLiteral("External Drives") : QStringLiteral("Internal Drives"));
        heading->show();
    }
    ++runs_.last().count;
    auto* tile = new DiskListViewController(document);
    tile->setDiskListVCDelegate(this);
    tile->setVolumeObj(volume);
    tile->setIsOnlyShowEx(isOnlyShowEx_);
    tile->refreshaView();
    tile->show();
    connect(tile, &DiskListViewController::hovered, this,
            [this, tile](bool inside) { tileHovered(tile, inside); });
}

void SelectDiskViewController::doSelectDiskWithVolume(const VolumeObj& volume) {
    if (selectDiskVCDelegate_) {
        selectDiskVCDelegate_->doSelectDiskWithVolume(volume);
    }
}

QWidget* SelectDiskViewController::documentView() const {
    return listScrollView_->widget();
}

QList<DiskListViewController*> SelectDiskViewController::tiles() const {
    QWidget* document = documentView();
    return document ? document->findChildren<DiskListViewController*>(Qt::FindDirectChildrenOnly)
                    : QList<DiskListViewController*>{};
}

DiskListViewController* SelectDiskViewController::currentTile() const {
    return current_;
}

QList<QLabel*> SelectDiskViewController::headings() const {
    QWidget* document = documentView();
    return document ? document->findChildren<QLabel*>(Qt::FindDirectChildrenOnly) : QList<QLabel*>{};
}
