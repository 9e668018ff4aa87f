/*
 * Lists the volumes to show, from diskutil's property lists. It makes one list lookup, then an
 * info lookup for each partition or APFS volume; filters on the entry and on the info drop hidden
 * ones, and MakeVolumeInfo turns the rest into flat maps. A whole enumeration shares one end time,
 * enumerationEnd_, and timeLeft() gives each lookup what remains of it. A process-wide busy flag
 * refuses a second enumeration for one second after one starts. bFindOSDisk and bFirstOSVolume
 * carry over from entry to entry, so the first volume made after the root's index is found is
 * marked as the OS volume. listAllDisksAndPartitions and diskTree give a separate, unfiltered
 * tree.
 */
#include "services/disks/CVolumeMgr.h"

#include "platform/Dispatch.h"
#include "platform/FileManager.h"
#include "platform/LogCategories.h"
#include "platform/PropertyList.h"
#include "platform/TestSettings.h"
#include "platform/ToolProcess.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"

#include <QSet>

#include <algorithm>
#include <atomic>

namespace {

using std::chrono::milliseconds;

// How long after an enumeration starts another is refused.
constexpr milliseconds kBusy = std::chrono::seconds(1);
// Atomic: an enumeration sets it, and a call on the main thread, or changeIValue, clears it.
std::atomic_bool busy{false};

constexpr milliseconds kDefaultEnumerationDeadline = std::chrono::minutes(2);
// Kept as a plain count so that it fits in an atomic.
std::atomic<milliseconds::rep> enumerationDeadlineMs{kDefaultEnumerationDeadline.count()};

// 30,000,000 bytes, in decimal units.
constexpr quint64 kTinyVolumeBytes = 30000000;

QString text(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toString();
}

bool ejectable(const QVariantMap& info) {
    return info.value(QStringLiteral("Ejectable")).toBool();
}

// Rules on the list entry and on diskutil info before the system volume is looked for.
bool hiddenByEntry(const QVariantMap& entry) {
    // The list entry alone hides boot, EFI, CoreStorage and APFS container partitions,
    // case-sensitive APFS volumes and the update and data mounts.
    static const QSet<QString> contents{"Apple_Boot", "EFI", "Apple_CoreStorage", "Apple_APFS"};
    static const QSet<QString> mountPoints{"/System/Volumes/Update/mnt1", "/System/Volumes/Data"};
    return contents.contains(text(entry, "Content")) ||
           text(entry, "FilesystemName") == u"Case-sensitive APFS" ||
           mountPoints.contains(text(entry, "MountPoint"));
}

bool hiddenByInfo(const QVariantMap& info) {
    static const QSet<QString> contents{"Apple_Boot", "EFI", "Apple_CoreStorage"};
    // Unnamed counts only with a nonzero size: a nameless entry of size 0 is not hidden by this
    // rule.
    const bool unnamed =
        text(info, "VolumeName").isEmpty() && info.value(QStringLiteral("TotalSize")).toULongLong() != 0;
    // A volume with no mount point is shown only when it is ejectable, and likewise an unnamed
    // one.
    return text(info, "BusProtocol") == u"Disk Image" || contents.contains(text(info, "Content")) ||
           (text(info, "MountPoint").isEmpty() && !ejectable(info)) || (unnamed && !ejectable(info));
}

bool hiddenSystemMount(const QVariantMap& info) {
    static const QSet<QString> auxiliary{"/System/Volumes/Update", "/System/Volumes/iSCPreboot",
                                         "/System/Volumes/xarts", "/System/Volumes/Hardware"};
    static const QSet<QString> system{"/System/Volumes/Data", "/System/Volumes/VM"};
    const QString mountPoint = text(info, "MountPoint");
    // The data and VM mounts are always hidden; the auxiliary system mounts are hidden unless they
    // are ejectable.
    return mountPoint == u"/System/Volumes/Update/mnt1" ||
           (auxiliary.contains(mountPoint) && !ejectable(info)) || system.contains(mountPoint);
}

bool tiny(const QVariantMap& info) {
    const quint64 total = info.value(QStringLiteral("TotalSize")).toULongLong();
    qCDebug(lcServices, "+++++++: %llu", static_cast<unsigned long long>(total));
    // A size of 0 or one that is missing is not tiny: 29,999,999 bytes is hidden, 30,000,000 is
    // shown.
    return total >= 1 && total < kTinyVolumeBytes;
}

}  // namespace

