// The Disk Tool's rules on a listed volume and on the names its commands send.
#include "services/jobs/VolumeRules.h"

#include <utility>

#include <gtest/gtest.h>

namespace {

// A record as the list fills it.
VolumeObj listed(const char* name, const char* type, const char* mountPoint, bool ejectable,
                 qint64 free = 1000000) {
    // The identifier and a total of 4000000 shown as "4.00 MB" are fixed, so cases differ only in
    // name, type, mount point, ejectability and free space.
    VolumeObj volume;
    volume.volumeName = QLatin1String(name);
    volume.volumePath = QStringLiteral("disk4s1");
    volume.diskType = QLatin1String(type);
    volume.volumeMountPoint = QLatin1String(mountPoint);
    volume.bCanEject = ejectable;
    volume.volumeTotalSizeNum = 4000000;
    volume.volumeTotalSize = QStringLiteral("4.00 MB");
    volume.volumeFreeSizeNum = free;
    return volume;
}

struct OfferCase {
    // label names the case; offers is what offersFor must return when the row can act.
    const char* label;
    VolumeObj volume;
    jobs::VolumeOffers offers;
};

void PrintTo(const OfferCase& row, std::ostream* out) {
    *out << row.label;
}

class VolumeOffer : public ::testing::TestWithParam<OfferCase> {};

// Sets all six flags by position; kSystem and kUnmounted use designated initializers, so every
// flag they do not name is false.
constexpr jobs::VolumeOffers kAll{true, true, true, true, true, true};
constexpr jobs::VolumeOffers kSystem{.open = true, .firstAid = true};
constexpr jobs::VolumeOffers kUnmounted{.mount = true, .rename = true, .format = true, .eject = true};

}  // namespace

TEST_P(VolumeOffer, TheSelectedRowOffersWhatTheVolumeAllows) {
    EXPECT_EQ(jobs::offersFor(GetParam().volume, true), GetParam().offers);
    // When the second argument is false, no offer is made whatever the volume is.
    EXPECT_EQ(jobs::offersFor(GetParam().volume, false), jobs::VolumeOffers{})
        << "nothing while the row renames or a command runs on it";
}

