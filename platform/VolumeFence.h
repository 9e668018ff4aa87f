#pragma once

#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace platform {

// What a walk that stays on one volume does not enter: a folder on another device than its parent, or one of
// the folders where the Mac mounts other volumes: "/Volumes" and "/System/Volumes" of the startup volume, a
// mount point that the simulated Mac's inventory names, and the simulated Mac's own ".sim".
class VolumeFence {
public:
    // The fence as the Mac is mounted now; made again when the simulated Mac's inventory changes (a mount, an
    // unmount) or another Mac is simulated. Any thread may ask.
    static std::shared_ptr<const VolumeFence> current();

    // `st` is a folder that belongs to another volume than its parent folder, on the device `parentDevice`.
    bool excludes(const struct stat& st, dev_t parentDevice) const;

private:
    std::vector<std::pair<dev_t, ino_t>> mountPoints_;
};

}  // namespace platform