QString convertSize2String(quint64 bytes) {
    // Decimal units: 999 gives "999 byte", 1500 gives "1.50 KB", 2,500,000,000 gives "2.50 GB".
    if (bytes < 1000) {
        return QString::asprintf("%llu byte", static_cast<unsigned long long>(bytes));
    }
    const auto count = static_cast<float>(bytes);
    const auto print = [](float value, const char* unit) {
        return QString::asprintf("%0.2f %s", static_cast<double>(value), unit);
    };
    if (bytes < 1000000) {
        return print(count / 1000.0F, "KB");
    }
    if (bytes < 1000000000) {
        return print(count / 1000000.0F, "MB");
    }
    return print(count / 1000000000.0F, "GB");
}

namespace disk {

milliseconds enumerationDeadline() {
    return milliseconds(enumerationDeadlineMs.load());
}

void setEnumerationDeadlineForTesting(milliseconds deadline) {
    platform::restoreAfterTest(
        [old = enumerationDeadlineMs.exchange(deadline.count())] { enumerationDeadlineMs.store(old); });
}

}  // namespace disk

milliseconds CVolumeMgr::timeLeft() const {
    // Outside an enumeration each lookup gets the full lookup deadline.
    if (!enumerationEnd_) {
        return disk::lookupDeadline();
    }
    const auto left =
        std::chrono::duration_cast<milliseconds>(*enumerationEnd_ - std::chrono::steady_clock::now());
    // Never negative and never longer than one lookup may take: with 5 ms left a lookup gets 5 ms,
    // and once the end has passed it gets 0.
    return std::clamp(left, milliseconds(0), disk::lookupDeadline());
}

std::optional<QList<QVariantMap>> CVolumeMgr::enumDiskVolumesInfo() {
    // The old value true means an enumeration started less than kBusy ago: nothing is returned,
    // which differs from an empty list.
    if (busy.exchange(true)) {
        return std::nullopt;
    }
    // Cleared one second after the start, however long this enumeration takes.
    platform::mainAfter(kBusy, [] { busy.store(false); });

    enumerationEnd_ = std::chrono::steady_clock::now() + disk::enumerationDeadline();
    QList<QVariantMap> volumes;
    const auto list = disk::lookupWithin(disk::DiskUtilCommands::list(), timeLeft());
    // Lets a caller tell a list that could not be read from an empty one.
    listUnreadable_ = !list;
    if (!list) {
        qCWarning(lcServices) << "diskutil list error";
        // Reset so that later lookups outside an enumeration get the full lookup deadline again.
        enumerationEnd_.reset();
        return volumes;
    }
    // Reset for each enumeration, so the OS volume is looked for anew.
    bFindOSDisk = false;
    bFirstOSVolume = true;
    for (const QVariant& diskValue : list->value(QStringLiteral("AllDisksAndPartitions")).toList()) {
        // Checked once per disk; within a disk KVGetDiskInfo gives nothing once no time is left.
        if (timeLeft() <= milliseconds(0)) {
            qCWarning(lcServices) << "the volume enumeration passed its deadline with" << volumes.size()
                                  << "volumes";
            break;
        }
        const QVariantMap disk = diskValue.toMap();
        QVariantList entries = disk.value(QStringLiteral("Partitions")).toList();
        const bool noPartitions = entries.isEmpty();
        if (noPartitions) {
            // A disk without partitions is taken through its APFS volumes.
            entries = disk.value(QStringLiteral("APFSVolumes")).toList();
        }
        // A disk with a Content but no partitions or APFS volumes is skipped; one without a
        // Content goes on to be looked up as a whole.
        if (entries.isEmpty() && !text(disk, "Content").isEmpty()) {
            continue;
        }
        if (noPartitions) {
            // The whole disk is shown as a volume only when its info names a filesystem.
            const auto info = KVGetDiskInfo(text(disk, "DeviceIdentifier"));
            if (info && info->contains(QStringLiteral("FilesystemName"))) {
                volumes.append(MakeVolumeInfo(*info));
            }
        }
        // Filled by the first helper volume of this disk that has a mount point, and compared with
        // the disk's later helpers.
        DiskIds ids;
        for (qsizetype i = 0; i < entries.size(); ++i) {
            // The index is the entry's position within its own disk's list.
            if (auto volume = volumeForEntry(entries[i].toMap(), static_cast<int>(i), ids)) {
                volumes.append(std::move(*volume));
            }
        }
    }
    enumerationEnd_.reset();
    return volumes;
}