// The running system's volumes (at "/" and outside "/Volumes") can be checked, not renamed, formatted,
// unmounted or ejected; diskutil may report free space for a volume that is not mounted, which counts as
// mounted outside APFS.
INSTANTIATE_TEST_SUITE_P(
    Volumes, VolumeOffer,
    ::testing::Values(
        OfferCase{"System", listed("Macintosh HD", "APFS", "/", false), kSystem},
        OfferCase{"VmVolume", listed("VM", "APFS", "/private/var/vm", false), kSystem},
        OfferCase{"MountedUsb", listed("USB", "ExFAT", "/Volumes/USB", true), kAll},
        OfferCase{"UnmountedExFat", listed("USB", "ExFAT", "", true, 0), kUnmounted},
        OfferCase{"UnmountedApfsWithContainerSpace", listed("USB APFS", "APFS", "", true), kUnmounted},
        OfferCase{"UnmountedHfsWithFreeSpace", listed("Spare", "Journaled HFS+", "", true), kAll}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(VolumeRowTexts, UsedOfTotalOrTheCapacityOfAVolumeNotMountedWithAnEmptyBar) {
    const VolumeObj mounted = listed("USB", "ExFAT", "/Volumes/USB", true, 1000000);
    // Used space is total minus free: 4000000 - 1000000 = 3000000, shown as "3.00 MB" and 75
    // percent of the bar.
    EXPECT_EQ(jobs::sizeText(mounted), "3.00 MB/4.00 MB");
    EXPECT_FLOAT_EQ(jobs::usedPercent(mounted), 75.0f);
    // APFS with no mount point counts as not mounted even though it reports free space, unlike the
    // HFS case, so the row shows the capacity only and an empty bar.
    const VolumeObj unmounted = listed("USB APFS", "APFS", "", true);
    EXPECT_EQ(jobs::sizeText(unmounted), "Not mounted, 4.00 MB");
    EXPECT_EQ(jobs::usedPercent(unmounted), 0.0f);
    VolumeObj unknown = mounted;
    // A total text that is only a blank makes the size unknown.
    unknown.volumeTotalSize = QStringLiteral(" ");
    EXPECT_EQ(jobs::sizeText(unknown), "Unknow");
}

// Units step at 1000, not 1024: 999 stays in bytes, and 999999 gives 999.999 KB, which rounds to
// "1000.00 KB" because the unit is picked before the two-decimal rounding.
TEST(VolumeSizeTexts, StepByThousandsAtTheirBoundaries) {
    const std::pair<quint64, const char*> cases[] = {
        {0, "0 byte"},
        {999, "999 byte"},
        {1000, "1.00 KB"},
        {999'999, "1000.00 KB"},
        {1'000'000, "1.00 MB"},
        {1'500'000'000, "1.50 GB"},
        {999'999'999'999, "1000.00 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {18'446'744'073'709'551'615ULL, "18446744.00 TB"},  // single precision rounds the quotient
    };
    for (const auto& [bytes, text] : cases) {
        // The byte count is printed with a failure so the failing row can be found.
        EXPECT_EQ(jobs::byteToSizeWithByte(bytes), text) << bytes;
    }
}

TEST(VolumeNameRules, Fat32NamesAreUpperCasedCutOrNewAndChineseIsStrictlyInsideTheRange) {
    // Both ends of the range are excluded: 0x4E00 and 0x9FFF are false, 0x4E01 and 0x9FFE true,
    // and characters outside the range are false.
    EXPECT_FALSE(jobs::containsChinese(""));
    EXPECT_FALSE(jobs::containsChinese(QString(QChar(0x4E00))));
    EXPECT_TRUE(jobs::containsChinese(QString(QChar(0x4E01))));
    EXPECT_TRUE(jobs::containsChinese("disk " + QString(QChar(0x9FFE))));
    EXPECT_FALSE(jobs::containsChinese(QString(QChar(0x9FFF))));
    EXPECT_FALSE(jobs::containsChinese("ディスク"));

    // A rename on a FAT32 volume as on the erase's FAT32 road.
    const VolumeObj fat = listed("NO NAME", "MS-DOS FAT32", "/Volumes/NO NAME", true);
    // FAT32 names are upper-cased and cut to 11 characters, so the 15 letters keep "ABCDEFGHIJK";
    // a name with characters in the range becomes "NEW", and ExFAT passes the name unchanged.
    EXPECT_EQ(jobs::renameName(fat, "my disk"), "MY DISK");
    EXPECT_EQ(jobs::renameName(fat, "abcdefghijklmno"), "ABCDEFGHIJK");
    EXPECT_EQ(jobs::renameName(fat, "备份中"), "NEW");
    EXPECT_EQ(jobs::renameName(listed("USB", "ExFAT", "/Volumes/USB", true), "my disk"), "my disk");

    struct Erase {
        const char* name;
        const char* type;
        const char* sent;
    };
    // For every type an empty or single-blank name becomes "NEW" while two blanks pass as they
    // are; FAT32 cuts "backup disk one" to the 11 characters "BACKUP DISK"; the type must match
    // "MS-DOS FAT32" exactly, so the lower-case type leaves the name alone; and "NEW" replaces
    // range characters only on FAT32.
    for (const Erase& e :
         {Erase{"", "ExFAT", "NEW"}, Erase{" ", "Journaled HFS+", "NEW"}, Erase{"  ", "ExFAT", "  "},
          Erase{"", "MS-DOS FAT32", "NEW"}, Erase{"backup disk one", "MS-DOS FAT32", "BACKUP DISK"},
          Erase{"backup disk one", "ms-dos fat32", "backup disk one"}, Erase{"中文", "MS-DOS FAT32", "NEW"},
          Erase{"中文", "ExFAT", "中文"}}) {
        EXPECT_EQ(jobs::eraseName(QString::fromUtf8(e.name), e.type), QString::fromUtf8(e.sent))
            << e.name << " / " << e.type;
    }
}
