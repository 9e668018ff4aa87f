/*
 * Implements the walk visitor that copies a tree. visit() copies each entry that is not a folder;
 * enter() makes the companion folder, or reuses it for a folder on the way. leave() gives a made
 * folder its source's attributes once its content is in. Each returns 0, an errno value or
 * kSkipped.
 */
#include "platform/TreeCopy.h"

#include "platform/FileCopy.h"

#include <cerrno>

namespace platform {

using Role = FolderWalk::Role;

TreeCopy::TreeCopy(Folder::Identity skip, bool reuseFoldersOnTheWay)
    : skip_(skip), reuseFoldersOnTheWay_(reuseFoldersOnTheWay) {}

int TreeCopy::visit(const FolderWalk::Entry& entry) {
    if (entry.companion == nullptr) {
        // Without a companion there is no folder to copy into.
        return EINVAL;
    }
    const std::string name(entry.name);
    const EntryCopy copied =
        copyNonFolder(entry.folder.descriptor(), name, entry.status, entry.companion->descriptor(),
                      entry.role == Role::Chosen ? nameOfCopy(entry) : name, isOwn(*entry.companion),
                      [this, &entry] { return goOnWithin(entry); });
    if (copied.vanished) {
        return ENOENT;
    }
    // ECANCELED becomes kSkipped only when the whole walk is to stop; a cancel of this entry alone
    // stays an error.
    return copied.error == ECANCELED && !goOn() ? kSkipped : copied.error;
}

int TreeCopy::enter(const FolderWalk::Entry& entry, Folder& inner, std::optional<Folder>& companion) {
    if (entry.companion == nullptr) {
        return EINVAL;
    }
    if (inner.identity() == skip_) {
        return entry.role == Role::Inside ? kSkipped : EINVAL;  // never into itself
    }
    const std::string name = entry.role == Role::Chosen ? nameOfCopy(entry) : std::string(entry.name);
    companion = entry.companion->makeChild(name, entry.role == Role::OnTheWay && reuseFoldersOnTheWay_);
    // makeChild gives nothing on failure, and errno then holds the reason.
    return companion ? 0 : errno;
}

int TreeCopy::leave(const FolderWalk::Entry& /*entry*/, Folder& inner, Folder* companion) {
    // Nothing is done without a companion, or for a reused folder, which keeps its own attributes;
    // a failed takeAttributesOf reports errno.
    if (companion == nullptr || !companion->made() || companion->takeAttributesOf(inner)) {
        return 0;
    }
    return errno;
}

}  // namespace platform
