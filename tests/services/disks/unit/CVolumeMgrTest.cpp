/*
 * Tests CVolumeMgr against a FakeDiskUtil that serves prepared `diskutil list -plist` and `info
 * -plist` answers and records every command it receives. Each fixture test describes disks with
 * setDisks and per-device answers with setInfo, then calls enumerate(), which runs
 * enumDiskVolumesInfo on a fresh manager. A table of rule rows changes one or two keys of a volume
 * that is otherwise listed, and checks whether it is kept. Other tests cover which lookups are
 * made, helper volumes, whole disks, the OS-volume mark, an unreadable list, the shared busy flag,
 * and the maps built by MakeVolumeInfo and listAllDisksAndPartitions.
 */
#include "tests/services/disks/unit/FakeDiskUtil.h"

#include "services/disks/CVolumeMgr.h"
#include "services/disks/VolumeObj.h"
#include "services/utilities/KVPublicUtilities.h"

#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Returns base with changes applied. A valid value adds or overwrites its key, and an invalid
// QVariant removes the key. For example, merged(kInfo, {{"MountPoint", kAbsent}}) is kInfo without
// MountPoint. base is taken by value, so the shared constants are never changed.
QVariantMap merged(QVariantMap base, const QVariantMap& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isValid()) {
            base.insert(it.key(), it.value());
        } else {
            base.remove(it.key());
        }
    }
    return base;
}

// This is the list-level entry for disk4s2. Together with kInfo it makes a volume that every rule
// keeps (row plain_usb_volume), so each row crosses exactly the rule it names.
const QVariantMap kEntry{{"DeviceIdentifier", "disk4s2"},
                         {"Content", "Microsoft Basic Data"},
                         {"VolumeName", "USB"},
                         {"MountPoint", "/Volumes/USB"}};
// This is the info answer for disk4s2: mounted, named, ejectable, writable and 16 GB. The later
// tests also build on it and only override the keys they care about.
const QVariantMap kInfo{{"DeviceIdentifier", "disk4s2"},
                        {"DeviceNode", "/dev/disk4s2"},
                        {"ParentWholeDisk", "disk4"},
                        {"BusProtocol", "USB"},
                        {"Content", "Microsoft Basic Data"},
                        {"MountPoint", "/Volumes/USB"},
                        {"Ejectable", true},
                        {"Writable", true},
                        {"VolumeName", "USB"},
                        {"FilesystemName", "ExFAT"},
                        {"TotalSize", 16000000000LL},
                        {"FreeSpace", 15000000000LL},
                        {"DiskUUID", "7A1C0D8E-0001-4E2B-9C3D-5F6A7B8C9D0E"}};

// Builds a whole disk with a partition scheme, so its volumes come only from the Partitions list.
// The default id "disk4" matches kInfo's ParentWholeDisk.
QVariantMap disk(const QVariantList& partitions, const char* id = "disk4") {
    return {{"DeviceIdentifier", id}, {"Content", "GUID_partition_scheme"}, {"Partitions", partitions}};
}

class VolumeManager : public ::testing::Test {
protected:
    // The busy flag is shared by every manager, as the busy-flag test shows. Calling changeIValue
    // on a throwaway instance clears it, so an enumeration from an earlier test cannot refuse this
    // test's first one.
    void SetUp() override { CVolumeMgr().changeIValue(); }

    // Clears the flag again before enumerating. A refused enumeration (nullopt) fails the
    // EXPECT_TRUE and reads as an empty list, so the callers only need to check the size and
    // contents.
    QList<QVariantMap> enumerate() {
        CVolumeMgr manager;
        manager.changeIValue();
        const auto volumes = manager.enumDiskVolumesInfo();
        EXPECT_TRUE(volumes);
        return volumes.value_or(QList<QVariantMap>());
    }

    // This is the simulated file root. The OS-volume test writes its state.plist here.
    testsupport::TempSimRoot sim_;
    // This holds the fake tool's answers and its log of calls; both are read back by the tests.
    FakeDiskUtil diskutil_;
};

