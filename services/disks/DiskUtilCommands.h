#pragma once

#include "platform/ToolProcess.h"

#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <chrono>

namespace disk {

// The command lines passed to Apple's disk utility and the clone's other tools, each an argument vector: a
// name or path given by the user or a tool reaches the tool as one argument, whatever characters it holds.
class DiskUtilCommands {
public:
    static inline const QString kDiskUtil = QStringLiteral("/usr/sbin/diskutil");
    // Mount, unmount, eject and rename end within seconds on a healthy disk: one that has not answered in a
    // minute is not going to.
    static constexpr std::chrono::milliseconds kActionDeadline = std::chrono::minutes(1);

    static platform::ToolCommand list();
    static platform::ToolCommand list(const QString& device);
    static platform::ToolCommand info(const QString& device);
    static platform::ToolCommand mountDisk(const QString& deviceNode);
    static platform::ToolCommand unmountDisk(const QString& deviceNode);
    static platform::ToolCommand eraseDisk(const QString& fileSystem, const QString& name,
                                           const QString& disk);
    // The partition shrinks to `size` bytes and a new `fileSystem` volume of `newSize` bytes follows it.
    static platform::ToolCommand resizeVolume(const QString& identifier, quint64 size,
                                              const QString& fileSystem, const QString& name,
                                              quint64 newSize);

    // --- the Disk Tool's volume verbs ----------------------------------------------------------------------
    static platform::ToolCommand mount(const QString& identifier);
    static platform::ToolCommand unmount(const QString& identifier);
    // Ejects the whole disk that holds the volume; a BSD identifier or a disk UUID names it.
    static platform::ToolCommand eject(const QString& volume);
    static platform::ToolCommand rename(const QString& identifier, const QString& name);
    static platform::ToolCommand eraseVolume(const QString& fileSystem, const QString& name,
                                             const QString& deviceNode);
    // Erases the volume in its present file system.
    static platform::ToolCommand reformat(const QString& identifier);
    static platform::ToolCommand verifyvolume(const QString& volumePath);
    static platform::ToolCommand repairvolume(const QString& volumePath);

    // The clone's other tools: asr restores `source` onto the volume at `target` and erases it first;
    // killall ends a process by name; cp copies `source` into the folder `into`, which must exist at that
    // moment (its path is given as "<into>/.", so cp never makes it: a mount point that has gone meanwhile
    // gets nothing, and the copy fails).
    static inline const QString kAsr = QStringLiteral("/usr/sbin/asr");
    static platform::ToolCommand asrRestore(const QString& source, const QString& target);
    static platform::ToolCommand killall(const QString& processName);
    static platform::ToolCommand copyInto(const QString& source, const QString& into);

    // diskutil answers an unknown device with {Error: true, ErrorMessage, ExitCode}: no information.
    static bool isErrorDocument(const QVariantMap& plist);
    // "list" and "info" only read; every other verb changes a disk.
    static bool isLookup(const platform::ToolCommand& command);

    // hdiutil, the disk-image tool of the Create Disk Image screen.
    static inline const QString kHdiutil = QStringLiteral("/usr/bin/hdiutil");
    // An empty, writable HFS+ image of `capacity` bytes whose volume takes `volumeName`, filled from
    // `sourceFolder`.
    static platform::ToolCommand hdiutilCreate(const QString& image, const QString& volumeName,
                                               quint64 capacity, const QString& sourceFolder);
    static platform::ToolCommand hdiutilMount(const QString& image);
    // `target` is a mount point or a device ("/dev/disk6"); forced, open files do not hold the volume.
    static platform::ToolCommand hdiutilDetach(const QString& target, bool force = false);
};

}  // namespace disk
