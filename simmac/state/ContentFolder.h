#pragma once

#include "simmac/state/SimState.h"

#include "platform/Folder.h"
#include "platform/FolderWalk.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace simmac {

// The folder that holds a volume's files, with what does not belong to the volume left out. For the root
// volume that is "/" without "/Volumes", "/.sim", "/tmp", the content of "/System/Volumes" and the mount
// points of other volumes. What is left out is known by identity, taken when the object is made, so that the
// walks over the content go by the bytes of the names, however deep; links are never followed.
class ContentFolder {
public:
    ContentFolder(QString macFolder, const QSet<QString>& skipped);
    static ContentFolder of(const SimState& state, const Volume& volume);

    const QString& path() const { return folder_; }
    // Apparent size of the regular files below the folder.
    qint64 fileBytes() const;
    // The entry a walk of the folder meets is no part of the content.
    bool leavesOut(const platform::FolderWalk::Entry& entry) const;

private:
    QString folder_;
    std::vector<platform::Folder::Identity> skipped_;
    std::optional<platform::Folder::Identity> emptied_;  // kept, without what it holds
};

}  // namespace simmac
