#pragma once

#include "simmac/state/ContentFolder.h"

#include "platform/Folder.h"
#include "platform/FolderWalk.h"
#include "platform/TreeCopy.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace simmac {

// Copies a volume's content into a folder of the simulated Mac one entry of its top at a time, so that a
// restore can pace the copy. Below each, the walk copies every entry whatever the bytes of its name and
// however deep it lies, links as links, leaving out what is no part of the content.
class ContentCopy : private platform::TreeCopy {
public:
    ContentCopy(const ContentFolder& content, const QString& targetFolder);

    // Both folders could be opened and the content listed.
    bool isReady() const { return ready_; }
    // The entries at the top of the content, in the order of their names.
    std::size_t size() const { return names_.size(); }
    // False when something of the entry, or of what it holds, could not be copied.
    bool copy(std::size_t index);

private:
    int visit(const platform::FolderWalk::Entry& entry) override;
    int enter(const platform::FolderWalk::Entry& entry, platform::Folder& inner,
              std::optional<platform::Folder>& companion) override;

    const ContentFolder& content_;
    std::optional<platform::Folder> source_;
    std::optional<platform::Folder> target_;
    std::vector<std::string> names_;
    platform::FolderWalk walk_;
    bool ready_ = false;
};

}  // namespace simmac
