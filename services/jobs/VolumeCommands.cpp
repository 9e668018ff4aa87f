/*
 * Runs diskutil for the Disk Tool and turns each run into a CommandResult: run() bounds the tool
 * by a deadline and the stop flag and, on failure, takes the reason from the tool's last line of
 * output. Formatting first checks that the identifier still names the chosen volume, compares
 * volume UUIDs afterwards to judge the erase, and on APFS restores the old name when nothing was
 * erased. First Aid streams decoded output pieces to a callback and ends with a verdict; the
 * lookups at the end read diskutil info and list.
 */
#include "services/jobs/VolumeCommands.h"

#include "platform/LogCategories.h"
#include "platform/PropertyList.h"
#include "platform/ToolProcess.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/VolumeRules.h"
#include "services/utilities/KVPublicUtilities.h"

#include <QDeadlineTimer>
#include <QStringDecoder>
#include <QThread>

#include <algorithm>
#include <optional>

namespace jobs {
namespace {

constexpr qsizetype kReasonLength = 300;  // a tool that floods its output still gives a readable reason

QString infoText(const QVariantMap& info, const char* key) {
    return info.value(QLatin1String(key)).toString();
}

// The tool's own reason for a run that failed: its last line of output, or what became of it.
QString failureReason(const platform::ToolResult& result) {
    switch (result.outcome) {
        case platform::ToolOutcome::FailedToStart:
            return QStringLiteral("diskutil could not be started.");
        case platform::ToolOutcome::Crashed:
            return QStringLiteral("diskutil ended unexpectedly.");
        case platform::ToolOutcome::TimedOut:
            return QStringLiteral("diskutil did not finish in time and was stopped.");
        case platform::ToolOutcome::Cancelled:
            return QStringLiteral("Stopped before diskutil had finished.");
        case platform::ToolOutcome::TooMuchOutput:
            return QStringLiteral("diskutil printed more than can be read and was stopped.");
        case platform::ToolOutcome::Exited:
            break;
    }
    // Lines are scanned from the end; whitespace-only lines survive SkipEmptyParts and are skipped
    // by the trim below.
    const QStringList lines = QString::fromUtf8(result.output).split(u'\n', Qt::SkipEmptyParts);
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const QString text = line->trimmed();
        if (!text.isEmpty()) {
            // A long line is cut to 299 characters plus an ellipsis, 300 in all: a 500-character
            // line keeps its first 299.
            return text.size() > kReasonLength ? text.left(kReasonLength - 1) + u'…' : text;
        }
    }
    // Reached only when the tool printed nothing but blank lines.
    return QStringLiteral("diskutil ended with status %1.").arg(result.exitCode);
}

CommandResult run(const platform::ToolCommand& command, std::chrono::milliseconds deadline,
                  const platform::CancelFlag& stop = {}) {
    platform::ToolProcess process(command);
    process.setMergeStandardError(true);  // diskutil gives its reasons on standard error
    // The smaller of the two wins: a caller can shorten commandDeadline() but never extend it, so
    // asking for 30 s against a 20 s limit gives 20 s.
    process.setDeadline(std::min(deadline, commandDeadline()));
    process.setCancelFlag(stop);
    const platform::ToolResult result = process.run();
    if (result.succeeded()) {
        return CommandResult::succeeded();
    }
    qCWarning(lcServices) << "diskutil" << command.arguments.value(0)
                          << "failed:" << platform::outcomeName(result.outcome) << result.exitCode;
    // Only a cancelled run is marked stopped; a timeout counts as an ordinary failure.
    return CommandResult::failed(failureReason(result), result.outcome == platform::ToolOutcome::Cancelled);
}

// The result for a format refused because the stop was already set, worded like failureReason's
// Cancelled case.
CommandResult stopped() {
    return CommandResult::failed(QStringLiteral("Stopped before diskutil had finished."), true);
}

// diskutil's facts on a device, unless the user stops the look.
std::optional<QVariantMap> lookAt(const QString& device, const platform::CancelFlag& stop) {
    platform::ToolProcess process(disk::DiskUtilCommands::info(device));
    // Bounded by disk::lookupDeadline() rather than by the command deadline used for changes.
    process.setDeadline(disk::lookupDeadline());
    process.setCancelFlag(stop);
    auto info = platform::PropertyList::dictionaryFromBytes(process.run().output);
    // An answer that parses but is diskutil's error document counts as no answer, like unparseable
    // output.
    if (info && disk::DiskUtilCommands::isErrorDocument(*info)) {
        return std::nullopt;
    }
    return info;
}

// diskutil's facts on the volume the user chose, when its identifier still names that volume: the same disk
// UUID when it has one, else the same name, file system and size (a partition of a disk with a master boot
// record has no UUID).
std::optional<QVariantMap> chosenVolumeInfo(const VolumeObj& volume, const platform::CancelFlag& stop) {
    auto info = lookAt(volume.volumePath, stop);
    if (!info) {
        return std::nullopt;
    }
    // With a UUID on record, only the UUID decides; name and size are not compared.
    if (!volume.diskUUID.isEmpty()) {
        return infoText(*info, "DiskUUID") == volume.diskUUID ? info : std::nullopt;
    }
    const QString name = infoText(*info, "VolumeName");
    // Without one, the device must still lack a DiskUUID and match name, file system and
    // TotalSize; diskutil's empty name is compared as "Untitled", so an unnamed partition recorded
    // as "Untitled" still matches.
    const bool same = infoText(*info, "DiskUUID").isEmpty() &&
                      (name.isEmpty() ? QStringLiteral("Untitled") : name) == volume.volumeName &&
                      infoText(*info, "FilesystemName") == volume.diskType &&
                      info->value(QStringLiteral("TotalSize")).toLongLong() == volume.volumeTotalSizeNum;
    return same ? info : std::nullopt;
}

const QString kUnreadable = QStringLiteral("The volume could not be read afterwards to confirm it.");

// A format's outcome from diskutil's answer and the look afterwards: a new volume UUID says it was erased.
CommandResult judged(CommandResult result, bool looked, bool erased) {
    // When no look afterwards was possible, a done result stays done but carries kUnreadable; a
    // failed one is left as it was.
    if (!looked) {
        result.checkTrouble = result.done ? kUnreadable : QString();
    } else if (result.done && !erased) {
        result.done = false;
        result.reason = QStringLiteral("diskutil reported success, but the volume was not erased.");
    }
    return result;
}

// Renames the volume and looks whether it then carries the name (in any case, as FAT volumes keep it).
CommandResult renamed(const QString& device, const QString& name, milliseconds deadline,
                      const platform::CancelFlag& stop) {
    CommandResult result = run(disk::DiskUtilCommands::rename(device, name), deadline, stop);
    if (!result.done) {
        return result;
    }
    // The look takes no stop flag.
    const auto info = KVPublicUtilities::KVGetDiskInfo(device);
    if (!info) {
        // An unreadable volume leaves the rename done, with checkTrouble set.
        result.checkTrouble = kUnreadable;
    } else if (const QString now = infoText(*info, "VolumeName");
               now.compare(name, Qt::CaseInsensitive) != 0) {
        return CommandResult::failed(
            QStringLiteral("diskutil reported success, but the volume is named '%1'.").arg(now));
    }
    return result;
}

// Gives the volume its old name back after a format that did not erase it; whether it has it. A stop that
// came before this rename is what left the new name on the old data: it does not stop the rename, which
// its deadline bounds.
bool putNameBack(const QString& device, const QString& oldName, const platform::CancelFlag& stop,
                 milliseconds deadline) {
    // A default CancelFlag stands in only for a stop already requested; a stop that arrives during
    // the rename still reaches it through the original flag.
    const platform::CancelFlag own = stop.isRequested() ? platform::CancelFlag() : stop;
    const CommandResult back = renamed(device, oldName, deadline, own);
    if (!back.done) {
        qCWarning(lcServices) << "the old name of" << device << "could not be put back:" << back.reason;
    }
    return back.done;
}

void waitBeforeStart(std::chrono::milliseconds delay, const platform::CancelFlag& stop) {
    const QDeadlineTimer start(delay);
    while (!start.hasExpired() && !stop.isRequested()) {
        // Sleeps in slices of at most 20 ms so a stop is noticed soon: a 50 ms delay sleeps 20,
        // 20, then 10.
        QThread::msleep(static_cast<unsigned long>(std::clamp<qint64>(start.remainingTime(), 1, 20)));
    }
}

QString firstAidVerdict(const platform::ToolResult& result, bool repair, bool readable) {
    // Stop and timeout are named before the generic failure, and a successful run whose output
    // never held readable text is not reported as a pass.
    switch (result.outcome) {
        case platform::ToolOutcome::Cancelled:
            return QStringLiteral("First Aid was stopped.");
        case platform::ToolOutcome::TimedOut:
            return QStringLiteral("First Aid did not finish in time and was stopped.");
        default:
            break;
    }
    if (!result.succeeded()) {
        return QStringLiteral("First Aid failed.");
    }
    if (!readable) {
        return QStringLiteral("First Aid's output could not be read.");
    }
    return repair ? QStringLiteral("First Aid finished: the volume is OK.")
                  : QStringLiteral("First Aid found no problems.");
}

}  // namespace

