/*
 * Runs jobs::PrebootRepair against a simulated Mac, one table row per case. Each row prepares the
 * disk: it may be restored from the running system onto a fresh APFS container, and another drive
 * may already hold /Volumes/Preboot. The row can add a tool fault and sets the copy deadline
 * before the repair starts on another thread. The test then checks the outcome, the failure text
 * and the single cp call the repair made. Rows with whileCopying wait for cp to start, act on the
 * disk or the stop flag, then write the gate file so a held cp can go on. Copied rows also compare
 * the mounts before and after, and compare the copied dyld cache byte for byte with the running
 * system's.
 */
#include "services/jobs/PrebootRepair.h"

#include "tests/services/jobs/e2e/JobsSupport.h"

#include <QMap>

#include <future>

namespace {

using Calls = QList<QStringList>;
using Outcome = jobs::PrebootRepair::Outcome;
using testsupport::SimMac;
using testsupport::waitUntil;

// The copy's source. cp receives it with -av, and the destination receives "/." appended, so the
// folder lands as Cryptexes inside the destination.
const QString kCryptexes = QStringLiteral("/System/Volumes/Preboot/Cryptexes");
// The one file compared byte for byte, taken below each Preboot mount.
const QString kCacheFile = QStringLiteral("/Cryptexes/OS/System/Library/dyld/dyld_shared_cache_arm64e");
const QString kGate = QStringLiteral("/tmp/cp-gate");
// A cp held back by a delay tied to the gate file; the test writes the gate after whileCopying has
// run.
const QVariantMap kHeldCopy{{"Tool", "cp"}, {"Action", "delay"}, {"DelayMs", 600000}, {"UntilFile", kGate}};
// A cp that does not end by itself, so only the copy deadline or a stop can end the repair.
const QVariantMap kHungCopy{{"Tool", "cp"}, {"Action", "hang"}};

// The cryptexes go only where the cloned disk's own Preboot volume is mounted at that moment, or nowhere, and
// a repair that did not copy them says why.
struct RepairRow {
    const char* name;
    // When false, the disk stays exFAT, and the repair fails with the "no APFS container" reason.
    bool cloned;          // the disk holds a restored system (an APFS container with a Preboot volume)
    bool anotherPreboot;  // another drive's volume already sits at "/Volumes/Preboot"
    // Empty means no fault is added.
    QVariantMap fault;
    Outcome outcome;
    // Expected failure() text; it is empty for the Copied and Stopped rows.
    QString failure;
    QString copiedTo;  // cp's destination; empty: no cp
    // copyHangs sets this to 2 s so its hung cp fails quickly; the other rows keep 600 s.
    std::chrono::seconds copyDeadline{600};
    // Done once cp has started, while it is held.
    std::function<void(const SimMac& sim, const QString& disk, const platform::CancelFlag& stop)>
        whileCopying{};
};

// Prints only the row's name, so a failing parameter shows up by name.
void PrintTo(const RepairRow& row, std::ostream* out) {
    *out << row.name;
}

// Where volumes are mounted, by identifier.
QMap<QString, QString> mounts(const SimMac& sim) {
    // Maps each device identifier to its mount point and leaves unmounted volumes out, so
    // comparing two maps reveals a mount or unmount anywhere.
    QMap<QString, QString> found;
    for (const QVariant& disk : sim.list().value("AllDisksAndPartitions").toList()) {
        const QVariantMap map = disk.toMap();
        // Plain partitions and APFS volumes can both carry a MountPoint, so both lists are read.
        for (const QVariant& volume : map.value("Partitions").toList() + map.value("APFSVolumes").toList()) {
            if (const QString at = volume.toMap().value("MountPoint").toString(); !at.isEmpty()) {
                found.insert(volume.toMap().value("DeviceIdentifier").toString(), at);
            }
        }
    }
    return found;
}

class PrebootRepair : public ::testing::TestWithParam<RepairRow> {};

TEST_P(PrebootRepair, CopiesOnlyIntoTheTargetsOwnPreboot) {
    const RepairRow& row = GetParam();
    SimMac sim;
    // Attached first so that its "Preboot" volume holds /Volumes/Preboot, which sends the target's
    // Preboot to "/Volumes/Preboot 1".
    if (row.anotherPreboot) {
        sim.attach(QStringLiteral("usb-apfs"), {QStringLiteral("--name"), QStringLiteral("Preboot")});
    }
    const QString disk =
        sim.attach(QStringLiteral("usb-exfat"), {QStringLiteral("--size"), QStringLiteral("256G")});
    if (row.cloned) {
        // An APFS erase creates TavrunSystem, and restoring "/" onto it gives the disk the Preboot
        // volume a restored system has.
        ASSERT_EQ(sim.run("/usr/sbin/diskutil", {"eraseDisk", "APFS", "TavrunSystem", disk}).exitCode, 0);
        ASSERT_EQ(sim.run("/usr/sbin/asr", {"restore", "--source", "/", "--target", "/Volumes/TavrunSystem",
                                            "--erase", "--noprompt"})
                      .exitCode,
                  0);
    }
    if (!row.fault.isEmpty()) {
        sim.addFault(row.fault);
    }
    // The deadline setter is process-wide, so every row sets it; without that, copyHangs' 2 s
    // would leak into later rows.
    jobs::PrebootRepair::setCopyDeadlineForTesting(row.copyDeadline);
    // Taken before the repair, so a Copied row can show that the repair unmounted what it mounted.
    const QMap<QString, QString> mountedBefore = mounts(sim);
    const platform::CancelFlag stop;
    jobs::PrebootRepair repair(disk, stop);
    // The repair runs on another thread so the test can act while cp is held; the lambda refers to
    // the local repair.
    auto run = std::async(std::launch::async, [&] { return repair.run(); });
    if (row.whileCopying) {
        // A recorded cp call means the copy has begun and is now held.
        ASSERT_TRUE(waitUntil([&] { return !toolCalls(sim, "cp").isEmpty(); }, kJobTimeoutMs));
        row.whileCopying(sim, disk, stop);
        writeHostFile(sim.host(kGate), "go");
    }
    // A bounded wait turns a repair that never returns into a failure instead of a stuck test.
    ASSERT_EQ(run.wait_for(std::chrono::milliseconds(kJobTimeoutMs)), std::future_status::ready);
    EXPECT_EQ(run.get(), row.outcome);
    EXPECT_EQ(repair.failure(), row.failure);

    const Calls copies = toolCalls(sim, QStringLiteral("cp"));
    const Calls expected{{"-av", kCryptexes, row.copiedTo + "/."}};
    // A row with an empty copiedTo expects no cp at all.
    EXPECT_EQ(copies, row.copiedTo.isEmpty() ? Calls() : expected);
    EXPECT_FALSE(QFileInfo::exists(sim.host("/Volumes/Preboot/OS"))) << "no folder stands for a volume gone";
    if (row.outcome != Outcome::Copied) {
        // When copiedTo is empty, the path is "/Cryptexes" at the host's root, the startup disk.
        EXPECT_FALSE(QFileInfo::exists(sim.host(row.copiedTo + "/Cryptexes"))) << "nor on the startup disk";
        return;
    }
    EXPECT_EQ(mounts(sim), mountedBefore) << "what the repair mounted is unmounted again, and only that";
    // The repair left the target's Preboot unmounted, so the whole disk is mounted again to read
    // the copy.
    ASSERT_EQ(sim.run("/usr/sbin/diskutil", {"mountDisk", disk}).exitCode, 0);  // to read what was copied
    EXPECT_EQ(sim.info(row.copiedTo).value("VolumeName"), "Preboot");
    QFile copied(sim.host(row.copiedTo + kCacheFile));
    // The running system's Preboot, which the restore cloned.
    QFile original(sim.host("/System/Volumes/Preboot" + kCacheFile));
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly) && original.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), original.readAll());
    if (row.anotherPreboot) {
        EXPECT_FALSE(QFile::exists(sim.host("/Volumes/Preboot/Cryptexes"))) << "the other drive is untouched";
    }
}

