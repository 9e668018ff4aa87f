/*
 * Checks three system probes of the bootable clone screen against files written under a temporary
 * simulated root: the processor check has_m1_chip, the reading of a volume's info map into used
 * bytes and whole disks, and the Full Disk Access probe. Each case creates its own TempSimRoot,
 * writes a property list, file or folder into it, and then calls the probe. The processor rows
 * also pin down that an answer is kept per simulated Mac: rewriting the brand under the same root
 * leaves the first answer, while a fresh root is asked again.
 */
#include "app/bootable/SelectDrivceViewController.h"
#include "app/bootable/SystemVolume.h"
#include "platform/MacPath.h"
#include "platform/PropertyList.h"
#include "tests/support/TestEnv.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// Path inside the simulated root where setBrand writes the brand string that has_m1_chip is
// expected to answer from.
const QString kMachine = QStringLiteral("/.sim/machine.plist");

void setBrand(const testsupport::TempSimRoot& root, const QString& brand) {
    root.writeFile(kMachine, platform::PropertyList::toXml(QVariantMap{{"machdep.cpu.brand_string", brand}}));
}

struct BrandRow {
    const char* name;
    // Left empty for the unknown row, so no machine file is written and the check must answer
    // false when it finds no brand.
    std::optional<QString> brand;
    bool apple;
};

void PrintTo(const BrandRow& row, std::ostream* out) {
    *out << row.name;
}

class ProcessorCheck : public ::testing::TestWithParam<BrandRow> {};

TEST_P(ProcessorCheck, AsksOncePerMacWhetherTheBrandNamesApple) {
    testsupport::TempSimRoot root;
    if (GetParam().brand) {
        setBrand(root, *GetParam().brand);
    }
    EXPECT_EQ(has_m1_chip(), GetParam().apple);
    // The opposite kind of brand, so a kept answer and a fresh one give different results and can
    // be told apart.
    const QString other =
        GetParam().apple ? QStringLiteral("Intel(R) Core(TM) i9") : QStringLiteral("Apple M2");
    setBrand(root, other);
    EXPECT_EQ(has_m1_chip(), GetParam().apple) << "the first answer stays";
    // A second simulated root stands for another Mac; getting the opposite answer there shows the
    // first answer is not carried across roots.
    testsupport::TempSimRoot next;
    setBrand(next, other);
    EXPECT_EQ(has_m1_chip(), !GetParam().apple) << "another Mac is asked afresh";
}

INSTANTIATE_TEST_SUITE_P(
    Clone, ProcessorCheck,
    ::testing::Values(BrandRow{"appleM1", QStringLiteral("Apple M1"), true},
                      BrandRow{"appleM2Pro", QStringLiteral("Apple M2 Pro"), true},
                      BrandRow{"intel", QStringLiteral("Intel(R) Core(TM) i7-8700B CPU @ 3.20GHz"), false},
                      BrandRow{"unknown", std::nullopt, false}),
    [](const auto& row) { return row.param.name; });

struct VolumeRow {
    const char* name;
    QVariantMap info;
    int version;
    qint64 used;
    QStringList disks;
};

void PrintTo(const VolumeRow& row, std::ostream* out) {
    *out << row.name;
}

class SystemVolumeOf : public ::testing::TestWithParam<VolumeRow> {};

TEST_P(SystemVolumeOf, UsedBytesAndTheDisksHoldingIt) {
    const bootable::SystemVolume volume = bootable::systemVolumeFrom(GetParam().info, GetParam().version);
    EXPECT_EQ(volume.usedSize, GetParam().used);
    EXPECT_EQ(volume.wholeDisks, GetParam().disks);
}

// TotalSize and FreeSpace alone would give 500e9 here, so the expected 120e9 can only come from
// the container keys, 500e9 − 380e9. The physical store disk0s2 is expected back as its whole disk
// disk0, after the parent disk3.
const QVariantMap kApfsRoot{
    {"APFSContainerSize", 500000000000LL},
    {"APFSContainerFree", 380000000000LL},
    {"TotalSize", 500000000000LL},
    {"FreeSpace", 0LL},
    {"ParentWholeDisk", "disk3"},
    {"APFSPhysicalStores", QVariantList{QVariantMap{{"APFSPhysicalStore", "disk0s2"}}}}};

// At version 1012 the used size is expected from TotalSize − FreeSpace, 250e9 − 50e9 = 200e9. A
// container free of 101 against a size of 100 must give 0, not −1, and an empty map gives 0 bytes
// and no disks.
INSTANTIATE_TEST_SUITE_P(
    Clone, SystemVolumeOf,
    ::testing::Values(
        VolumeRow{"apfsContainer", kApfsRoot, 1300, 120000000000, {"disk3", "disk0"}},
        VolumeRow{"hfsBefore1015",
                  {{"TotalSize", 250000000000LL}, {"FreeSpace", 50000000000LL}, {"ParentWholeDisk", "disk0"}},
                  1012,
                  200000000000,
                  {"disk0"}},
        VolumeRow{"moreFreeThanSize",
                  {{"APFSContainerSize", 100}, {"APFSContainerFree", 101}, {"ParentWholeDisk", "disk1"}},
                  1500,
                  0,
                  {"disk1"}},
        VolumeRow{"nothingRead", {}, 1300, 0, {}}),
    [](const auto& row) { return row.param.name; });

// 2 when the user's Safari folder can be listed, 1 when it is there but cannot be, 0 when it is missing.
TEST(FullDiskAccessProbe, ListsTheSafariFolder) {
    testsupport::TempSimRoot root;
    const QString safari = root.host(platform::homeFolder() + QStringLiteral("/Library/Safari"));
    // Nothing exists yet at the Safari path, so the probe reports 0.
    EXPECT_EQ(SelectDrivceViewController::getAuthorizationStatus(), 0);
    // A plain file at that path exists but cannot be listed as a folder, which gives 1.
    root.writeFile(platform::homeFolder() + QStringLiteral("/Library/Safari"), "not a folder");
    EXPECT_EQ(SelectDrivceViewController::getAuthorizationStatus(), 1);
    // The file is replaced by a real folder at its host path so the probe can list it; ASSERT
    // stops the test if the swap fails, since the last check would then prove nothing.
    ASSERT_TRUE(QFile::remove(safari) && QDir().mkpath(safari));
    EXPECT_EQ(SelectDrivceViewController::getAuthorizationStatus(), 2);
}

}  // namespace