CommandResult CommandResult::succeeded() {
    CommandResult result;
    result.done = true;
    return result;
}

// done stays false; stopped marks a result the user cut short.
CommandResult CommandResult::failed(const QString& reason, bool stopped) {
    CommandResult result;
    result.stopped = stopped;
    result.reason = reason;
    return result;
}

// The quick commands pass no stop flag, so only the deadline ends them.
CommandResult mountVolume(const QString& device, milliseconds deadline) {
    return run(disk::DiskUtilCommands::mount(device), deadline);
}

CommandResult unmountVolume(const QString& device, milliseconds deadline) {
    return run(disk::DiskUtilCommands::unmount(device), deadline);
}

CommandResult ejectVolume(const QString& device, milliseconds deadline) {
    return run(disk::DiskUtilCommands::eject(device), deadline);
}

CommandResult renameVolume(const QString& device, const QString& name, milliseconds deadline) {
    return renamed(device, name, deadline, {});
}

CommandResult formatVolume(const VolumeObj& volume, const QString& name, const QString& type,
                           const platform::CancelFlag& stop, milliseconds renameDeadline,
                           milliseconds renameBackDeadline) {
    // Also supplies the old name and volume UUID that the erase is judged against.
    const auto before = chosenVolumeInfo(volume, stop);
    // Checked after the look, so a stop during it returns stopped even when the look succeeded.
    if (stop.isRequested()) {
        return stopped();
    }
    if (!before) {
        qCWarning(lcServices) << "not formatting" << volume.volumePath << ": it no longer holds"
                              << volume.volumeName;
        return CommandResult::failed(QStringLiteral("The volume is no longer the one you chose."));
    }
    // Judged on diskutil's current facts, not on the stored record.
    if (isRunningSystem(volumeFromInfo(*before))) {
        return CommandResult::failed(QStringLiteral("The volume belongs to the running system."));
    }
    const QString& device = volume.volumePath;
    // Any recorded type containing "apfs", in any case, takes the rename-and-reformat path.
    const bool apfs = volume.diskType.toLower().contains(QStringLiteral("apfs"));
    // A failed rename skips the reformat; other volumes go straight to the erase, which takes the
    // name itself.
    CommandResult result = apfs ? run(disk::DiskUtilCommands::rename(device, name), renameDeadline, stop)
                                : CommandResult::succeeded();
    if (result.done) {
        result = run(apfs ? disk::DiskUtilCommands::reformat(device)
                          : disk::DiskUtilCommands::eraseVolume(type, name, QStringLiteral("/dev/") + device),
                     commandDeadline(), stop);
    }
    // Not stopped itself: it decides whether the old name must come back after a stop.
    const auto after = KVPublicUtilities::KVGetDiskInfo(device);
    // erased needs a readable look and a changed volume UUID; an unreadable look sets
    // result.erased anyway, since the erase cannot be ruled out.
    const bool erased = after && infoText(*after, "VolumeUUID") != infoText(*before, "VolumeUUID");
    result.erased = erased || !after;
    const QString oldName = infoText(*before, "VolumeName");
    // Example: renamed from "Data" to "New", then the reformat failed: the UUID is unchanged and
    // the name reads "New", so "Data" is put back.
    if (apfs && after && !erased && infoText(*after, "VolumeName") != oldName) {
        if (!putNameBack(device, oldName, stop, renameBackDeadline)) {
            // Kept so the result tells which name the volume should still carry.
            result.nameNotPutBack = oldName;
        }
    }
    return judged(result, after.has_value(), erased);
}