// Describes one rule case. entryChanges are merged into kEntry, infoChanges into kInfo, and listed
// says whether disk4s2 must appear.
struct RuleRow {
    const char* name;
    QVariantMap entryChanges;
    QVariantMap infoChanges;
    bool listed;
};

// Lets gtest print a parameter by its name rather than as raw bytes.
void PrintTo(const RuleRow& row, std::ostream* out) {
    *out << row.name;
}

class VolumeRules : public VolumeManager, public ::testing::WithParamInterface<RuleRow> {};

TEST_P(VolumeRules, ListOrLeaveOut) {
    const RuleRow& row = GetParam();
    diskutil_.setDisks({disk({merged(kEntry, row.entryChanges)})});
    diskutil_.setInfo("disk4s2", merged(kInfo, row.infoChanges));
    // disk4s2 is the only device, so the result has either one volume or none.
    EXPECT_EQ(enumerate().size(), row.listed ? 1 : 0);
}

// This is a default-constructed, invalid QVariant; merged treats it as "delete this key".
const QVariant kAbsent;

// The passing rows mark each rule's edge. TotalSize 29999999 is left out, while 30000000 and 0 are
// kept. An empty MountPoint or VolumeName, or the names iSCPreboot, xART and Hardware, exclude a
// volume only with Ejectable false (missing counts as false). Update/mnt1, Data and VM mount
// points exclude it even when ejectable. The entry rows show that the list entry alone can exclude
// a volume.
INSTANTIATE_TEST_SUITE_P(
    EachRule, VolumeRules,
    ::testing::Values(
        RuleRow{"plain_usb_volume", {}, {}, true},
        RuleRow{"r1_entry_apple_boot", {{"Content", "Apple_Boot"}}, {}, false},
        RuleRow{"r1_entry_efi", {{"Content", "EFI"}}, {}, false},
        RuleRow{"r1_entry_corestorage", {{"Content", "Apple_CoreStorage"}}, {}, false},
        RuleRow{"r1_entry_apfs_store", {{"Content", "Apple_APFS"}}, {}, false},
        RuleRow{"r2_case_sensitive_apfs", {{"FilesystemName", "Case-sensitive APFS"}}, {}, false},
        RuleRow{"r3_entry_update_mnt1", {{"MountPoint", "/System/Volumes/Update/mnt1"}}, {}, false},
        RuleRow{"r3_entry_data", {{"MountPoint", "/System/Volumes/Data"}}, {}, false},
        RuleRow{"r5_disk_image_bus", {}, {{"BusProtocol", "Disk Image"}}, false},
        RuleRow{"r6_info_efi", {}, {{"Content", "EFI"}}, false},
        RuleRow{"r6_info_apple_boot", {}, {{"Content", "Apple_Boot"}}, false},
        RuleRow{"r7_unmounted_internal", {}, {{"MountPoint", ""}, {"Ejectable", false}}, false},
        RuleRow{"r7_unmounted_keys_missing", {}, {{"MountPoint", kAbsent}, {"Ejectable", kAbsent}}, false},
        RuleRow{"r7_unmounted_external_passes", {}, {{"MountPoint", ""}}, true},
        RuleRow{"r8_unnamed_internal", {}, {{"VolumeName", ""}, {"Ejectable", false}}, false},
        RuleRow{"r8_unnamed_internal_size0_passes",
                {},
                {{"VolumeName", ""}, {"Ejectable", false}, {"TotalSize", 0}},
                true},
        RuleRow{"r8_unnamed_external_passes", {}, {{"VolumeName", ""}}, true},
        RuleRow{"r9_update_mnt1_even_external", {}, {{"MountPoint", "/System/Volumes/Update/mnt1"}}, false},
        RuleRow{"r10_update", {}, {{"MountPoint", "/System/Volumes/Update"}, {"Ejectable", false}}, false},
        RuleRow{"r10_iscpreboot",
                {},
                {{"MountPoint", "/System/Volumes/iSCPreboot"}, {"Ejectable", false}},
                false},
        RuleRow{"r10_xarts", {}, {{"MountPoint", "/System/Volumes/xarts"}, {"Ejectable", false}}, false},
        RuleRow{
            "r10_hardware", {}, {{"MountPoint", "/System/Volumes/Hardware"}, {"Ejectable", false}}, false},
        RuleRow{"r10_external_passes", {}, {{"MountPoint", "/System/Volumes/Update"}}, true},
        RuleRow{"r11_data_even_external", {}, {{"MountPoint", "/System/Volumes/Data"}}, false},
        RuleRow{"r11_vm_even_external", {}, {{"MountPoint", "/System/Volumes/VM"}}, false},
        RuleRow{"r12_20MB", {}, {{"TotalSize", 20000000}}, false},
        RuleRow{"r12_one_byte", {}, {{"TotalSize", 1}}, false},
        RuleRow{"r12_just_below_30MB", {}, {{"TotalSize", 29999999}}, false},
        RuleRow{"r12_exactly_30MB_passes", {}, {{"TotalSize", 30000000}}, true},
        RuleRow{"r12_size0_passes", {}, {{"TotalSize", 0}}, true},
        RuleRow{"r13_iscpreboot_internal", {}, {{"VolumeName", "iSCPreboot"}, {"Ejectable", false}}, false},
        RuleRow{"r13_xart_internal", {}, {{"VolumeName", "xART"}, {"Ejectable", false}}, false},
        RuleRow{"r13_hardware_internal", {}, {{"VolumeName", "Hardware"}, {"Ejectable", false}}, false},
        RuleRow{"r13_hardware_external_passes", {}, {{"VolumeName", "Hardware"}}, true},
        RuleRow{"r14_preboot_unmounted", {}, {{"VolumeName", "Preboot"}, {"MountPoint", ""}}, false},
        RuleRow{"r14_recovery_unmounted", {}, {{"VolumeName", "Recovery"}, {"MountPoint", ""}}, false},
        RuleRow{"r14_vm_unmounted", {}, {{"VolumeName", "VM"}, {"MountPoint", ""}}, false},
        RuleRow{"r14_preboot_mounted_passes", {}, {{"VolumeName", "Preboot"}}, true}),
    [](const ::testing::TestParamInfo<RuleRow>& row) { return std::string(row.param.name); });