// copiedTo shows where the target's Preboot is expected to be mounted: the default path, or
// "/Volumes/Preboot 1" when another drive holds that name. Rows that fail before copying expect no
// cp; the held, hung and stopped rows expect the one cp that was cut short.
INSTANTIATE_TEST_SUITE_P(
    Clone, PrebootRepair,
    ::testing::Values(
        RepairRow{"ownPreboot", true, false, {}, Outcome::Copied, "", "/Volumes/Preboot"},
        RepairRow{"prebootTakenByAnotherDisk", true, true, {}, Outcome::Copied, "", "/Volumes/Preboot 1"},
        RepairRow{"mountRefused",
                  true,
                  false,
                  {{"Tool", "diskutil"}, {"Verb", "mountDisk"}, {"Action", "exit"}, {"ExitStatus", 1}},
                  Outcome::Failed,
                  "Its Preboot volume could not be mounted.",
                  ""},
        RepairRow{"noContainer",
                  false,
                  false,
                  {},
                  Outcome::Failed,
                  "The destination drive holds no APFS container.",
                  ""},
        RepairRow{
            "unpluggedWhileCopying", true, false, kHeldCopy, Outcome::Failed,
            "The destination drive was unplugged.", "/Volumes/Preboot", std::chrono::seconds(600),
            [](const SimMac& sim, const QString& disk, const platform::CancelFlag&) { sim.detach(disk); }},
        RepairRow{"copyHangs", true, false, kHungCopy, Outcome::Failed,
                  "Copying the cryptexes did not finish in time.", "/Volumes/Preboot",
                  std::chrono::seconds(2)},
        RepairRow{"stoppedWhileCopying", true, false, kHungCopy, Outcome::Stopped, "", "/Volumes/Preboot",
                  std::chrono::seconds(600),
                  [](const SimMac&, const QString&, const platform::CancelFlag& stop) { stop.request(); }}),
    [](const auto& row) { return row.param.name; });

}  // namespace
