/*
 * Runs disk tools through platform::ToolProcess and turns their output into property-list
 * dictionaries. runToFile does the work: it checks the command and file name, sends standard
 * output to a private file of that name when one can be made, applies the deadline and cancel
 * flag, then reads the answer back and passes it through informative, which turns diskutil's error
 * document into nothing. The named runners differ only in their file name and take their deadline
 * from deadlineFor. Both deadlines are held as millisecond counts in atomics; the test setters
 * swap a new value in and register the old one to be put back.
 */
#include "services/disks/ExecCommand.h"

#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/PropertyList.h"
#include "platform/TestSettings.h"
#include "platform/ToolOutputFile.h"
#include "services/disks/DiskUtilCommands.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr std::chrono::milliseconds kDefaultDeadline = std::chrono::minutes(10);
constexpr std::chrono::milliseconds kDefaultLookupDeadline = std::chrono::seconds(30);
std::atomic<std::chrono::milliseconds::rep> deadlineMs{kDefaultDeadline.count()};
std::atomic<std::chrono::milliseconds::rep> lookupDeadlineMs{kDefaultLookupDeadline.count()};
// ExecCommand, GetExecCommand and lookupWithin all use this one file name.
const QString kExecCommandFile = QStringLiteral("QivTray.plist");

std::optional<QVariantMap> informative(std::optional<QVariantMap> plist) {
    // Only a present dictionary is checked; nothing passes through unchanged.
    if (plist && disk::DiskUtilCommands::isErrorDocument(*plist)) {
        // The message goes to the info log and the answer becomes nothing, so callers treat an
        // unknown device like a run that gave no information.
        qCInfo(lcServices) << "diskutil:" << plist->value(QStringLiteral("ErrorMessage")).toString();
        return std::nullopt;
    }
    return plist;
}

// Without a private folder the output is read from memory: the run still has its effect and its answer.
std::optional<QVariantMap> runToFile(const platform::ToolCommand& command, const QString& fileName,
                                     std::chrono::milliseconds deadline,
                                     const platform::CancelFlag& stop = {}) {
    // An empty program runs nothing; a file name containing '/' is refused, so only a plain name
    // is accepted.
    if (command.program.isEmpty() || fileName.isEmpty() || fileName.contains(u'/')) {
        return std::nullopt;
    }
    const platform::ToolOutputFile output(fileName);
    platform::ToolProcess process(command);
    // When no private file can be made, the output stays with the process and is parsed from
    // result.output below.
    if (output.isValid()) {
        process.setStandardOutputFile(output.hostPath());
    }
    process.setDeadline(deadline);
    process.setCancelFlag(stop);
    const platform::ToolResult result = process.run();
    // Output over the limit yields nothing instead of a partial parse; every other outcome, a
    // passed deadline included, falls through to parsing whatever was written.
    if (result.outcome == platform::ToolOutcome::TooMuchOutput) {
        return std::nullopt;
    }
    return informative(output.isValid() ? output.readDictionary()
                                        : platform::PropertyList::dictionaryFromBytes(result.output));
}

std::optional<QVariantMap> runToFile(const platform::ToolCommand& command, const QString& fileName) {
    // The deadline comes from the command itself: lookupDeadline for "list" and "info",
    // commandDeadline for anything else.
    return runToFile(command, fileName, disk::deadlineFor(command));
}

}  // namespace

std::chrono::milliseconds commandDeadline() {
    return std::chrono::milliseconds(deadlineMs.load());
}

void setCommandDeadlineForTesting(std::chrono::milliseconds deadline) {
    // exchange stores the test value and returns the old one in a single step; the lambda puts the
    // old value back when restoreAfterTest runs it.
    platform::restoreAfterTest([old = deadlineMs.exchange(deadline.count())] { deadlineMs.store(old); });
}

namespace disk {

std::chrono::milliseconds lookupDeadline() {
    // Capped by the command deadline: with a test command deadline of 5 s, lookups also get 5 s
    // instead of 30.
    return std::min(std::chrono::milliseconds(lookupDeadlineMs.load()), commandDeadline());
}

void setLookupDeadlineForTesting(std::chrono::milliseconds deadline) {
    platform::restoreAfterTest(
        [old = lookupDeadlineMs.exchange(deadline.count())] { lookupDeadlineMs.store(old); });
}

std::chrono::milliseconds deadlineFor(const platform::ToolCommand& command) {
    return DiskUtilCommands::isLookup(command) ? lookupDeadline() : commandDeadline();
}

std::optional<QVariantMap> lookupWithin(const platform::ToolCommand& command,
                                        std::chrono::milliseconds deadline) {
    // deadlineFor is bypassed here; the caller's deadline applies, such as what remains of an
    // enumeration's.
    return runToFile(command, kExecCommandFile, deadline);
}

}  // namespace disk

std::optional<QVariantMap> KVExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("KVTemp.plist"));
}

std::optional<QVariantMap> ExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, kExecCommandFile);
}

std::optional<QVariantMap> GetExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, kExecCommandFile);
}

std::optional<QVariantMap> execCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("ZorbethanTemp.plist"));
}

std::optional<QVariantMap> AexecCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("AQuenlarTemp.plist"));
}

std::optional<QVariantMap> eraserDiskCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("eraserDiskTemp.plist"));
}

std::optional<QVariantMap> eraserExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("eraserVolumeTemp.plist"));
}

std::optional<QVariantMap> aepairExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("NexoriaRepairTemp.plist"));
}

std::optional<QVariantMap> changeNameExecCommand(const platform::ToolCommand& command) {
    return runToFile(command, QStringLiteral("NexoriaChangeNameTemp.plist"));
}

std::optional<QVariantMap> ZZDoCommand(const platform::ToolCommand& command, const QString& fileName,
                                       const platform::CancelFlag& stop) {
    // The caller's file name still has to pass runToFile's checks, and a set stop flag ends the
    // run.
    return runToFile(command, fileName, disk::deadlineFor(command), stop);
}

std::optional<QVariant> DoCommand(const platform::ToolCommand& command) {
    if (command.program.isEmpty()) {
        return std::nullopt;
    }
    platform::ToolProcess process(command);
    process.setDeadline(disk::deadlineFor(command));
    const platform::ToolResult result = process.run();
    // Parsed in memory, with no output file; the value may be of any property-list type.
    auto plist = platform::PropertyList::fromBytes(result.output);
    // Only a dictionary can be diskutil's error document; an array or any other value is returned
    // as parsed.
    if (plist && plist->typeId() == QMetaType::QVariantMap && !informative(plist->toMap())) {
        return std::nullopt;
    }
    return plist;
}

int KVCheckFolderExist(const QString& path) {
    // An empty path gives 0 without touching the file system.
    return !path.isEmpty() && platform::FileSystem::isDirectory(path) ? 1 : 0;
}