// There are three entries. disk4s2 has info, disk4s3 has none, so its lookup fails, and disk4s4's
// list Content is EFI.
TEST_F(VolumeManager, UnreadableInfoLeavesTheVolumeOutWithoutAsking) {
    diskutil_.setDisks({disk({kEntry, merged(kEntry, {{"DeviceIdentifier", "disk4s3"}}),
                              merged(kEntry, {{"DeviceIdentifier", "disk4s4"}, {"Content", "EFI"}})})});
    diskutil_.setInfo("disk4s2", kInfo);
    const auto volumes = enumerate();
    ASSERT_EQ(volumes.size(), 1);
    // volumePath carries the device identifier, not the mount point.
    EXPECT_EQ(volumes[0].value("volumePath"), "disk4s2");
    // Lookups use the /dev/ node and follow list order. disk4s3 is looked up and then dropped,
    // while disk4s4 is dropped by its list entry before any lookup.
    EXPECT_EQ(diskutil_.calls(),
              (QStringList{"list -plist", "info -plist /dev/disk4s2", "info -plist /dev/disk4s3"}))
        << "an entry left out by the list alone is never looked up";
}

TEST_F(VolumeManager, HelperVolumesOfTheDisksOwnBooterAndRecoveryAreLeftOut) {
    // Builds a list entry that lives only under the APFSVolumes key, mounted at /Volumes/<name>.
    const auto apfs = [](const char* id, const char* name) {
        return QVariantMap{
            {"DeviceIdentifier", id}, {"VolumeName", name}, {"MountPoint", QString("/Volumes/") + name}};
    };
    // Builds an info answer from kInfo with the volume's id, name and mount point, plus any extra
    // keys.
    const auto info = [](const char* id, const char* name, QVariantMap extra = {}) {
        return merged(kInfo, merged({{"DeviceIdentifier", id},
                                     {"VolumeName", name},
                                     {"MountPoint", QString("/Volumes/") + name},
                                     {"Content", "41504653-0000-11AA-AA11-00306543ECAC"}},
                                    extra));
    };
    // disk5 has an empty Partitions list and disk6 has no Partitions key. In both cases the
    // volumes are still found under APFSVolumes.
    diskutil_.setDisks({
        QVariantMap{{"DeviceIdentifier", "disk5"},
                    {"Content", "EF57347C-0000-11AA-AA11-00306543ECAC"},
                    {"Partitions", QVariantList{}},
                    {"APFSVolumes", QVariantList{apfs("disk5s1", "VM"), apfs("disk5s2", "Preboot"),
                                                 apfs("disk5s3", "Recovery"), apfs("disk5s4", "Preboot")}}},
        QVariantMap{{"DeviceIdentifier", "disk6"},
                    {"Content", "EF57347C-0000-11AA-AA11-00306543ECAC"},
                    {"APFSVolumes", QVariantList{apfs("disk6s2", "Preboot")}}},
    });
    // The identifiers come from the first helper volume of each disk; later ones do not change them.
    diskutil_.setInfo("disk5s1",
                      info("disk5s1", "VM",
                           {{"BooterDeviceIdentifier", "disk5s2"}, {"RecoveryDeviceIdentifier", "disk5s3"}}));
    // This booter identifier is ignored, because disk5s1 already set them. That is why disk5s4
    // survives and disk5s2 and disk5s3 are dropped.
    diskutil_.setInfo("disk5s2", info("disk5s2", "Preboot", {{"BooterDeviceIdentifier", "disk5s4"}}));
    diskutil_.setInfo("disk5s3", info("disk5s3", "Recovery"));
    diskutil_.setInfo("disk5s4", info("disk5s4", "Preboot", {{"BooterDeviceIdentifier", "disk5s4"}}));
    // disk6 gives no helper identifiers, so its Preboot volume is kept. The exclusion applies per
    // disk.
    diskutil_.setInfo("disk6s2", info("disk6s2", "Preboot"));
    QStringList listed;
    for (const QVariantMap& v : enumerate()) {
        listed << v.value("volumePath").toString();
    }
    // The result keeps the order of the list document.
    EXPECT_EQ(listed, (QStringList{"disk5s1", "disk5s4", "disk6s2"}));
}

