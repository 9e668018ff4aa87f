/*
 * Runs the clone job behind one shared instance: KVStart checks that no job runs, takes a fresh
 * stop flag and queues runJob, which erases the chosen drive, checks it is still the same drive,
 * finds its new volume, waits and hands on to runRestore. runRestore drives asr through a tool
 * process, turns its output into parser events and answers its prompt; KVTerminated then picks the
 * error code. Reports reach the delegate on the main thread as a step code from 0 to 8, an eighth
 * each, plus a base. mutex_ guards the stop flag, target disk and restore reason, and wake_ lets
 * KVStop cut the waits short.
 */
#include "services/jobs/KVBootable.h"

#include "platform/DiskArbitration.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/TestSettings.h"
#include "platform/ToolProcess.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"
#include "services/disks/KVTask.h"
#include "services/jobs/KVUSBControl.h"
#include "services/jobs/SpotlightStore.h"
#include "services/jobs/VolumeOnDisk.h"
#include "services/utilities/KVLog.h"
#include "services/utilities/KVPublicUtilities.h"

#include <algorithm>
#include <cmath>

namespace {

// Handed to the erase task as a count of seconds, 600.0.
constexpr std::chrono::seconds kEraseTimeout{600};
constexpr std::chrono::milliseconds kRestoreDelay = std::chrono::seconds(2);
// Read at each wait before the restore; atomic because tests swap it while jobs run on other
// threads.
std::atomic<std::chrono::milliseconds> restoreDelay{kRestoreDelay};
const QString kVolumesFolder = QStringLiteral("/Volumes");

// HFS+ before 10.13, APFS on 10.13 and 10.14, Journaled HFS+ from 10.15 to 12, APFS from 13 on.
QString fileSystemForVersion(int version) {
    // A version of 1100 passes both tests and gets JHFS+; 1300 gets APFS again.
    if (version < 1013) {
        return QStringLiteral("HFS+");
    }
    if (version < 1015 || version >= 1300) {
        return QStringLiteral("APFS");
    }
    return QStringLiteral("JHFS+");
}

// A missing key reads as an empty string, and as 0 in number below.
QString text(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toString();
}

qint64 number(const QVariantMap& map, const char* key) {
    return map.value(QLatin1String(key)).toLongLong();
}

// A failed restore in asr's own words; when it said none, how it ended.
QString restoreReasonOf(const QString& lastWords, const platform::ToolResult& result) {
    if (!lastWords.isEmpty()) {
        return lastWords;
    }
    if (result.outcome != platform::ToolOutcome::Exited) {
        return QStringLiteral("asr ") + QLatin1String(platform::outcomeName(result.outcome));
    }
    // Reached only for a restore counted as failed, so a status of 0 means asr exited without the
    // restore being counted complete.
    return result.exitCode == 0 ? QStringLiteral("asr ended before the restore was complete")
                                : QStringLiteral("asr ended with status %1").arg(result.exitCode);
}

}  // namespace

KVBootable* KVBootable::KVShareInstance() {
    static KVBootable* instance = new KVBootable;  // never destroyed
    return instance;
}

void KVBootable::setRestoreDelayForTesting(std::chrono::milliseconds delay) {
    // The old delay is put back once the test is over.
    platform::restoreAfterTest([old = restoreDelay.exchange(delay)] { restoreDelay.store(old); });
}

void KVBootable::KVInit() {
    KVInitLog();
    KVUSBControl::KVShareInstance()->KVSetDelegateObj(this);
}

void KVBootable::KVUninit() {
    KVUninitLog();
}

QList<QVariantMap> KVBootable::KVGetUSBList() const {
    return KVUSBControl::KVShareInstance()->KVGetUSBList();
}

