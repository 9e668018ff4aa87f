#pragma once

#include "services/disks/VolumeObj.h"

#include <QString>
#include <QVariantMap>

// The Disk Tool's rules on a listed volume record and on the names its commands send.
namespace jobs {

// --- rules on a listed volume ------------------------------------------------------------------------------

// Whether the volume counts as mounted: any free space outside APFS does, else a mount point.
bool isMounted(const VolumeObj& volume);
// A volume of the running system: mounted at "/" or anywhere outside "/Volumes". It is never renamed or
// formatted.
bool isRunningSystem(const VolumeObj& volume);
// The row's size text: used of total ("Unknow" without one), or the capacity of a volume not mounted.
QString sizeText(const VolumeObj& volume);
// The capacity bar's used percentage; an empty bar for a volume that is not mounted.
float usedPercent(const VolumeObj& volume);
// The size text of the lookups: "%.0f byte" below 1000, then KB, MB, GB and TB in steps of 1000, the
// quotient in single precision.
QString byteToSizeWithByte(quint64 bytes);
// A record from diskutil info of one device, as the lookup appends it.
VolumeObj volumeFromInfo(const QVariantMap& info);

// What the selected row offers. Nothing while the row is not `idle` (it renames, or a command runs on the
// volume); the running system's volumes keep their names and data; only a volume on a removable device is
// mounted, unmounted or ejected.
struct VolumeOffers {
    bool open = false;
    bool mount = false;  // "Mount" or "Unmount", as isMounted says
    bool firstAid = false;
    bool rename = false;
    bool format = false;
    bool eject = false;

    bool operator==(const VolumeOffers&) const = default;
};
VolumeOffers offersFor(const VolumeObj& volume, bool idle);

// --- name rules --------------------------------------------------------------------------------------------

// Whether any UTF-16 unit lies strictly between U+4E00 and U+9FFF.
bool containsChinese(const QString& text);
// A name as a FAT32 volume takes it: "NEW" when it holds a CJK character, else upper-cased and cut to 11
// characters.
QString fat32Name(const QString& name);
// The name a rename sends: the FAT32 rule on a volume whose file system says "fat32".
QString renameName(const VolumeObj& volume, const QString& typed);
// The erase's name on the non-APFS road: "NEW" for an empty or one-blank name; the FAT32 rule for the type
// "MS-DOS FAT32".
QString eraseName(const QString& name, const QString& type);

}  // namespace jobs
