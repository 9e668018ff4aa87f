#pragma once

#include "platform/Folder.h"
#include "platform/FolderWalk.h"

#include <optional>
#include <string>

namespace platform {

// Copies what a walk goes through into the companions of its folders: each entry that is no folder as
// `copyNonFolder` does, each folder as a new folder, private until its content is in and it takes its
// source's mode, times and extended attributes. A folder on the way is made too, or, with
// `reuseFoldersOnTheWay`, taken as it stands (a real folder, never one reached through a link), and then
// keeps its own attributes. The folder `skip`, where the copy goes, is left out wherever a copied folder
// holds it; copying it itself fails. A failed entry is left out and the walk goes on; a cancel stops a big
// file between its chunks too, and removes what it began of it.
class TreeCopy : public FolderWalk::Visitor {
public:
    TreeCopy(Folder::Identity skip, bool reuseFoldersOnTheWay);

    int visit(const FolderWalk::Entry& entry) override;
    int enter(const FolderWalk::Entry& entry, Folder& inner, std::optional<Folder>& companion) override;
    int leave(const FolderWalk::Entry& entry, Folder& inner, Folder* companion) override;
    bool failed(const PathFailure& /*failure*/) override { return true; }

protected:
    // The name of a chosen entry's copy; its own by default.
    virtual std::string nameOfCopy(const FolderWalk::Entry& entry) { return std::string(entry.name); }
    // Asked between the chunks of the entry's data.
    virtual bool goOnWithin(const FolderWalk::Entry& /*entry*/) { return goOn(); }
    // The copy's own folder, where files are written under their final names (never over an entry there): one
    // it has made, by default.
    virtual bool isOwn(const Folder& folder) { return folder.made(); }
    // Before the walk, once the folder where the copy goes is known.
    void setSkip(Folder::Identity skip) { skip_ = skip; }

private:
    Folder::Identity skip_;
    const bool reuseFoldersOnTheWay_;
};

}  // namespace platform
