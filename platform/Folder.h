#pragma once

#include "platform/Descriptor.h"
#include "platform/FileKind.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace platform {

class VolumeFence;

// An open folder of the Mac. Walks go from folder to folder by descriptor, each folder knowing only its own
// name (its bytes on disk), so the depth of a tree never matters. A folder opened to stay on its volume
// neither lists nor enters another volume's mount point (`VolumeFence`). An entry that vanished between the
// listing and its look-up is left out of `entries`. Use one object from one thread at a time, except `child`,
// which any number of threads may call at once.
class Folder {
public:
    // The folders this deep and deeper give up their descriptors while a walk is inside their children, and
    // find them again through the child's "..": a walk holds at most this many descriptors and one more.
    static constexpr int kHeldDepth = 32;

    struct Entry {
        std::string name;                 // as stored on disk
        FileKind kind = FileKind::Other;  // of the entry itself: links are not followed
        qint64 size = 0;                  // apparent size in bytes
    };
    // Tells one folder from another however it is reached.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Identity&) const = default;
    };

    // Links in the path are followed.
    static std::optional<Folder> open(const QString& macPath, bool stayOnVolume = true);
    // The folder holding the path's last component, whose name goes to `name` ("." for "/").
    static std::optional<Folder> openParent(const QString& macPath, std::string& name,
                                            bool stayOnVolume = true);

    Folder(Folder&&) noexcept;
    Folder& operator=(Folder&&) noexcept;
    ~Folder();

    // The folder `name` of this one, never through a link; nothing for another volume's mount point (EXDEV).
    std::optional<Folder> child(std::string_view name) const;
    // The same wherever a volume is mounted: a folder that was chosen by name.
    std::optional<Folder> chosenChild(std::string_view name) const { return openChild(name, false); }
    // The entries in the folder's own order, without "." and ".." and without other volumes' mount points.
    std::optional<std::vector<Entry>> entries() const;
    // The names in the folder's own order, without "." and ".."; nothing, with errno set, when it cannot be
    // read.
    std::optional<std::vector<std::string>> names() const;
    // The entry of this folder whose status is `st` is another volume's mount point, which a folder that
    // stays on its volume does not enter.
    bool isOtherVolume(const struct stat& st) const;

    // The folder `name` of this one, as `child`, for a walk that goes on inside it: deep in a walk this
    // folder lets its descriptor go meanwhile (`letGoIfDeep`).
    std::optional<Folder> enter(std::string_view name);
    // A folder at kHeldDepth or deeper gives up its descriptor until `comeBackFrom` one of its children.
    void letGoIfDeep();
    // Finds the descriptor again through the child's "..", if it was given up. False, with errno set, when
    // this folder is lost (the tree was moved meanwhile) and cannot be used again.
    bool comeBackFrom(const Folder& child);

    // A new folder `name` in this one, private (0700) until it takes its source's attributes; with `reuse`, a
    // real folder standing there already (never one reached through a link). Nothing, logged and with errno
    // set, when it cannot be made.
    std::optional<Folder> makeChild(std::string_view name, bool reuse);
    // The mode, times and extended attributes of `source`, as they were when it was opened. False, logged and
    // with errno set, when they cannot be set.
    bool takeAttributesOf(const Folder& source);
    // Writes what the volume of this folder holds in memory to its disk.
    bool flush() const;
    // Something stands at `name` (links not followed).
    bool has(std::string_view name) const;

    Identity identity() const;
    const struct stat& status() const { return stat_; }
    // This folder was made by `makeChild`.
    bool made() const { return made_; }
    int descriptor() const { return fd_.get(); }
    // The Mac path by which the folder was reached, in bytes and as text for messages.
    std::string nativePath() const;
    std::string nativePathOf(std::string_view name) const;
    QString macPath() const;
    QString macPathOf(std::string_view name) const;

    struct PathPart;

private:
    Folder(Descriptor fd, const struct stat& st, int depth, std::shared_ptr<const VolumeFence> fence,
           std::shared_ptr<const PathPart> path);
    std::optional<Folder> openChild(std::string_view name, bool checkFence) const;

    Descriptor fd_;
    struct stat stat_ {};
    int depth_ = 0;
    std::shared_ptr<const VolumeFence> fence_;  // none: the folder may lead into other volumes
    std::shared_ptr<const PathPart> path_;
    bool made_ = false;
};

}  // namespace platform
