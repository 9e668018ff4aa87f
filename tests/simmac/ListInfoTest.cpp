/*
 * Checks the simulated diskutil's `list -plist` and `info -plist` output against the key sets,
 * types and cross-key equalities a caller relies on. Each test builds a SimMac from a machine
 * preset, may attach device presets, and reads the property lists back through mac.list() or
 * mac.info(). A raw mac.run() of the tool path is used where the exit code, stderr or the literal
 * XML matter. A parameterised suite walks every node of several machine/device pairs, while single
 * tests pin the default layout, error documents, root resolution, escaping, used-space accounting
 * and keys added with simctl set.
 */
#include "tests/support/SimMac.h"

#include "tests/simmac/TreeCase.h"

#include "platform/PropertyList.h"

#include <gtest/gtest.h>

using testsupport::SimMac;

namespace {

// Tool path for raw runs, used when a test needs the exit code, stderr or unparsed bytes rather
// than the parsed map that mac.info() and mac.list() return.
const QString kDiskutil = QStringLiteral("/usr/sbin/diskutil");

// Keys `info -plist` gives for every node, with their types.
const QList<QPair<const char*, QMetaType::Type>> kAlwaysKeys{
    {"DeviceIdentifier", QMetaType::QString},
    {"DeviceNode", QMetaType::QString},
    {"WholeDisk", QMetaType::Bool},
    {"ParentWholeDisk", QMetaType::QString},
    {"Size", QMetaType::LongLong},
    {"TotalSize", QMetaType::LongLong},
    {"BusProtocol", QMetaType::QString},
    {"Internal", QMetaType::Bool},
    {"Ejectable", QMetaType::Bool},
    {"Removable", QMetaType::Bool},
    {"RemovableMedia", QMetaType::Bool},
    {"RemovableMediaOrExternalDevice", QMetaType::Bool},
    {"SolidState", QMetaType::Bool},
    {"VirtualOrPhysical", QMetaType::QString},
    {"MediaName", QMetaType::QString},
    {"IORegistryEntryName", QMetaType::QString},
    {"MediaType", QMetaType::QString},
    {"DeviceBlockSize", QMetaType::LongLong},
    {"WritableMedia", QMetaType::Bool},
    {"OSInternalMedia", QMetaType::Bool},
    {"RAIDMaster", QMetaType::Bool},
    {"RAIDSlice", QMetaType::Bool},
    {"Content", QMetaType::QString},
    {"MountPoint", QMetaType::QString},
    {"VolumeName", QMetaType::QString},
    {"FreeSpace", QMetaType::LongLong},
    {"Writable", QMetaType::Bool},
    {"WritableVolume", QMetaType::Bool},
};

// Required in addition on any node whose info has a FilesystemName; container nodes are checked
// below to lack that key.
const QList<QPair<const char*, QMetaType::Type>> kFileSystemKeys{
    {"FilesystemType", QMetaType::QString},
    {"FilesystemName", QMetaType::QString},
    {"FilesystemUserVisibleName", QMetaType::QString},
    {"VolumeUUID", QMetaType::QString},
};

// Required only on nodes whose Content the test marks as apfsVolume.
const QList<QPair<const char*, QMetaType::Type>> kApfsVolumeKeys{
    {"APFSContainerReference", QMetaType::QString}, {"APFSPhysicalStores", QMetaType::QVariantList},
    {"APFSContainerSize", QMetaType::LongLong},     {"APFSContainerFree", QMetaType::LongLong},
    {"CapacityInUse", QMetaType::LongLong},
};

// ASSERT_TRUE inside this void helper returns from the helper only, so a missing key skips that
// key's type check and the remaining keys of this list, but the calling test goes on with its next
// check.
void expectKeys(const QVariantMap& info, const QList<QPair<const char*, QMetaType::Type>>& keys) {
    for (const auto& [key, type] : keys) {
        ASSERT_TRUE(info.contains(QLatin1String(key)))
            << key << " missing for " << info.value("DeviceIdentifier").toString().toStdString();
        // typeId() compares the stored type itself, so a size stored as Int instead of LongLong
        // fails here even though toLongLong() would have converted it.
        EXPECT_EQ(info.value(QLatin1String(key)).typeId(), type)
            << key << " of " << info.value("DeviceIdentifier").toString().toStdString();
    }
}

// One EveryNode parameter: a machine preset and one device preset attached to it, so external
// device nodes are walked together with the machine's own disks.
struct Machine {
    const char* mac;
    const char* device;  // a device preset attached as well
};

class EveryNode : public ::testing::TestWithParam<Machine> {};

// Every node of every preset answers `info` with the keys and types of its kind, and the listing and the
// info agree on what exists.
TEST_P(EveryNode, InfoHasTheKeysOfItsKind) {
    SimMac mac(QString::fromLatin1(GetParam().mac));
    // Attached before list() is read, so the device's nodes are part of AllDisks and get the same
    // checks.
    mac.attach(QString::fromLatin1(GetParam().device));
    const QVariantMap list = mac.list();
    const QStringList all = list.value("AllDisks").toStringList();
    ASSERT_FALSE(all.isEmpty());
    for (const QString& id : all) {
        const QVariantMap info = mac.info(id);
        ASSERT_FALSE(info.isEmpty()) << id.toStdString();
        // info() returns only the parsed map, so the tool is run once more just to read stderr;
        // any text there fails the node.
        const QByteArray warned = mac.run(kDiskutil, {"info", "-plist", id}).err;
        EXPECT_TRUE(warned.isEmpty())
            << id.toStdString() << ": every volume has its folder: " << warned.toStdString();
        expectKeys(info, kAlwaysKeys);
        EXPECT_EQ(info.value("DeviceIdentifier").toString(), id);
        EXPECT_EQ(info.value("DeviceNode").toString(), "/dev/" + id);
        // In info, TotalSize must equal Size on every node; the listing's entries, checked after
        // the loop, carry Size only.
        EXPECT_EQ(info.value("TotalSize"), info.value("Size"));
        if (info.contains("FilesystemName")) {
            expectKeys(info, kFileSystemKeys);
        }
        // For the Content treated as an APFS volume, Size is the container's size, FreeSpace is 0
        // and DiskUUID repeats VolumeUUID.
        const bool apfsVolume = info.value("Content") == "41504653-0000-11AA-AA11-00306543ECAC";
        if (apfsVolume) {
            expectKeys(info, kApfsVolumeKeys);
            EXPECT_EQ(info.value("DiskUUID"), info.value("VolumeUUID")) << id.toStdString();
            EXPECT_EQ(info.value("Size"), info.value("APFSContainerSize"));
            EXPECT_EQ(info.value("FreeSpace").toLongLong(), 0);
        }
        // A node with this Content must have no file system, name itself as APFSContainerReference
        // and report itself Virtual.
        if (info.value("Content") == "EF57347C-0000-11AA-AA11-00306543ECAC") {
            EXPECT_FALSE(info.contains("FilesystemName")) << "a container has no file system";
            EXPECT_EQ(info.value("APFSContainerReference").toString(), id);
            EXPECT_EQ(info.value("VirtualOrPhysical").toString(), "Virtual");
        }
        // Ties the two outputs together node by node: info's WholeDisk is true exactly for ids in
        // the listing's WholeDisks.
        EXPECT_EQ(info.value("WholeDisk").toBool(), list.value("WholeDisks").toStringList().contains(id));
    }
    // Whole disks are listed with "Size" only, and with "Partitions" only when they have a scheme.
    for (const QVariant& value : list.value("AllDisksAndPartitions").toList()) {
        const QVariantMap disk = value.toMap();
        const QString content = disk.value("Content").toString();
        // Partitions must appear exactly when the entry is a container or its Content ends in
        // _partition_scheme, so a disk whose file system sits on the whole disk, such as usb-hfsx,
        // lists none.
        const bool container = content == "EF57347C-0000-11AA-AA11-00306543ECAC";
        EXPECT_TRUE(disk.contains("Size"));
        EXPECT_FALSE(disk.contains("TotalSize"));
        EXPECT_EQ(disk.contains("Partitions"), container || content.endsWith("_partition_scheme"))
            << disk.value("DeviceIdentifier").toString().toStdString();
    }
}

// Six pairs; intel-12 and intel-10.14 each appear twice, so two device kinds are walked on the
// same machine.
INSTANTIATE_TEST_SUITE_P(Presets, EveryNode,
                         ::testing::Values(Machine{"apple-silicon-13", "usb-apfs"},
                                           Machine{"intel-12", "usb-exfat"}, Machine{"intel-12", "usb-blank"},
                                           Machine{"intel-10.14", "usb-fat32-mbr"},
                                           Machine{"intel-10.12-hfs", "usb-hfsx"},
                                           Machine{"intel-10.14", "usb-cs-encrypted"}));

// The default preset has four whole disks in number order; disk3 is the APFS container, and the
// root mount is its snapshot disk3s1s1.
TEST(DiskutilList, ListsDisksInNumberOrderWithTheirNodes) {
    SimMac mac;
    const QVariantMap list = mac.list();
    EXPECT_EQ(list.value("WholeDisks").toStringList(), (QStringList{"disk0", "disk1", "disk2", "disk3"}));
    const QStringList all = list.value("AllDisks").toStringList();
    // AllDisks lists each whole disk followed by its partitions, so disk0's three slices come
    // before disk1.
    EXPECT_EQ(all.mid(0, 4), (QStringList{"disk0", "disk0s1", "disk0s2", "disk0s3"}));
    // A snapshot node is listed after the volume it belongs to.
    EXPECT_LT(all.indexOf("disk3s1"), all.indexOf("disk3s1s1"));
    const QVariantList entries = list.value("AllDisksAndPartitions").toList();
    ASSERT_EQ(entries.size(), 4);
    // Index 3 is disk3, the container, because entries follow whole-disk number order.
    const QVariantMap container = entries.at(3).toMap();
    EXPECT_EQ(container.value("Content").toString(), "EF57347C-0000-11AA-AA11-00306543ECAC");
    // size() is 0 for an empty or a missing array alike; the presence of Partitions on containers
    // is checked in the EveryNode listing loop.
    EXPECT_EQ(container.value("Partitions").toList().size(), 0)
        << "containers list an empty Partitions array";
    EXPECT_EQ(container.value("APFSPhysicalStores").toList().value(0).toMap().value("DeviceIdentifier"),
              "disk0s2");
    const QVariantList volumes = container.value("APFSVolumes").toList();
    ASSERT_GE(volumes.size(), 2);
    // Volume order matters: the system volume comes first, then its snapshot, which alone carries
    // the "/" mount and is linked back through MountedSnapshots.
    const QVariantMap system = volumes.at(0).toMap();
    const QVariantMap snapshot = volumes.at(1).toMap();
    EXPECT_FALSE(system.contains("MountPoint")) << "the sealed system volume itself is not mounted";
    EXPECT_EQ(snapshot.value("DeviceIdentifier"), "disk3s1s1");
    EXPECT_EQ(snapshot.value("MountPoint"), "/");
    EXPECT_EQ(system.value("MountedSnapshots").toList().value(0).toMap().value("SnapshotBSD"), "disk3s1s1");
    for (const QVariant& v : volumes) {
        const QVariantMap entry = v.toMap();
        // Each APFS volume entry reports the container's Size, never TotalSize or FilesystemName,
        // in contrast to the info output checked in EveryNode.
        EXPECT_EQ(entry.value("Size"), container.value("Size")) << "APFS volumes list their container's size";
        EXPECT_FALSE(entry.contains("TotalSize"));
        EXPECT_FALSE(entry.contains("FilesystemName"));
        EXPECT_EQ(entry.value("DiskUUID"), entry.value("VolumeUUID"));
    }
    // VolumesFromDisks holds names of mounted volumes only, so the Recovery volume, unmounted
    // here, is absent.
    const QStringList mounted = list.value("VolumesFromDisks").toStringList();
    EXPECT_TRUE(mounted.contains("Macintosh HD - Data"));
    EXPECT_FALSE(mounted.contains("Recovery"));
}

TEST(DiskutilList, PartitionEntriesCarryVolumeKeysOnlyWithAFileSystem) {
    SimMac mac(QStringLiteral("intel-12"));
    const QString mbr = mac.attach("usb-fat32-mbr");
    // Entry 0 is disk0, the machine's own lowest-numbered disk, not the attached MBR disk; its
    // second partition holds no file system.
    const QVariantList partitions =
        mac.list().value("AllDisksAndPartitions").toList().at(0).toMap().value("Partitions").toList();
    const QVariantMap efi = partitions.at(0).toMap();
    const QVariantMap store = partitions.at(1).toMap();
    EXPECT_EQ(efi.value("VolumeName"), "EFI");
    EXPECT_FALSE(efi.contains("MountPoint"));
    // A partition without a file system has no volume keys but still carries DiskUUID, which the
    // MBR partition checked below lacks.
    EXPECT_FALSE(store.contains("VolumeName"));
    EXPECT_FALSE(store.contains("VolumeUUID"));
    EXPECT_TRUE(store.contains("DiskUUID"));
    const QVariantMap fat = mac.info(mbr + "s1");
    EXPECT_FALSE(fat.contains("DiskUUID")) << "MBR partitions have no partition UUID";
    EXPECT_EQ(fat.value("Content"), "DOS_FAT_32");
    EXPECT_EQ(fat.value("FilesystemName"), "MS-DOS FAT32");
    EXPECT_EQ(fat.value("FilesystemUserVisibleName"), "MS-DOS (FAT32)");
    EXPECT_EQ(fat.value("FilesystemType"), "msdos");
}

// listOf falls back to an empty map when stdout isn't a dictionary, so a parse failure shows as
// failed value checks rather than a crash.
TEST(DiskutilList, RestrictedToOneWholeDiskOrAContainer) {
    SimMac mac;
    const QString usb = mac.attach("usb-apfs");
    const auto listOf = [&](const QString& dev) {
        const auto result = mac.run(kDiskutil, {"list", "-plist", dev});
        return platform::PropertyList::dictionaryFromBytes(result.out).value_or(QVariantMap());
    };
    const QVariantMap disk = listOf("/dev/" + usb);
    EXPECT_EQ(disk.value("WholeDisks").toStringList(), QStringList{usb});
    EXPECT_EQ(disk.value("AllDisks").toStringList(), (QStringList{usb, usb + "s1", usb + "s2"}));
    // The container is found through the APFSContainerReference that info reports for the attached
    // disk's second slice.
    const QString container = mac.info(usb + "s2").value("APFSContainerReference").toString();
    const QVariantMap ofContainer = listOf("/dev/" + container);
    // Listing a container yields one entry holding that container's single volume.
    EXPECT_EQ(ofContainer.value("AllDisksAndPartitions")
                  .toList()
                  .at(0)
                  .toMap()
                  .value("APFSVolumes")
                  .toList()
                  .size(),
              1);
    // A volume id, given here without /dev/, lists its container as the only whole disk.
    EXPECT_EQ(listOf(container + "s1").value("WholeDisks").toStringList(), QStringList{container})
        << "an APFS volume stands for its container";
    // An unknown disk gives exit code 1 and still an error dictionary on stdout.
    const auto unknown = mac.run(kDiskutil, {"list", "-plist", "disk99"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(platform::PropertyList::dictionaryFromBytes(unknown.out)
                  .value_or(QVariantMap())
                  .value("ErrorMessage"),
              "Could not find disk: disk99");
}

// An identifier, a mount path, a bare word and a UUID-shaped string that match nothing all get
// exit code 1 and a dictionary whose ErrorMessage repeats the argument verbatim.
TEST(DiskutilInfo, UnknownDeviceGivesTheErrorDocument) {
    SimMac mac;
    for (const QString& dev :
         {QStringLiteral("disk42"), QStringLiteral("/Volumes/Nope"), QStringLiteral("junk"),
          QStringLiteral("00000000-0000-0000-0000-000000000000")}) {
        const auto result = mac.run(kDiskutil, {"info", "-plist", dev});
        EXPECT_EQ(result.exitCode, 1) << dev.toStdString();
        const QVariantMap doc =
            platform::PropertyList::dictionaryFromBytes(result.out).value_or(QVariantMap());
        EXPECT_EQ(doc.value("Error"), true);
        EXPECT_EQ(doc.value("ErrorMessage"), "Could not find disk: " + dev);
        EXPECT_EQ(doc.value("ExitCode"), 1);
    }
}

// On the default machine "/" resolves to the sealed, read-only snapshot disk3s1s1, not to its
// volume disk3s1.
TEST(DiskutilInfo, RootIsTheSealedSnapshotOnNewSystems) {
    SimMac mac;
    const QVariantMap root = mac.info("/");
    EXPECT_EQ(root.value("DeviceIdentifier"), "disk3s1s1");
    EXPECT_EQ(root.value("APFSSnapshot"), true);
    EXPECT_EQ(root.value("Sealed"), "Yes");
    EXPECT_EQ(root.value("Writable"), false);
    EXPECT_EQ(root.value("WritableMedia"), false);
    EXPECT_EQ(root.value("ParentWholeDisk"), "disk3");
    EXPECT_EQ(root.value("BooterDeviceIdentifier"), "disk3s2");
    EXPECT_EQ(root.value("RecoveryDeviceIdentifier"), "disk3s3");
    EXPECT_EQ(root.value("BusProtocol"), "Apple Fabric");
    // Used space is container size minus container free; it must pass the threshold, which
    // requires the Data volume's usage to be counted in the shared container.
    const qint64 used =
        root.value("APFSContainerSize").toLongLong() - root.value("APFSContainerFree").toLongLong();
    EXPECT_GT(used, 110000000000) << "the Data volume's space counts towards the container";
    // A /Volumes path with a trailing slash resolves to the same snapshot as "/".
    EXPECT_EQ(mac.info("/Volumes/Macintosh HD/").value("DeviceIdentifier"), "disk3s1s1");
}

// On the HFS+ preset the root is the partition disk0s2 itself, with no booter key, VolumeSize
// equal to Size and a positive FreeSpace, unlike APFS volumes, whose FreeSpace is 0.
TEST(DiskutilInfo, OldSystemsMountTheirSystemVolumeAtRoot) {
    SimMac hfs(QStringLiteral("intel-10.12-hfs"));
    const QVariantMap root = hfs.info("/");
    EXPECT_EQ(root.value("DeviceIdentifier"), "disk0s2");
    EXPECT_EQ(root.value("FilesystemName"), "Journaled HFS+");
    EXPECT_EQ(root.value("RecoveryDeviceIdentifier"), "disk0s3");
    EXPECT_FALSE(root.contains("BooterDeviceIdentifier"));
    EXPECT_EQ(root.value("VolumeSize"), root.value("Size"));
    EXPECT_GT(root.value("FreeSpace").toLongLong(), 0);
    EXPECT_EQ(hfs.info("disk0s3").value("Content"), "Apple_Boot");
}

class UsedSpace : public ::testing::TestWithParam<TreeCase> {};

// Free space must drop by exactly the file's size, so folders and the dangling link count for
// nothing, whatever the names' bytes or the tree's depth.
TEST_P(UsedSpace, CountsEveryFileOnTheVolumeAndNoLink) {
    SimMac mac;
    const QString disk = mac.attach("usb-exfat");
    const qint64 before = mac.info(disk + "s2").value("FreeSpace").toLongLong();
    // The tree is written into the host folder that backs the mounted /Volumes/USB.
    plantTree(mac.host("/Volumes/USB"), GetParam());
    const auto info = mac.run(kDiskutil, {"info", "-plist", disk + "s2"});
    EXPECT_EQ(platform::PropertyList::dictionaryFromBytes(info.out)
                  .value_or(QVariantMap())
                  .value("FreeSpace")
                  .toLongLong(),
              before - GetParam().size);
    // Empty stderr shows that even the 400-level tree and the non-UTF-8 names were all listed.
    EXPECT_EQ(info.err, "") << "every folder can be listed";
    mac.setConfig("ComputeUsageFromFiles", false);
    // With file-based usage off, free space must exceed even the value before planting, so usage
    // then no longer comes from the files.
    EXPECT_GT(mac.info(disk + "s2").value("FreeSpace").toLongLong(), before);
}

// Test ids use each case's name, such as Trees/UsedSpace.PlainFile.
INSTANTIATE_TEST_SUITE_P(Trees, UsedSpace, ::testing::ValuesIn(kTreeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// "8T" is read as decimal, 8000000000000 bytes, and the container size expected in info is that
// less two fixed amounts.
TEST(DiskutilInfo, NamesAreEscapedAndSizesAre64BitIntegers) {
    SimMac mac;
    const QString disk = mac.attach("tb-ssd", {"--name", "A&B <x> \"ü\"", "--size", "8T"});
    // The last node in AllDisks belongs to the just-attached disk and carries the volume name.
    const QVariantMap info = mac.info(mac.list().value("AllDisks").toStringList().last());
    EXPECT_EQ(info.value("VolumeName"), "A&B <x> \"ü\"");
    EXPECT_EQ(info.value("APFSContainerSize").toLongLong(), 8000000000000 - 209715200 - 40960);
    const auto raw = mac.run(kDiskutil, {"list", "-plist"});
    // In the raw XML, &, < and > are escaped, quotes stay as they are, ü appears as its UTF-8
    // bytes, and the size is an <integer>.
    EXPECT_TRUE(raw.out.contains("<string>A&amp;B &lt;x&gt; \"\xc3\xbc\"</string>"));
    EXPECT_TRUE(raw.out.contains("<integer>8000000000000</integer>"));
}

// Keys set with simctl set are applied after computed ones: an unknown key is added, a known one
// overridden, and only on the node named, so sibling s1 keeps USB.
TEST(DiskutilInfo, ExtraKeysAreMergedLast) {
    SimMac mac;
    const QString disk = mac.attach("usb-exfat");
    mac.simctl({"set", disk, "SMARTStatus", "Verified"});
    mac.simctl({"set", disk + "s2", "BusProtocol", "Thunderbolt"});
    EXPECT_EQ(mac.info(disk).value("SMARTStatus"), "Verified");
    EXPECT_EQ(mac.info(disk + "s2").value("BusProtocol"), "Thunderbolt");
    EXPECT_EQ(mac.info(disk + "s1").value("BusProtocol"), "USB");
}

}  // namespace