TEST_F(VolumeManager, WholeDisksCountAsVolumesOnlyWithAFileSystem) {
    // disk2's empty Content marks a file system on the whole disk. disk3's volume is kEntry, so it
    // appears as disk4s2. disk7 has a scheme and no volumes.
    diskutil_.setDisks({
        QVariantMap{{"DeviceIdentifier", "disk2"}, {"Content", ""}},  // a file system on the whole disk
        QVariantMap{{"DeviceIdentifier", "disk3"},
                    {"Content", "EF57347C-0000-11AA-AA11-00306543ECAC"},
                    {"Partitions", QVariantList{}},
                    {"APFSVolumes", QVariantList{kEntry}}},
        QVariantMap{{"DeviceIdentifier", "disk7"},
                    {"Content", "GUID_partition_scheme"},
                    {"Partitions", QVariantList{}}},
    });
    // The whole disk is taken as it is: the volume rules apply to list entries only.
    diskutil_.setInfo(
        "disk2",
        merged(kInfo, {{"DeviceIdentifier", "disk2"}, {"BusProtocol", "Disk Image"}, {"TotalSize", 5000}}));
    // disk3 is not listed even with readable info, because its Content is not empty.
    diskutil_.setInfo("disk3",
                      {{"DeviceIdentifier", "disk3"}, {"Content", "EF57347C-0000-11AA-AA11-00306543ECAC"}});
    diskutil_.setInfo("disk4s2", kInfo);
    const auto volumes = enumerate();
    // disk2 is kept even though a list entry with the Disk Image bus and 5000 bytes would fail the
    // rules.
    ASSERT_EQ(volumes.size(), 2);
    EXPECT_EQ(volumes[0].value("volumePath"), "disk2");
    EXPECT_EQ(volumes[1].value("volumePath"), "disk4s2");
    EXPECT_FALSE(diskutil_.calls().contains("info -plist /dev/disk7"))
        << "a disk with a scheme and no volumes";
}