int KVBootable::KVStart(const VolumeObj* target) {
    // Checked first: a refused start must not take back the running job's cancel.
    if (running_.load()) {
        return kErrBusy;
    }
    // Cleared before the null check, so even a start refused for no target leaves no stale cancel
    // behind.
    bUserCancel_.store(false);
    if (target == nullptr) {
        return kErrNoTarget;
    }
    KVTask::KVShareInstance()->KVResetStop();
    KVUSBControl* usb = KVUSBControl::KVShareInstance();
    // A new volume name is made for each job and read back, to name the erased volume.
    usb->NmoCreateVolumeName();
    const QString name = usb->KVGetKorvelVolumeName();
    {
        std::lock_guard guard(mutex_);
        // A fresh flag per job, so a stop requested for an earlier job does not carry over; job
        // threads take their copy through currentStop.
        stop_ = platform::CancelFlag();
        targetDisk_ = target->volumePath;
        restoreReason_.clear();
    }
    // Set before the job is queued, so a second KVStart returns kErrBusy from here on.
    running_.store(true);
    // The target is captured by value, so the job does not depend on the caller's object.
    platform::globalAsync([this, volume = *target, name] { runJob(volume, name); });
    return 0;
}

QString KVBootable::restoreReason() const {
    std::lock_guard guard(mutex_);
    return restoreReason_;
}

int KVBootable::KVStop() {
    {
        std::lock_guard guard(mutex_);
        // Stored under the mutex that waitUnlessCancelled waits with, so the cancel cannot fall
        // between its check of the flag and its wait.
        bUserCancel_.store(true);
        stop_.request();
    }
    wake_.notify_all();
    // Also stops the erase task if one is running.
    KVTask::KVShareInstance()->KVStopTask();
    return 0;
}

void KVBootable::KVEnumUSBFinishImp() {
    if (delegate_ != nullptr) {
        delegate_->KVEnumUSBFinish();
    }
}

void KVBootable::KVUpdateProgress(int base, int errorCode, int stepCode) {
    platform::mainAsync(
        [this, base, errorCode, stepCode] { KVUpdateProgressImp(base, errorCode, stepCode); });
}

void KVBootable::KVUpdateProgressImp(int base, int errorCode, int stepCode) {
    // The percent is the base plus the step's share, so base 0 at step 3 gives 37.
    const KVProgressRecord record{errorCode, stepCode, base + KVGetPrecentWithStepCode(stepCode)};
    if (delegate_ != nullptr) {
        delegate_->KVUINotify(record);
    }
}

// Step 8 gives 100 directly; step 3 gives 0.375 × 100 = 37.5, truncated to 37, and step 5 gives
// 62.
int KVBootable::KVGetPrecentWithStepCode(int stepCode) {
    if (stepCode == 8) {
        return 100;
    }
    const auto eighths = static_cast<float>(stepCode * 0.125);
    return std::min(100, static_cast<int>(std::trunc(eighths * 100.0F)));
}

void KVBootable::changeProTimeWithTag(int tag, int pass) {
    platform::mainAsync([this, tag, pass] {
        if (delegate_ != nullptr) {
            delegate_->changeProTimeWithTag(tag, pass);
        }
    });
}

void KVBootable::changeProLabelValue(const QString& text) {
    platform::mainAsync([this, text] {
        if (delegate_ != nullptr) {
            delegate_->changeProLabelValue(text);
        }
    });
}

void KVBootable::finish(int errorCode, int stepCode) {
    qCInfo(lcServices) << "clone job ended with" << errorCode << "at step" << stepCode;
    platform::mainAsync([this, errorCode, stepCode] {
        // Cleared on the main thread together with the final report, so KVStart answers busy until
        // the delegate has it.
        running_.store(false);
        KVUpdateProgressImp(0, errorCode, stepCode);
    });
}

bool KVBootable::endedByCancel(int stepCode) {
    if (KVUserIsCancel()) {
        finish(kErrCancel, stepCode);
        return true;
    }
    return false;
}