QString runFirstAid(const QString& device, bool repair, const platform::CancelFlag& stop, milliseconds delay,
                    milliseconds deadline,
                    const std::function<void(const QString& text, int pieces)>& piece) {
    // A stop during the wait ends only the wait; the tool run that follows receives the same flag.
    waitBeforeStart(delay, stop);
    int pieces = 0;
    bool readable = false;
    QStringDecoder decoder(QStringDecoder::Utf8);  // keeps a character split between two pieces
    platform::ToolProcess process(repair ? disk::DiskUtilCommands::repairvolume(device)
                                         : disk::DiskUtilCommands::verifyvolume(device));
    process.setMergeStandardError(true);
    process.setCancelFlag(stop);
    process.setDeadline(deadline);
    process.setOutputHandler([&](const QByteArray& chunk) {
        QString text = decoder.decode(chunk);
        // A chunk that is not valid UTF-8 is handed over as empty text and the decoder starts
        // over, so one bad chunk does not garble the ones after it.
        if (decoder.hasError()) {
            text.clear();
            decoder.resetState();
        }
        // Becomes true once any chunk carried non-blank text and stays so.
        readable = readable || !text.trimmed().isEmpty();
        // Every chunk counts, empty ones included, so pieces equals the number of chunks handed
        // over.
        piece(text, ++pieces);
    });
    const platform::ToolResult result = process.run();
    return firstAidVerdict(result, repair, readable);
}