TEST_F(VolumeManager, OneVolumeIsMarkedAfterTheSystemVolumeIsRecognised) {
    // The simulated state places "/" on disk1s1, which is none of the listed volumes. The mark
    // therefore comes from the position reached during enumeration, not from matching identifiers.
    sim_.writeFile("/.sim/state.plist",
                   platform::PropertyList::toXml(QVariantMap{
                       {"Disks", QVariantList{QVariantMap{
                                     {"DeviceIdentifier", "disk1"},
                                     {"Partitions", QVariantList{QVariantMap{{"DeviceIdentifier", "disk1s1"},
                                                                             {"MountPoint", "/"}}}}}}}}));
    QVariantList entries;
    // Three identical volumes differ only in their identifier, so all of them pass the rules.
    for (const char* id : {"disk4s1", "disk4s2", "disk4s3"}) {
        entries.append(merged(kEntry, {{"DeviceIdentifier", id}}));
        diskutil_.setInfo(id, merged(kInfo, {{"DeviceIdentifier", id}}));
    }
    diskutil_.setDisks({disk(entries)});
    QStringList marks;
    for (const QVariantMap& v : enumerate()) {
        marks << v.value("OSvolume").toString();
    }
    // The File Manager's volume 1 is "/": found while looking at the entry at position 1.
    EXPECT_EQ(marks, (QStringList{"NO", "YES", "NO"}));
    // A second enumeration marks the same position again, so the recognition state from the first
    // enumeration does not carry over.
    EXPECT_EQ(enumerate().at(1).value("OSvolume"), "YES") << "reset for each enumeration";
}

TEST_F(VolumeManager, UnreadableListIsAnEmptyListThatSaysSo) {
    diskutil_.setDisks({});
    CVolumeMgr manager;
    // The default in value_or holds one empty map, so isEmpty() proves that a value was returned
    // rather than nullopt.
    EXPECT_TRUE(manager.enumDiskVolumesInfo().value_or(QList<QVariantMap>{{}}).isEmpty());
    EXPECT_FALSE(manager.listUnreadable()) << "a list without volumes was read";
    // Without list.plist the fake tool has no list to print, which makes the list unreadable.
    QFile::remove(qEnvironmentVariable("FAKE_DISKUTIL_DIR") + "/list.plist");
    // Clears the busy flag, since another enumeration within the same second would be refused.
    manager.changeIValue();
    EXPECT_TRUE(manager.enumDiskVolumesInfo().value_or(QList<QVariantMap>{{}}).isEmpty());
    // The result is still an empty list. Only listUnreadable tells the two cases apart.
    EXPECT_TRUE(manager.listUnreadable());
}