platform::CancelFlag KVBootable::currentStop() {
    std::lock_guard guard(mutex_);
    return stop_;
}

void KVBootable::runJob(const VolumeObj& target, const QString& name) {
    // The job keeps the stop flag it started with, even if a later KVStart replaces stop_.
    const platform::CancelFlag stop = currentStop();
    KVUpdateProgress(0, 0, 0);
    KVUpdateProgress(0, 0, 1);
    if (endedByCancel(1)) {
        return;
    }
    jobs::endSpotlightStores(stop);
    KVUpdateProgress(0, 0, 2);
    // The erase's file system follows the running system's version, as fileSystemForVersion maps
    // it.
    const QString fileSystem = fileSystemForVersion(KVPublicUtilities::getSystemVersion());
    // The drive was chosen a while ago: it may have been pulled, or another one may sit under its identifier
    // now, of the same size too.
    if (!isSameDrive(target, true)) {
        finish(kErrUnplugged, 2);
        return;
    }
    if (endedByCancel(2)) {
        return;
    }
    // The erase is given the new volume name and the drive's device identifier.
    const platform::ToolCommand erase =
        disk::DiskUtilCommands::eraseDisk(fileSystem, name, target.volumePath);
    KVTask* task = KVTask::KVShareInstance();
    task->KVSetLaunchPath(erase.program);
    task->KVSetArguments(erase.arguments);
    task->KVSetTimeoutCount(std::chrono::duration<double>(kEraseTimeout).count());
    task->KVStartTask();
    if (endedByCancel(2)) {
        return;
    }
    // Pulled during the erase: nothing more is asked of a disk that is gone.
    if (!isSameDrive(target, false)) {
        finish(kErrUnplugged, 3);
        return;
    }
    const QString path = kVolumesFolder + QLatin1Char('/') + name;
    const int found = findNewVolume(target, name, path);
    if (endedByCancel(2)) {
        return;
    }
    // A nonzero result is an error code from findNewVolume, reported at step 3.
    if (found != 0) {
        finish(found, 3);
        return;
    }
    KVUpdateProgress(0, 0, 3);
    // beginToBootable waits a second time; each wait ends early on KVStop.
    if (!waitUnlessCancelled()) {
        finish(kErrCancel, 3);
        return;
    }
    beginToBootable(path);
}

// Every field must match the chosen drive: identifier, total size, shown name and, before the
// erase only, the UUID; no disk info means no match.
bool KVBootable::isSameDrive(const VolumeObj& target, bool beforeErase) {
    const auto info = getDisjInfo(target.volumePath);
    // A drive internal now is never the external one chosen. The erase may write a new UUID.
    return info && text(*info, "DeviceIdentifier") == target.volumePath &&
           number(*info, "TotalSize") == target.volumeTotalSizeNum &&
           jobs::diskNameShown(*info) == target.volumeName &&
           (!beforeErase || text(*info, "DiskUUID") == target.diskUUID) &&
           !info->value(QStringLiteral("Internal")).toBool();
}

// A folder at the path may be a leftover, or the mount point of another drive's volume that took the name
// during the erase: only a volume of the target disk is restored onto.
bool KVBootable::isTargetVolume(const VolumeObj& target, const QString& path) {
    const auto info = getDisjInfo(path);
    return info && jobs::isMountedOnDisk(*info, path, target.volumePath);
}

int KVBootable::findNewVolume(const VolumeObj& target, const QString& name, const QString& path) {
    // The common case: the erase mounted the new volume at the expected path.
    if (isTargetVolume(target, path)) {
        return 0;
    }
    getAllVolumes();
    QString device = target.volumePath;
    // Searching from the end takes the last listed volume of that name on the target disk; with
    // none, the whole disk is remounted.
    const auto named =
        std::find_if(allVoumesArr.crbegin(), allVoumesArr.crend(), [&](const VolumeObj& volume) {
            return volume.volumeName == name && volume.parentWholeDisk == target.volumePath;
        });
    if (named != allVoumesArr.crend()) {
        device = named->volumePath;
    }
    eraserDiskCommand(disk::DiskUtilCommands::unmountDisk(QStringLiteral("/dev/") + device));
    eraserDiskCommand(disk::DiskUtilCommands::mountDisk(QStringLiteral("/dev/") + device));
    // Still not mounted on the target disk after the remount counts as a failed erase.
    return isTargetVolume(target, path) ? 0 : kErrErase;
}

