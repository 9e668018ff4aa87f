/*
 * Runs one command on a volume off the main thread. The row is marked busy before the work is
 * queued, and the command runs on the global queue. Its result then returns to the main thread,
 * where the row is ended with a note and finished runs, but only while owner still exists, since
 * the list is captured as a plain pointer.
 */
#include "app/disk-tool/VolumeCommandRun.h"

#include "platform/Dispatch.h"
#include "services/jobs/VolumeCommands.h"

#include <chrono>
#include <utility>

namespace disktool {

void runOnVolume(QPointer<QObject> owner, jobs::VolumeList& list, const VolumeObj& volume, Activity activity,
                 std::function<jobs::CommandResult()> command,
                 std::function<void(const jobs::CommandResult&)> finished) {
    list.commandStarted(volume.volumePath, QString::fromUtf8(activity.running));
    platform::globalAsync([owner, list = &list, device = volume.volumePath, activity,
                           command = std::move(command), finished = std::move(finished)] {
        const jobs::CommandResult result = command();
        platform::mainAsync(
            [owner, list, device, activity, result, finished, ended = std::chrono::steady_clock::now()] {
                if (owner) {
                    const char* note = result.done ? "" : result.stopped ? activity.stopped : activity.failed;
                    list->commandEnded(device, ended, QString::fromUtf8(note));
                    finished(result);
                }
            });
    });
}

}  // namespace disktool