std::optional<QVariantMap> CVolumeMgr::volumeForEntry(const QVariantMap& entry, int index, DiskIds& ids) {
    if (hiddenByEntry(entry)) {
        return std::nullopt;
    }
    const auto info = KVGetDiskInfo(text(entry, "DeviceIdentifier"));
    if (!info || hiddenByInfo(*info)) {
        return std::nullopt;
    }
    // Called after the entry and info filters but before the system-mount and size filters, so a
    // hidden system mount still counts when the root is looked for.
    JustOSVolume(index);
    if (hiddenSystemMount(*info) || tiny(*info)) {
        return std::nullopt;
    }
    QVariantMap volume = MakeVolumeInfo(*info);
    const QString name = text(volume, "volumeName");
    static const QSet<QString> firmware{"iSCPreboot", "xART", "Hardware"};
    static const QSet<QString> helpers{"Preboot", "Recovery", "VM"};
    if (firmware.contains(name) && !ejectable(*info)) {
        return std::nullopt;
    }
    if (helpers.contains(name)) {
        if (text(*info, "MountPoint").isEmpty()) {
            return std::nullopt;
        }
        if (!ids.taken) {
            ids = {true, text(*info, "RecoveryDeviceIdentifier"), text(*info, "BooterDeviceIdentifier")};
        }
        const QString identifier = text(entry, "DeviceIdentifier");
        // A Recovery volume whose identifier equals the disk's RecoveryDeviceIdentifier, or a
        // Preboot volume matching its BooterDeviceIdentifier, is hidden.
        if ((name == u"Recovery" && identifier == ids.recovery) ||
            (name == u"Preboot" && identifier == ids.booter)) {
            return std::nullopt;
        }
    }
    return volume;
}

std::optional<QVariantMap> CVolumeMgr::KVGetDiskInfo(const QString& bsdName) {
    const milliseconds left = timeLeft();
    // A missing DeviceIdentifier gives a null name, and no lookup is made; neither is one once the
    // deadline has passed.
    if (bsdName.isNull() || left <= milliseconds(0)) {
        return std::nullopt;
    }
    return disk::lookupWithin(disk::DiskUtilCommands::info(QStringLiteral("/dev/") + bsdName), left);
}

