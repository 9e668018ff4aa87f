/*
 * Repairs a cloned disk's Preboot volume by walking diskutil's property lists: the whole disk is
 * listed, its first entry naming an APFS container is taken, that container's volumes are listed,
 * and the last one named Preboot is mounted and given the cryptexes by cp. Each diskutil run goes
 * through ZZDoCommand with the stop flag, and an empty answer fails the step that asked. The
 * mounted volumes are recorded before the copy, so those the repair mounted are unmounted
 * afterwards whether the copy worked or not. Every failure passes through failed(), which turns it
 * into a stop or a reason.
 */
#include "services/jobs/PrebootRepair.h"

#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/TestSettings.h"
#include "platform/ToolProcess.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/VolumeOnDisk.h"

#include <atomic>

namespace jobs {

namespace {

using disk::DiskUtilCommands;

const QString kCryptexes = QStringLiteral("/System/Volumes/Preboot/Cryptexes");
const QString kDiskFile = QStringLiteral("rootOrvDataTemp.plist");
const QString kVolumeFile = QStringLiteral("OrvDataTemp.plist");
const QString kMountFile = QStringLiteral("diskMountTemp.plist");
// Some hundred MB to a USB stick: far less than this.
constexpr std::chrono::milliseconds kCopyDeadline = std::chrono::minutes(10);
// Held in an atomic so the test hook can swap it and copyOnto can read it without a lock.
std::atomic<std::chrono::milliseconds> copyDeadline{kCopyDeadline};

const QString kUnreadable = QStringLiteral("The destination drive could not be read.");
const QString kNoContainer = QStringLiteral("The destination drive holds no APFS container.");
const QString kNoPreboot = QStringLiteral("The destination drive has no Preboot volume.");
const QString kNotMounted = QStringLiteral("Its Preboot volume could not be mounted.");
const QString kNotCopied = QStringLiteral("The cryptexes could not be copied onto its Preboot volume.");
const QString kCopyTooLong = QStringLiteral("Copying the cryptexes did not finish in time.");
const QString kUnplugged = QStringLiteral("The destination drive was unplugged.");

// Turns a BSD identifier such as "disk4s2" into its device path "/dev/disk4s2".
QString node(const QString& identifier) {
    return QStringLiteral("/dev/") + identifier;
}

// The last of the volumes named "Preboot".
std::optional<QString> prebootAmong(const QVariantList& volumes) {
    // Each match overwrites the one before, so with Preboot volumes at disk4s2 and disk4s5 the
    // result is disk4s5; no match leaves it empty.
    std::optional<QString> preboot;
    for (const QVariant& volume : volumes) {
        const QVariantMap map = volume.toMap();
        if (map.value(QStringLiteral("VolumeName")).toString() == u"Preboot") {
            preboot = map.value(QStringLiteral("DeviceIdentifier")).toString();
        }
    }
    return preboot;
}

// Identifiers of the volumes whose MountPoint is non-empty, in diskutil's order; run and
// unmountAllBut compare two such lists.
QStringList mountedAmong(const QVariantList& volumes) {
    QStringList mounted;
    for (const QVariant& volume : volumes) {
        const QVariantMap map = volume.toMap();
        if (!map.value(QStringLiteral("MountPoint")).toString().isEmpty()) {
            mounted << map.value(QStringLiteral("DeviceIdentifier")).toString();
        }
    }
    return mounted;
}

}  // namespace

PrebootRepair::PrebootRepair(QString targetDisk, platform::CancelFlag stop)
    : targetDisk_(std::move(targetDisk)), stop_(std::move(stop)) {}

void PrebootRepair::setCopyDeadlineForTesting(std::chrono::milliseconds deadline) {
    // Swaps in the new deadline and hands platform::restoreAfterTest a callback that stores the
    // previous one back.
    platform::restoreAfterTest([old = copyDeadline.exchange(deadline)] { copyDeadline.store(old); });
}

PrebootRepair::Outcome PrebootRepair::run() {
    const auto listed = ZZDoCommand(DiskUtilCommands::list(node(targetDisk_)), kDiskFile, stop_);
    if (!listed) {
        return failed(kUnreadable);
    }
    const auto container = containerAmong(listed->value(QStringLiteral("AllDisks")).toList());
    if (!container) {
        return failed(kNoContainer);
    }
    const QVariantList volumes = volumesIn(*container);
    const auto preboot = prebootAmong(volumes);
    if (!preboot) {
        return failed(kNoPreboot);
    }
    // Taken before copyOnto mounts anything, so it holds only the volumes that were mounted before
    // the repair.
    const QStringList mountedBefore = mountedAmong(volumes);
    const Outcome outcome = copyOnto(*preboot);
    // Runs after a failed copy too, so a repair that mounted the container but could not copy
    // still unmounts what it mounted.
    unmountAllBut(*container, mountedBefore);
    return outcome;
}

// The first of the disk's entries that names an APFS container.
std::optional<QString> PrebootRepair::containerAmong(const QVariantList& entries) {
    // Each entry gets its own diskutil info; one that cannot be read counts as not a container and
    // the scan goes on.
    for (const QVariant& entry : entries) {
        const auto info = ZZDoCommand(DiskUtilCommands::info(node(entry.toString())), kDiskFile, stop_);
        const QString container =
            info ? info->value(QStringLiteral("APFSContainerReference")).toString() : QString();
        if (!container.isEmpty()) {
            return container;
        }
    }
    return std::nullopt;
}

// The container's volumes, as diskutil lists them.
QVariantList PrebootRepair::volumesIn(const QString& container) {
    const auto listed = ZZDoCommand(DiskUtilCommands::list(node(container)), kVolumeFile, stop_);
    // Only the first record of AllDisksAndPartitions is read; a failed list, an empty array or a
    // missing key all yield an empty list, which run reports as kNoPreboot.
    return listed ? listed->value(QStringLiteral("AllDisksAndPartitions"))
                        .toList()
                        .value(0)
                        .toMap()
                        .value(QStringLiteral("APFSVolumes"))
                        .toList()
                  : QVariantList();
}

PrebootRepair::Outcome PrebootRepair::copyOnto(const QString& preboot) {
    // The mount's own answer is not checked: whether the volume ends up mounted on the target disk
    // is decided by the lookup that follows.
    ZZDoCommand(DiskUtilCommands::mountDisk(node(preboot)), kMountFile, stop_);
    const QString mountPoint = mountPointOf(preboot);
    if (mountPoint.isEmpty()) {
        return failed(kNotMounted);
    }
    platform::ToolProcess cp(DiskUtilCommands::copyInto(kCryptexes, mountPoint));
    // Loaded for each copy, so a deadline set by the test hook applies to the next run.
    cp.setDeadline(copyDeadline.load());
    cp.setCancelFlag(stop_);
    const platform::ToolResult result = cp.run();
    qCInfo(lcServices).noquote() << "Output:" << QString::fromUtf8(result.output);
    qCInfo(lcServices) << "Exit status:" << result.exitCode << platform::outcomeName(result.outcome);
    if (!result.succeeded()) {
        // A timeout gets its own sentence; every other unsuccessful end of cp counts as not
        // copied.
        return failed(result.outcome == platform::ToolOutcome::TimedOut ? kCopyTooLong : kNotCopied);
    }
    // Where cp wrote must still be that volume, and hold the cryptexes.
    if (mountPointOf(preboot) != mountPoint ||
        !platform::FileSystem::isDirectory(mountPoint + QStringLiteral("/Cryptexes"))) {
        return failed(kNotCopied);
    }
    return Outcome::Copied;
}

QString PrebootRepair::mountPointOf(const QString& volume) {
    const auto info = ZZDoCommand(DiskUtilCommands::info(node(volume)), kVolumeFile, stop_);
    const QString mountPoint = info ? info->value(QStringLiteral("MountPoint")).toString() : QString();
    // Empty both when diskutil gives no answer and when isMountedOnDisk does not place the mount
    // point on targetDisk_, so a Preboot of another drive is never returned.
    return info && isMountedOnDisk(*info, mountPoint, targetDisk_) ? mountPoint : QString();
}

// Mounting the Preboot volume mounts every volume of its container (the Recovery volume too): those that were
// not mounted before the repair are unmounted again, the others left as they were.
void PrebootRepair::unmountAllBut(const QString& container, const QStringList& mountedBefore) {
    for (const QString& volume : mountedAmong(volumesIn(container))) {
        if (!mountedBefore.contains(volume)) {
            qCInfo(lcServices) << "Preboot repair: unmounting" << volume;
            // Takes the bare identifier, unlike the /dev/ paths used for list and info.
            ZZDoCommand(DiskUtilCommands::unmount(volume), kMountFile, stop_);
        }
    }
}

PrebootRepair::Outcome PrebootRepair::failed(const QString& reason) {
    // Checked first, so a step that failed because of a stop is reported as Stopped and failure_
    // is not set.
    if (stop_.isRequested()) {
        qCInfo(lcServices) << "Preboot repair of" << targetDisk_ << "stopped";
        return Outcome::Stopped;
    }
    // A fresh diskutil info on the target tells a vanished drive from a real failure: no answer
    // replaces the reason with kUnplugged.
    const bool present = ZZDoCommand(DiskUtilCommands::info(targetDisk_), kVolumeFile, stop_).has_value();
    failure_ = present ? reason : kUnplugged;
    qCWarning(lcServices).noquote() << "Preboot repair of" << targetDisk_ << "failed:" << failure_;
    return Outcome::Failed;
}

}  // namespace jobs
