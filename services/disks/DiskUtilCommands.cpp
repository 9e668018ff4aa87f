/*
 * Builds each disk tool's command line as a program path plus an argument vector, so a name or
 * path from the user or a tool reaches the tool as one argument whatever it holds. Most verbs go
 * through the file-local diskutil helper, which fixes the program to kDiskUtil, while asr,
 * killall, cp and hdiutil name their own program. isLookup and isErrorDocument classify commands
 * and answers for the runners, which use them to choose deadlines and to drop diskutil's error
 * replies.
 */
#include "services/disks/DiskUtilCommands.h"

namespace disk {

namespace {

// Every diskutil verb built here runs by its absolute path; isLookup also accepts the bare name
// "diskutil" for commands built elsewhere.
platform::ToolCommand diskutil(QStringList arguments) {
    return {DiskUtilCommands::kDiskUtil, std::move(arguments)};
}

// Sizes reach the tool as a byte count with a "B" suffix: 1048576 becomes "1048576B".
QString bytes(quint64 size) {
    return QString::number(size) + u'B';
}

}  // namespace

platform::ToolCommand DiskUtilCommands::list() {
    return diskutil({"list", "-plist"});
}

platform::ToolCommand DiskUtilCommands::list(const QString& device) {
    return diskutil({"list", "-plist", device});
}

platform::ToolCommand DiskUtilCommands::info(const QString& device) {
    return diskutil({"info", "-plist", device});
}

platform::ToolCommand DiskUtilCommands::mountDisk(const QString& deviceNode) {
    return diskutil({"mountDisk", deviceNode});
}

platform::ToolCommand DiskUtilCommands::unmountDisk(const QString& deviceNode) {
    return diskutil({"unmountDisk", deviceNode});
}

platform::ToolCommand DiskUtilCommands::eraseDisk(const QString& fileSystem, const QString& name,
                                                  const QString& disk) {
    return diskutil({"eraseDisk", fileSystem, name, disk});
}

platform::ToolCommand DiskUtilCommands::resizeVolume(const QString& identifier, quint64 size,
                                                     const QString& fileSystem, const QString& name,
                                                     quint64 newSize) {
    // Both sizes go through bytes(): shrinking to 500000000 bytes and adding a 100000000-byte
    // volume gives "500000000B" and "100000000B".
    return diskutil({"resizeVolume", identifier, bytes(size), fileSystem, name, bytes(newSize)});
}

// --- the Disk Tool's volume verbs --------------------------------------------------------------------------

platform::ToolCommand DiskUtilCommands::mount(const QString& identifier) {
    return diskutil({"mount", identifier});
}

platform::ToolCommand DiskUtilCommands::unmount(const QString& identifier) {
    return diskutil({"unmount", identifier});
}

platform::ToolCommand DiskUtilCommands::eject(const QString& volume) {
    return diskutil({"eject", volume});
}

platform::ToolCommand DiskUtilCommands::rename(const QString& identifier, const QString& name) {
    return diskutil({"rename", identifier, name});
}

platform::ToolCommand DiskUtilCommands::eraseVolume(const QString& fileSystem, const QString& name,
                                                    const QString& deviceNode) {
    return diskutil({"eraseVolume", fileSystem, name, deviceNode});
}

platform::ToolCommand DiskUtilCommands::reformat(const QString& identifier) {
    return diskutil({"reformat", identifier});
}

platform::ToolCommand DiskUtilCommands::verifyvolume(const QString& volumePath) {
    return diskutil({"verifyvolume", volumePath});
}

platform::ToolCommand DiskUtilCommands::repairvolume(const QString& volumePath) {
    return diskutil({"repairvolume", volumePath});
}

platform::ToolCommand DiskUtilCommands::asrRestore(const QString& source, const QString& target) {
    // "--erase" is always appended, so every restore erases the target first.
    return {kAsr, {"restore", "--source", source, "--target", target, "--erase"}};
}

platform::ToolCommand DiskUtilCommands::killall(const QString& processName) {
    // Unlike the other tools, killall is named without a path.
    return {QStringLiteral("killall"), {processName}};
}

platform::ToolCommand DiskUtilCommands::copyInto(const QString& source, const QString& into) {
    // "-av" copies in archive mode and lists each file; the trailing "/." makes the destination a
    // folder that must already exist.
    return {QStringLiteral("/bin/cp"), {"-av", source, into + QStringLiteral("/.")}};
}

bool DiskUtilCommands::isErrorDocument(const QVariantMap& plist) {
    // A dictionary without "Error", or with a false one, counts as information, since a missing
    // key converts to false.
    return plist.value(QStringLiteral("Error")).toBool();
}

bool DiskUtilCommands::isLookup(const platform::ToolCommand& command) {
    // Only the absolute path or the bare name counts; any other program is never a lookup,
    // whatever its first argument.
    const bool diskutil = command.program == kDiskUtil || command.program == u"diskutil";
    // value(0) gives an empty string when there are no arguments, so an argument-less diskutil
    // command is not a lookup.
    const QString verb = command.arguments.value(0);
    return diskutil && (verb == u"list" || verb == u"info");
}

platform::ToolCommand DiskUtilCommands::hdiutilCreate(const QString& image, const QString& volumeName,
                                                      quint64 capacity, const QString& sourceFolder) {
    // Capacity goes as a plain number, without resizeVolume's "B" suffix; file system and format
    // are fixed here, not chosen by the caller.
    return {kHdiutil,
            {"create", image, "-volname", volumeName, "-size", QString::number(capacity), "-fs", "HFS+",
             "-format", "UDRW", "-srcfolder", sourceFolder}};
}

platform::ToolCommand DiskUtilCommands::hdiutilMount(const QString& image) {
    return {kHdiutil, {"mount", image}};
}

platform::ToolCommand DiskUtilCommands::hdiutilDetach(const QString& target, bool force) {
    QStringList arguments{"detach", target};
    // "-force" is appended after the target, and only when asked for.
    if (force) {
        arguments << QStringLiteral("-force");
    }
    return {kHdiutil, arguments};
}

}  // namespace disk