TEST_F(VolumeManager, BusyFlagHoldsEnumerationsApartWithoutARace) {
    diskutil_.setDisks({});
    CVolumeMgr manager;
    ASSERT_TRUE(manager.enumDiskVolumesInfo());
    // While the flag is set, a call returns nullopt instead of a list.
    EXPECT_FALSE(manager.enumDiskVolumesInfo()) << "within the same second";
    EXPECT_FALSE(CVolumeMgr().enumDiskVolumesInfo()) << "the flag is shared by every manager";
    // Polls for up to 3000 ms until a fresh manager is allowed to enumerate again.
    EXPECT_TRUE(testsupport::waitUntil([&] { return CVolumeMgr().enumDiskVolumesInfo().has_value(); }, 3000))
        << "cleared about a second later by the main thread";

    // Clears the flag so that the eight threads race for a single enumeration.
    manager.changeIValue();
    std::atomic<int> lists{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        // Each thread adds 1 if it got a list and 0 if it was refused. A total of exactly 1 shows
        // that setting the flag is atomic.
        callers.emplace_back([&] { lists += CVolumeMgr().enumDiskVolumesInfo().has_value(); });
    }
    for (auto& c : callers) {
        c.join();
    }
    EXPECT_EQ(lists.load(), 1);
}

TEST(VolumeDictionary, FromDiskutilInfo) {
    CVolumeMgr manager;
    const QVariantMap apfs{{"DeviceIdentifier", "disk3s5"},
                           {"VolumeName", ""},
                           {"FreeSpace", 0},
                           {"APFSContainerFree", 389000000000LL},
                           {"TotalSize", 494384795648LL},
                           {"Ejectable", false},
                           {"Writable", true},
                           {"FilesystemName", "APFS"}};
    // FreeSpace is 0 here, and the result takes APFSContainerFree instead. Sizes become decimal
    // strings, and the readable sizes use units of 10^9 (494384795648 gives "494.38 GB"). The
    // empty name becomes "Untitled".
    const QVariantMap volume = manager.MakeVolumeInfo(apfs);
    const QVariantMap expected{{"FreeSpace", "389000000000"},
                               {"TotalSize", "494384795648"},
                               {"OSvolume", "NO"},
                               {"volumeName", "Untitled"},
                               {"volumePath", "disk3s5"},
                               {"volumeTotalSize", "494.38 GB"},
                               {"volumeFreeSize", "389.00 GB"},
                               {"Writable", true},
                               {"Ejectable", false},
                               {"FilesystemName", "APFS"}};
    EXPECT_EQ(volume, expected) << "absent tool keys stay absent";

    // Even an empty map gets zero sizes, "0 byte" texts, OSvolume "NO" and the default name. It
    // gets no volumePath.
    const QVariantMap bare = manager.MakeVolumeInfo({});
    EXPECT_EQ(bare, (QVariantMap{{"FreeSpace", "0"},
                                 {"TotalSize", "0"},
                                 {"OSvolume", "NO"},
                                 {"volumeName", "Untitled"},
                                 {"volumeTotalSize", "0 byte"},
                                 {"volumeFreeSize", "0 byte"}}));
}

TEST(VolumeDictionary, FillsTheDiskToolsRecord) {
    CVolumeMgr manager;
    // volumeObjFromVolumeInfo reads back the keys written by MakeVolumeInfo.
    const VolumeObj volume = volumeObjFromVolumeInfo(manager.MakeVolumeInfo(kInfo));
    EXPECT_EQ(volume.volumeName, "USB");
    EXPECT_EQ(volume.volumePath, "disk4s2");
    EXPECT_EQ(volume.volumeMountPoint, "/Volumes/USB");
    // 16000000000 / 10^9 is printed with two decimals.
    EXPECT_EQ(volume.volumeTotalSize, "16.00 GB");
    EXPECT_EQ(volume.volumeFreeSize, "15.00 GB");
    EXPECT_EQ(volume.volumeTotalSizeNum, 16000000000LL);
    EXPECT_EQ(volume.volumeFreeSizeNum, 15000000000LL);
    EXPECT_EQ(volume.BusProtocol, "USB");
    // diskType comes from FilesystemName, volRootDir from DeviceNode and parentWholeDisk from
    // ParentWholeDisk.
    EXPECT_EQ(volume.diskType, "ExFAT");
    EXPECT_EQ(volume.volRootDir, "/dev/disk4s2");
    EXPECT_EQ(volume.parentWholeDisk, "disk4");
    EXPECT_EQ(volume.diskUUID, "7A1C0D8E-0001-4E2B-9C3D-5F6A7B8C9D0E");
    EXPECT_TRUE(volume.bCanEject);
    EXPECT_TRUE(volume.isWritable);
    EXPECT_TRUE(volume.volumeType.isEmpty()) << "filled by the picker and the clone engine only";
}

