#pragma once

#include "platform/CancelFlag.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/VolumeObj.h"

#include <QString>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The Disk Tool's commands that change a volume, each addressing it by its BSD identifier, First Aid, and the
// lookups that the screen offers. They block on diskutil: the screen runs its commands on the global queue.
namespace jobs {

// What a command did, as diskutil reported it, and what the look at the volume afterwards found.
struct CommandResult {
    bool done = false;     // diskutil said it did it, and the look afterwards did not show otherwise
    bool stopped = false;  // the user stopped it
    bool erased = false;   // a format erased the volume, or the look afterwards could not tell
    QString reason;        // why it was not done, in the tool's own words where it gave some
    QString checkTrouble;  // done, but the look afterwards could not confirm it
    // The old name that a format which did not erase the volume could not give it back.
    std::optional<QString> nameNotPutBack;

    static CommandResult succeeded();
    static CommandResult failed(const QString& reason, bool stopped = false);
};

// The quick commands end by `deadline`: a tool that has not ended by then is stopped and the command fails.
using std::chrono::milliseconds;
CommandResult mountVolume(const QString& device,
                          milliseconds deadline = disk::DiskUtilCommands::kActionDeadline);
CommandResult unmountVolume(const QString& device,
                            milliseconds deadline = disk::DiskUtilCommands::kActionDeadline);
// diskutil ejects the whole disk that holds the volume.
CommandResult ejectVolume(const QString& device,
                          milliseconds deadline = disk::DiskUtilCommands::kActionDeadline);
// Done when the volume then carries the name (in any case, as FAT volumes keep it).
CommandResult renameVolume(const QString& device, const QString& name,
                           milliseconds deadline = disk::DiskUtilCommands::kActionDeadline);

// A rename that puts a volume's old name back answers within seconds, or it is not going to.
constexpr milliseconds kRenameBackDeadline = std::chrono::seconds(15);

// Erases the volume the user chose, unless its identifier no longer names it or it belongs to the running
// system. An APFS volume keeps its file system: it is renamed to `name` (within `renameDeadline`), then
// reformatted. Any other volume is erased to the file system `type` under `name`. Done when diskutil said
// so and the volume has a new volume UUID. `stop` ends whichever step runs; the format counts as stopped
// when a step was stopped, and says whether the volume was erased by then. An APFS volume that was not
// erased gets its old name back, within `renameBackDeadline`: the old data must not stay under the new
// name, where it would look erased. That rename is stopped too, unless the stop came before it began.
CommandResult formatVolume(const VolumeObj& volume, const QString& name, const QString& type,
                           const platform::CancelFlag& stop,
                           milliseconds renameDeadline = disk::DiskUtilCommands::kActionDeadline,
                           milliseconds renameBackDeadline = kRenameBackDeadline);

// First Aid on the volume, a check or a repair, after a wait of `delay` that a stop cuts short, for at most
// `deadline`: every piece of the tool's output, standard error included, is handed to `piece` with the count
// of pieces so far (an empty text for bytes that are not UTF-8). Returns the verdict, the closing row.
QString runFirstAid(const QString& device, bool repair, const platform::CancelFlag& stop, milliseconds delay,
                    milliseconds deadline, const std::function<void(const QString& text, int pieces)>& piece);

// diskutil info -plist of the name, and diskutil list -plist, as the screen's own runner reads them.
std::optional<QVariantMap> diskInfo(const QString& name);
std::optional<QVariantMap> disksAndVolumes();
// The volume of a device (any name diskutil info takes) that `listed` lacks: none when a record of that name
// is listed, diskutil knows no such volume, it has no name or is "EFI", or a record holds its name and
// device.
std::optional<VolumeObj> unlistedVolume(const std::vector<VolumeObj>& listed, const QString& name);

}  // namespace jobs
