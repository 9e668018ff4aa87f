/*
 * Builds, caches and applies the list of mount-point folders that a walk staying on one volume
 * must not enter. current() keys its cache on the simulated root and the stat identity of its
 * inventory file. When any part of the key changes, it rebuilds the list by opening each candidate
 * path without following links and recording its device and inode. excludes() then compares a
 * folder's device with its parent's and its identity with the list.
 */
#include "platform/VolumeFence.h"

#include "platform/MacPath.h"
#include "platform/OpenInMac.h"
#include "platform/SimInventory.h"

#include <QFile>
#include <QStringList>
#include <QtGlobal>

#include <algorithm>
#include <mutex>

#include <fcntl.h>

namespace platform {

bool VolumeFence::excludes(const struct stat& st, dev_t parentDevice) const {
    // Something that is not a folder is never excluded. A folder on its parent's device is still
    // excluded when its (device, inode) was recorded, as "/Volumes" is.
    return S_ISDIR(st.st_mode) &&
           (st.st_dev != parentDevice || std::find(mountPoints_.begin(), mountPoints_.end(),
                                                   std::pair{st.st_dev, st.st_ino}) != mountPoints_.end());
}

std::shared_ptr<const VolumeFence> VolumeFence::current() {
    // What the fence was made from: the simulated Mac and the version of its inventory.
    struct Key {
        QString root;
        qint64 inode = 0;
        qint64 size = 0;
        qint64 seconds = 0;
        qint64 nanoseconds = 0;
        bool operator==(const Key&) const = default;
    };
    struct Cache {
        std::mutex mutex;
        Key key;
        std::shared_ptr<const VolumeFence> fence;
    };
    static auto* cache = new Cache;  // never destroyed: walks may still run when the process exits
    // The numeric fields stay 0 when there is no root or the stat fails, so two such keys match
    // whenever their roots do.
    Key key{simRoot()};
    struct stat st {};
    if (!key.root.isEmpty() &&
        ::stat(QFile::encodeName(key.root + QStringLiteral("/.sim/state.plist")).constData(), &st) == 0) {
        key.inode = static_cast<qint64>(st.st_ino);
        key.size = static_cast<qint64>(st.st_size);
        key.seconds = static_cast<qint64>(st.st_mtim.tv_sec);
        key.nanoseconds = static_cast<qint64>(st.st_mtim.tv_nsec);
    }
    const std::lock_guard lock(cache->mutex);
    // A rewrite of the inventory that changes its inode, size or modification time (to the
    // nanosecond) misses here and rebuilds the fence.
    if (cache->fence && cache->key == key) {
        return cache->fence;
    }
    QStringList paths{QStringLiteral("/Volumes"), QStringLiteral("/System/Volumes")};
    if (hasSimRoot()) {
        paths.append(QStringLiteral("/.sim"));
        if (const auto state = SimInventory::state()) {
            for (const QVariantMap& volume : SimInventory::mountedVolumes(*state)) {
                paths.append(volume.value(QStringLiteral("MountPoint")).toString());
            }
        }
    }
    auto fence = std::make_shared<VolumeFence>();
    for (const QString& path : paths) {
        // With O_NOFOLLOW a link at the path is not followed: fstat then sees the link, not a
        // folder, so the path is not recorded.
        const Descriptor fd = openInMac(path, O_PATH | O_NOFOLLOW);
        struct stat folder {};
        // A mount point given as "/" is never recorded, so the startup volume's root stays
        // enterable.
        if (path != u"/" && fd.valid() && ::fstat(fd.get(), &folder) == 0 && S_ISDIR(folder.st_mode)) {
            fence->mountPoints_.emplace_back(folder.st_dev, folder.st_ino);
        }
    }
    // Built under the lock: callers that arrive meanwhile wait and then share this fence.
    cache->fence = std::move(fence);
    cache->key = key;
    return cache->fence;
}

}  // namespace platform