TEST(DiskTree, ListsDisksAndPartitionsPlainly) {
    FakeDiskUtil diskutil;
    diskutil.setDisks(
        {disk(
             {kEntry, QVariantMap{{"DeviceIdentifier", "disk4s1"}, {"Content", "EFI"}, {"Size", 209715200}}}),
         QVariantMap{{"DeviceIdentifier", "disk5"}, {"Size", 7}, {"TotalSize", 8}},
         QVariantMap{{"DeviceIdentifier", "disk6"}, {"Content", ""}, {"Size", 9}}});
    // Each disk becomes {name, size, partitions}, and each partition becomes {name, size,
    // mountPoint}.
    const QVariantList tree = CVolumeMgr().listAllDisksAndPartitions();
    ASSERT_EQ(tree.size(), 3);
    const QVariantList partitions = tree[0].toMap().value("partitions").toList();
    ASSERT_EQ(partitions.size(), 2);
    EXPECT_EQ(partitions[0].toMap(),
              (QVariantMap{{"name", "USB"}, {"size", QVariant()}, {"mountPoint", "/Volumes/USB"}}));
    // The EFI partition has no VolumeName or MountPoint, so both read as empty strings.
    EXPECT_EQ(partitions[1].toMap(), (QVariantMap{{"name", ""}, {"size", 209715200}, {"mountPoint", ""}}));
    // disk5 has both keys, and TotalSize 8 wins over Size 7. A missing Partitions key gives an
    // empty list.
    EXPECT_EQ(tree[1].toMap(), (QVariantMap{{"name", "disk5"}, {"size", 8}, {"partitions", QVariantList{}}}));
    EXPECT_EQ(tree[2].toMap(), (QVariantMap{{"name", "disk6"}, {"size", 9}, {"partitions", QVariantList{}}}))
        << "a whole disk as diskutil lists it: no TotalSize, no Partitions without a scheme";

    QFile::remove(qEnvironmentVariable("FAKE_DISKUTIL_DIR") + "/list.plist");
    // If the list cannot be read, the result is an empty tree.
    EXPECT_TRUE(CVolumeMgr().listAllDisksAndPartitions().isEmpty());
}

}  // namespace

namespace {

TEST(DiskInfo, LookupsThroughTheirRunners) {
    FakeDiskUtil diskutil;
    diskutil.setInfo("disk4s2", kInfo);
    // CVolumeMgr looks up /dev/<id>, while KVPublicUtilities passes the identifier unchanged. Both
    // return the info map as the tool printed it.
    EXPECT_EQ(CVolumeMgr().KVGetDiskInfo("disk4s2"), kInfo);
    EXPECT_EQ(KVPublicUtilities::KVGetDiskInfo("disk4s2"), kInfo);
    // The fake tool answers an unknown disk with an error document, which reads as nothing.
    EXPECT_FALSE(CVolumeMgr().KVGetDiskInfo("disk9")) << "diskutil's error document is no information";
    EXPECT_FALSE(CVolumeMgr().KVGetDiskInfo(QString()));
    EXPECT_FALSE(KVPublicUtilities::KVGetDiskInfo(QString()));
    // An empty identifier runs no command at all, so the log holds only three lookups.
    EXPECT_EQ(diskutil.calls(),
              (QStringList{"info -plist /dev/disk4s2", "info -plist disk4s2", "info -plist /dev/disk9"}));
}

}  // namespace