std::optional<QVariantMap> diskInfo(const QString& name) {
    // A null name runs nothing; an empty but non-null one still goes to diskutil.
    if (name.isNull()) {
        return std::nullopt;
    }
    return aepairExecCommand(disk::DiskUtilCommands::info(name));
}

std::optional<QVariantMap> disksAndVolumes() {
    return aepairExecCommand(disk::DiskUtilCommands::list());
}

std::optional<VolumeObj> unlistedVolume(const std::vector<VolumeObj>& listed, const QString& name) {
    const auto any = [&](const auto& matches) { return std::any_of(listed.begin(), listed.end(), matches); };
    // The device name itself is compared with the listed volume names, before any diskutil run.
    if (any([&](const VolumeObj& volume) { return volume.volumeName == name; })) {
        return std::nullopt;
    }
    const std::optional<QVariantMap> info = diskInfo(name);
    if (!info) {
        return std::nullopt;
    }
    VolumeObj volume = volumeFromInfo(*info);
    // Example: listed holds "Data" at disk3s5 and name is "disk3s5": diskutil reports Data at
    // disk3s5, so nothing is returned.
    if (volume.volumeName.isEmpty() || volume.volumeName == u"EFI" || any([&](const VolumeObj& other) {
            return other.volumeName == volume.volumeName && other.volumePath == volume.volumePath;
        })) {
        return std::nullopt;
    }
    return volume;
}

}  // namespace jobs
