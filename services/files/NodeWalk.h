#pragma once

#include "platform/Folder.h"
#include "platform/FolderWalk.h"
#include "platform/PathFailure.h"
#include "platform/VolumeFence.h"
#include "services/files/FileNode.h"

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace files {

// The checked items of a tree in the order of the tree: a checked node, and the checked nodes below a partly
// checked one; unchecked ones are left out.
std::vector<const FileNode*> chosenItems(const FileNodeList& roots);
std::vector<const FileNode*> chosenItems(const FileNode& root);

// Walks the items chosen in a tree of nodes one after another on one folder walk. The folder holding a root
// is opened by its path; below the root the walk goes through the partly checked folders above an item by
// their names on disk, as far as the last item's way differs (`FolderWalk::moveTo`). The walk's first
// companion is `companion`, if any.
class NodeWalk {
public:
    NodeWalk(platform::FolderWalk::Visitor& visitor, platform::Folder* companion);

    // Stands in the folder that holds `item`. False, with `failure` set, when that folder or one on the way
    // cannot be opened; `blocked` then names the node on the way that could not be entered, if any. A
    // failure to leave the folders of the last item is told to the visitor and set too, yet the item is
    // reached.
    bool reach(const FileNode& item);
    // Walks `item` where `reach` left the walk: the item itself, or the node it was blocked at.
    bool walk(const FileNode& item);
    // Goes up out of the folders on the way.
    bool finish();
    // The first failure of the last call.
    const std::optional<platform::PathFailure>& failure() const { return failure_; }
    const FileNode* blocked() const { return blocked_; }

private:
    bool openRootFolder(const FileNode& root);
    void takeFailure();

    platform::FolderWalk walk_;
    platform::Folder* companion_;
    std::optional<platform::Folder> folder_;  // holds the root at hand
    QString folderPath_;
    std::shared_ptr<const platform::VolumeFence> mounts_;  // as they were when `folder_` was opened
    const FileNode* root_ = nullptr;
    const FileNode* blocked_ = nullptr;
    std::vector<const FileNode*> above_;   // the nodes above the item at hand, from its root down
    std::vector<std::string_view> names_;  // their names
    std::optional<platform::PathFailure> failure_;
};

}  // namespace files
