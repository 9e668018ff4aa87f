/*
 * Works out which whole disks a volume sits on from a diskutil info map, preferring an APFS
 * volume's physical store over its parent whole disk. It also checks whether a mount point belongs
 * to a given disk. Every disk name passes through one pattern that keeps the leading "diskN".
 */
#include "services/jobs/VolumeOnDisk.h"

#include <QRegularExpression>
#include <QVariantList>

namespace jobs {
namespace {

// "disk4s2s1" and "/dev/disk4" are on "disk4".
QString wholeDiskOf(const QString& device) {
    // An optional "/dev/" prefix followed by the first diskN. When nothing matches, captured(1) is
    // empty.
    static const QRegularExpression whole(QStringLiteral("^(?:/dev/)?(disk\\d+)"));
    return whole.match(device).captured(1);
}

}  // namespace

QString physicalDiskOf(const QVariantMap& info) {
    // Each missing key yields an empty value down the chain, so a volume with no physical stores
    // falls back to ParentWholeDisk.
    const QString store = info.value(QStringLiteral("APFSPhysicalStores"))
                              .toList()
                              .value(0)
                              .toMap()
                              .value(QStringLiteral("APFSPhysicalStore"))
                              .toString();
    return wholeDiskOf(store.isEmpty() ? info.value(QStringLiteral("ParentWholeDisk")).toString() : store);
}

QStringList wholeDisksOf(const QVariantMap& info) {
    QStringList disks;
    for (const QString& disk :
         {wholeDiskOf(info.value(QStringLiteral("ParentWholeDisk")).toString()), physicalDiskOf(info)}) {
        if (!disk.isEmpty() && !disks.contains(disk)) {
            disks << disk;
        }
    }
    return disks;
}

QString diskNameShown(const QVariantMap& info) {
    const QString name = info.value(QStringLiteral("IORegistryEntryName")).toString();
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

bool isMountedOnDisk(const QVariantMap& info, const QString& mountPoint, const QString& wholeDisk) {
    const QString disk = wholeDiskOf(wholeDisk);
    // An empty disk or mount point answers false, so an empty MountPoint never matches an empty
    // argument.
    return !disk.isEmpty() && !mountPoint.isEmpty() &&
           info.value(QStringLiteral("MountPoint")).toString() == mountPoint && physicalDiskOf(info) == disk;
}

}  // namespace jobs
