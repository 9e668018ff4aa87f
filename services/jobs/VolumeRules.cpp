/*
 * Turns diskutil info into VolumeObj records and derives from them what a row shows and offers,
 * along with the names a rename or erase sends. volumeFromInfo fills the fields that isMounted,
 * sizeText, usedPercent and offersFor read later. The name helpers work on strings alone.
 */
#include "services/jobs/VolumeRules.h"

#include "services/utilities/KVPublicUtilities.h"

#include <algorithm>
#include <utility>

namespace jobs {
namespace {

QString infoText(const QVariantMap& info, const char* key) {
    return info.value(QLatin1String(key)).toString();
}

}  // namespace

bool isMounted(const VolumeObj& volume) {
    // An APFS volume's free space is its container's (see volumeFromInfo), so it says nothing
    // about this volume; for APFS only a mount point counts.
    if (volume.volumeFreeSizeNum != 0 && volume.diskType != u"APFS") {
        return true;
    }
    return !volume.volumeMountPoint.isEmpty();
}

bool isRunningSystem(const VolumeObj& volume) {
    const QString& mountPoint = volume.volumeMountPoint;
    // Example: "/System/Volumes/Data" counts as the running system, while "/Volumes/USB" does not.
    return mountPoint == u"/" || (!mountPoint.isEmpty() && !mountPoint.startsWith(u"/Volumes/"));
}

QString sizeText(const VolumeObj& volume) {
    // A blank total, spaces included, is tested before the mount state.
    if (volume.volumeTotalSize.trimmed().isEmpty()) {
        return QStringLiteral("Unknow");
    }
    if (!isMounted(volume)) {
        return QStringLiteral("Not mounted, %1").arg(volume.volumeTotalSize);
    }
    // The used bytes (total minus free) are formatted by KVPublicUtilities, then joined with '/'
    // to the total text.
    return KVPublicUtilities::longlongConvertVolSpace(volume.volumeTotalSizeNum - volume.volumeFreeSizeNum) +
           u'/' + volume.volumeTotalSize;
}

float usedPercent(const VolumeObj& volume) {
    // A zero or negative total returns 0 here, so the division below never divides by zero.
    if (volume.volumeTotalSizeNum <= 0 || !isMounted(volume)) {
        return 0;
    }
    const double free = static_cast<double>(volume.volumeFreeSizeNum);
    // Example: 25 free of 100 total gives 100 - 25 = 75.
    return static_cast<float>(100.0 - free / static_cast<double>(volume.volumeTotalSizeNum) * 100.0);
}

QString byteToSizeWithByte(quint64 bytes) {
    if (bytes < 1000) {
        return QString::asprintf("%.0f byte", static_cast<double>(bytes));
    }
    // Example: for 1,500,000 bytes the KB limit is passed, the divisor becomes 1e6, the MB limit
    // holds, and the result is "1.50 MB". Above the GB limit the loop ends with TB and a divisor
    // of 1e12.
    static constexpr std::pair<quint64, const char*> kUnits[] = {
        {999'999ULL, "KB"}, {999'999'999ULL, "MB"}, {999'999'999'999ULL, "GB"}};
    double divisor = 1000.0;
    const char* unit = "TB";
    for (const auto& [limit, name] : kUnits) {
        if (bytes <= limit) {
            unit = name;
            break;
        }
        divisor *= 1000.0;
    }
    const auto quotient = static_cast<float>(static_cast<double>(bytes) / divisor);
    return QString::asprintf("%.2f %s", static_cast<double>(quotient), unit);
}

VolumeObj volumeFromInfo(const QVariantMap& info) {
    const auto bytes = [&](const char* key) { return info.value(QLatin1String(key)).toLongLong(); };
    VolumeObj volume;
    volume.volumeName = infoText(info, "VolumeName");
    volume.volumePath = infoText(info, "DeviceNode");
    volume.BusProtocol = infoText(info, "BusProtocol");
    volume.bCanEject = info.value(QStringLiteral("Ejectable")).toBool();
    volume.diskType = infoText(info, "FilesystemName");
    volume.volumeTotalSizeNum = bytes("TotalSize");
    // An APFS volume takes its container's free space; any other volume takes its own.
    volume.volumeFreeSizeNum = bytes(volume.diskType == u"APFS" ? "APFSContainerFree" : "FreeSpace");
    // Negative byte counts are clamped to 0 before the unsigned cast, so they show as "0 byte".
    volume.volumeTotalSize =
        byteToSizeWithByte(static_cast<quint64>(std::max<qint64>(0, volume.volumeTotalSizeNum)));
    volume.volumeFreeSize =
        byteToSizeWithByte(static_cast<quint64>(std::max<qint64>(0, volume.volumeFreeSizeNum)));
    volume.volRootDir = volume.volumePath;
    volume.parentWholeDisk = infoText(info, "ParentWholeDisk");
    volume.volumeMountPoint = infoText(info, "MountPoint");
    volume.diskUUID = infoText(info, "VolumeUUID");
    return volume;
}

VolumeOffers offersFor(const VolumeObj& volume, bool idle) {
    const bool mounted = isMounted(volume);
    // Being the running system removes only rename and format; open and First Aid still follow
    // idle and mounted.
    const bool changeable = idle && !isRunningSystem(volume);
    // Mount and eject both depend on bCanEject alone besides idle, so a fixed internal volume
    // offers neither.
    return {.open = idle && mounted,
            .mount = idle && volume.bCanEject,
            .firstAid = idle && mounted,
            .rename = changeable,
            .format = changeable,
            .eject = idle && volume.bCanEject};
}

bool containsChinese(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() > 0x4E00 && c.unicode() < 0x9FFF; });
}

QString fat32Name(const QString& name) {
    // Example: "my backup drive" becomes "MY BACKUP D"; any character in the tested range replaces
    // the whole name with "NEW".
    return containsChinese(name) ? QStringLiteral("NEW") : name.toUpper().left(11);
}

QString renameName(const VolumeObj& volume, const QString& typed) {
    // The type is lower-cased first, so any capitalisation of "fat32" applies the rule.
    return volume.diskType.toLower().contains(QStringLiteral("fat32")) ? fat32Name(typed) : typed;
}

QString eraseName(const QString& name, const QString& type) {
    // Only an empty name or exactly one space becomes "NEW"; two spaces pass through unchanged.
    const QString named = name.isEmpty() || name == u" " ? QStringLiteral("NEW") : name;
    return type == u"MS-DOS FAT32" ? fat32Name(named) : named;
}

}  // namespace jobs