bool KVBootable::waitUnlessCancelled() {
    std::unique_lock lock(mutex_);
    // wait_for with a predicate returns it at the end: true on a cancel, false when the delay runs
    // out, so this is true only when the full delay passed uncancelled.
    return !wake_.wait_for(lock, restoreDelay.load(), [this] { return bUserCancel_.load(); });
}

void KVBootable::beginToBootable(const QString& targetPath) {
    if (!waitUnlessCancelled()) {
        finish(kErrCancel, 3);
        return;
    }
    qCInfo(lcServices) << "begin boot";
    KVCreateBootableSystem(QStringLiteral("/"), targetPath);
}

int KVBootable::KVCreateBootableSystem(const QString& source, const QString& targetPath) {
    // An empty path ends the job at step 3 with kErrNoSourceOrTarget.
    if (source.isEmpty() || targetPath.isEmpty()) {
        finish(kErrNoSourceOrTarget, 3);
        return kErrNoSourceOrTarget;
    }
    // Clears the label before the restore's texts arrive.
    changeProLabelValue(QString());
    // The restore runs as a task of its own, and runJob's thread returns.
    platform::globalAsync([this, source, targetPath] { runRestore(source, targetPath); });
    return 0;
}

void KVBootable::runRestore(const QString& source, const QString& targetPath) {
    const platform::CancelFlag stop = currentStop();
    const platform::ToolCommand restore = disk::DiskUtilCommands::asrRestore(source, targetPath);
    qCInfo(lcServices) << "begin boot :" << restore.arguments;
    jobs::AsrOutputParser parser;
    platform::ToolProcess asr(restore);
    // Interactive so the prompt can be answered on standard input.
    asr.setInteractive(true);
    // asr prints its failures ("Could not restore - …") on standard error.
    asr.setMergeStandardError(true);
    asr.setCancelFlag(stop);
    // Each chunk goes through the parser as it arrives; the parser and process live on this stack
    // frame for the whole run.
    asr.setOutputHandler([&](const QByteArray& chunk) { KVReceivedData(parser.feed(chunk), asr); });
    const platform::ToolResult result = asr.run();
    // finish flushes what the last chunk left open, so its events and the pass count are in before
    // the result is judged.
    KVReceivedData(parser.finish(), asr);
    KVTerminated(result, parser);
}

void KVBootable::KVReceivedData(const std::vector<jobs::AsrOutputParser::Event>& events,
                                platform::ToolProcess& asr) {
    using Kind = jobs::AsrOutputParser::Event::Kind;
    for (const jobs::AsrOutputParser::Event& event : events) {
        switch (event.kind) {
            case Kind::Prompt:
                // The parser gives at most one prompt; standard input is closed after the single
                // answer.
                asr.write("y");
                asr.closeStandardInput();
                break;
            case Kind::Step:
                KVUpdateProgress(0, 0, event.step);
                break;
            case Kind::Label:
                changeProLabelValue(event.text);
                break;
            case Kind::Tag:
                changeProTimeWithTag(event.tag, event.pass);
                break;
        }
    }
}

