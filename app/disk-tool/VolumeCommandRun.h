#pragma once

#include "services/disks/VolumeObj.h"
#include "services/jobs/VolumeList.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace jobs {
struct CommandResult;
}

namespace disktool {

// What a volume's row says while a command runs on it, and after the command has failed or was stopped.
struct Activity {
    const char* running;
    const char* failed;
    const char* stopped = "Stopped";
};

// Runs the command on the global queue with the volume's row busy in `list`, and, on the main thread, notes
// how it went on the row and hands its result to `finished`; nothing of that once `owner`, which owns the
// list, has gone.
void runOnVolume(QPointer<QObject> owner, jobs::VolumeList& list, const VolumeObj& volume, Activity activity,
                 std::function<jobs::CommandResult()> command,
                 std::function<void(const jobs::CommandResult&)> finished);

}  // namespace disktool