QVariantMap CVolumeMgr::MakeVolumeInfo(const QVariantMap& diskInfo) {
    quint64 free = diskInfo.value(QStringLiteral("FreeSpace")).toULongLong();
    // A reported free space of 0 falls back to the APFS container's free space.
    if (free == 0) {
        free = diskInfo.value(QStringLiteral("APFSContainerFree")).toULongLong();
    }
    const quint64 total = diskInfo.value(QStringLiteral("TotalSize")).toULongLong();
    // Only the first volume made after bFindOSDisk is set gets "YES".
    const bool system = bFindOSDisk && bFirstOSVolume;
    if (system) {
        bFirstOSVolume = false;
    }
    const QString name = text(diskInfo, "VolumeName");
    QVariantMap volume{
        {QStringLiteral("FreeSpace"), QString::number(free)},
        {QStringLiteral("TotalSize"), QString::number(total)},
        {QStringLiteral("OSvolume"), system ? QStringLiteral("YES") : QStringLiteral("NO")},
        {QStringLiteral("volumeName"), name.isEmpty() ? QStringLiteral("Untitled") : name},
        {QStringLiteral("volumeTotalSize"), convertSize2String(total)},
        {QStringLiteral("volumeFreeSize"), convertSize2String(free)},
    };
    if (diskInfo.contains(QStringLiteral("DeviceIdentifier"))) {
        volume.insert(QStringLiteral("volumePath"), text(diskInfo, "DeviceIdentifier"));
    }
    // These two are kept as booleans; the keys below as strings.
    for (const char* key : {"Writable", "Ejectable"}) {
        if (diskInfo.contains(QLatin1String(key))) {
            volume.insert(QLatin1String(key), diskInfo.value(QLatin1String(key)).toBool());
        }
    }
    qCDebug(lcServices, "strEjectable : %s", qUtf8Printable(text(diskInfo, "Ejectable")));
    for (const char* key :
         {"BusProtocol", "FilesystemName", "DeviceNode", "MountPoint", "ParentWholeDisk", "DiskUUID"}) {
        if (diskInfo.contains(QLatin1String(key))) {
            volume.insert(QLatin1String(key), text(diskInfo, key));
        }
    }
    return volume;
}

void CVolumeMgr::JustOSVolume(int index) {
    if (bFindOSDisk) {
        return;
    }
    const auto root = platform::FileManager::volumeRootForIndex(index);
    if (!root) {
        return;
    }
    qCDebug(lcServices, "volRootDir = %s, iIndex = %d", qUtf8Printable(*root), index);
    if (*root == u"/") {
        bFindOSDisk = true;
    }
}

void CVolumeMgr::changeIValue() {
    busy.store(false);
}

QVariantList CVolumeMgr::listAllDisksAndPartitions() {
    // Its own lookup deadline, not an enumeration's.
    const platform::ToolResult result =
        platform::ToolProcess::run(disk::DiskUtilCommands::list(), disk::lookupDeadline());
    const auto list = platform::PropertyList::dictionaryFromBytes(result.output);
    // Unreadable output or a diskutil error document gives an empty list.
    if (!list || disk::DiskUtilCommands::isErrorDocument(*list)) {
        return {};
    }
    qCDebug(lcServices).noquote().nospace() << "B-------" << *list;
    return disk::diskTree(*list);
}

namespace disk {

QVariantList diskTree(const QVariantMap& list) {
    // A list entry carries "Size"; "TotalSize" only where a fixture adds it.
    const auto size = [](const QVariantMap& entry) {
        // "TotalSize" when the entry has it, else "Size"; an entry with neither gives an invalid
        // QVariant.
        return entry.value(entry.contains(QStringLiteral("TotalSize")) ? QStringLiteral("TotalSize")
                                                                       : QStringLiteral("Size"));
    };
    QVariantList disks;
    for (const QVariant& diskValue : list.value(QStringLiteral("AllDisksAndPartitions")).toList()) {
        const QVariantMap disk = diskValue.toMap();
        QVariantList partitions;
        for (const QVariant& partitionValue : disk.value(QStringLiteral("Partitions")).toList()) {
            const QVariantMap partition = partitionValue.toMap();
            partitions.append(QVariantMap{{QStringLiteral("name"), text(partition, "VolumeName")},
                                          {QStringLiteral("size"), size(partition)},
                                          {QStringLiteral("mountPoint"), text(partition, "MountPoint")}});
        }
        // A disk without "Partitions" gets an empty list: APFS volumes are not listed here.
        disks.append(QVariantMap{{QStringLiteral("name"), text(disk, "DeviceIdentifier")},
                                 {QStringLiteral("size"), size(disk)},
                                 {QStringLiteral("partitions"), partitions}});
    }
    return disks;
}

}  // namespace disk