void KVBootable::KVTerminated(const platform::ToolResult& result, const jobs::AsrOutputParser& parser) {
    const bool bothPassesEnded = parser.bothPassesEnded();
    KVLog("task terminated");
    const bool cancelled = KVUserIsCancel();
    if (cancelled) {
        KVLog("User cancel");
    }
    QString disk;
    {
        std::lock_guard guard(mutex_);
        disk = targetDisk_;
    }
    // Precedence: a user cancel first, then success, which needs a good exit and both passes at
    // 100, then a vanished target disk; anything else is a restore failure.
    int errorCode = kErrRestore;
    if (cancelled) {
        errorCode = kErrCancel;
    } else if (result.succeeded() && bothPassesEnded) {
        errorCode = 0;
    } else if (!getDisjInfo(disk)) {
        errorCode = kErrUnplugged;
    }
    if (errorCode == kErrRestore) {
        // Kept before the report goes out, so the screen reads it with the report.
        std::lock_guard guard(mutex_);
        restoreReason_ = restoreReasonOf(parser.lastWords(), result);
    }
    qCInfo(lcServices) << "asr ended: outcome" << platform::outcomeName(result.outcome) << "status"
                       << result.exitCode << "both passes" << bothPassesEnded;
    // Step 8 reports 100 percent whatever the outcome.
    finish(errorCode, 8);
}

void KVBootable::getAllVolumes() {
    allVoumesArr.clear();
    const auto entries = platform::FileSystem::list(kVolumesFolder);
    // A /Volumes that cannot be listed yields no volumes.
    for (const platform::DirEntry& entry : entries.value_or(std::vector<platform::DirEntry>())) {
        if (entry.name == u"(null)" || entry.name == u".DS_Store") {
            continue;
        }
        const auto bsdName =
            platform::DiskArbitration::bsdNameForVolumePath(kVolumesFolder + u'/' + entry.name);
        // Entries with no BSD name, or a blank one, are skipped.
        if (bsdName && !bsdName->trimmed().isEmpty()) {
            getVolumeAllObjWithVolumeName(*bsdName);
        }
    }
}

void KVBootable::getVolumeAllObjWithVolumeName(const QString& bsdName) {
    // "/Volumes/Macintosh HD" and "/" are one volume.
    if (std::any_of(allVoumesArr.cbegin(), allVoumesArr.cend(),
                    [&](const VolumeObj& volume) { return volume.volumePath == bsdName; })) {
        return;
    }
    const auto info = getDisjInfo(bsdName);
    // Disk info without a volume name is no volume and is left out.
    if (!info || !info->contains(QStringLiteral("VolumeName"))) {
        return;
    }
    const QString fileSystem = text(*info, "FilesystemName");
    const qint64 total = number(*info, "TotalSize");
    // For APFS the free space is the container's, shared by its volumes.
    const qint64 free = number(*info, fileSystem.toUpper() == u"APFS" ? "APFSContainerFree" : "FreeSpace");
    VolumeObj volume;
    volume.volumeName = text(*info, "VolumeName");
    volume.bCanEject = info->value(QStringLiteral("Ejectable")).toBool();
    volume.volumeTotalSize = KVPublicUtilities::longlongConvertVolSpace(total);
    volume.volumeType = fileSystem;
    volume.volumeFreeSize = KVPublicUtilities::longlongConvertVolSpace(free);
    volume.volumePath = text(*info, "DeviceIdentifier");
    volume.volumeMountPoint = text(*info, "MountPoint");
    volume.diskUUID = text(*info, "DiskUUID");
    // Compared with the target's whole-disk identifier when findNewVolume looks for the new
    // volume.
    volume.parentWholeDisk = jobs::physicalDiskOf(*info);  // an APFS volume's disk, not its container
    volume.volumeTotalSizeNum = total;
    volume.volumeFreeSizeNum = free;
    allVoumesArr.append(volume);
}

std::optional<QVariantMap> KVBootable::getDisjInfo(const QString& device) {
    // Only a null string is refused here; an empty one still goes to the info command.
    if (device.isNull()) {
        return std::nullopt;
    }
    return AexecCommand(disk::DiskUtilCommands::info(device));
}
