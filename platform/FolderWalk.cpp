/*
 * Drives a Visitor over a tree with an explicit stack of Levels; each holds an open Folder, its
 * optional companion, its status and its listed names with a cursor. `begin` sets the base folder.
 * `moveTo` pops the levels whose names differ from the wanted way and descends through the rest.
 * `walk` steps the chosen entry, then loops: it steps the top level's next name, and pops the
 * level once its names are used up or going on has stopped. `push` lets the folder above give up
 * its descriptor, and `pop` gets it back before calling `leave`; if that fails, `lost_` ends all
 * further walking. `failure_` holds the first failure of each call.
 */
#include "platform/FolderWalk.h"

#include "platform/LogCategories.h"
#include "platform/ReadablePath.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>

namespace platform {

FolderWalk::FolderWalk(Visitor& visitor) : visitor_(visitor) {}

FolderWalk::~FolderWalk() = default;

// Before any level exists, the companion is the caller's; otherwise it is the top level's, or null
// if the visitor gave none.
Folder* FolderWalk::topCompanion() {
    if (levels_.empty()) {
        return firstCompanion_;
    }
    return levels_.back().companion ? &*levels_.back().companion : nullptr;
}

bool FolderWalk::begin(Folder& folder, Folder* companion) {
    const bool left = first_ == nullptr || finish();
    levels_.clear();
    first_ = &folder;
    firstCompanion_ = companion;
    lost_ = false;
    return left;
}

// Only the first failure is kept. Once the walk is lost, it stops even when the visitor asks to go
// on.
bool FolderWalk::fail(std::string path, int error, bool tell) {
    PathFailure failure{std::move(path), error};
    if (!failure_) {
        failure_ = failure;
    }
    if (!tell) {
        return false;  // the caller says whether it is one
    }
    qCWarning(lcPlatform).noquote() << failure.text();
    return visitor_.failed(failure) && !lost_;
}

// Only an entry that is no longer there vanished: the copy of one that still is may have failed for want of
// its destination.
bool FolderWalk::gone(Folder& folder, const std::string& name, Role role, int error) {
    // Only an Inside entry that reports ENOENT and is really absent counts as vanished. A chosen
    // entry that is gone is a failure, and so is an ENOENT while the entry still stands, such as a
    // copy whose destination folder is missing.
    if (error != ENOENT || role != Role::Inside || folder.has(name)) {
        return fail(folder.nativePathOf(name), error);
    }
    const std::string path = folder.nativePathOf(name);
    qCInfo(lcPlatform).noquote() << "vanished meanwhile, left out:" << readablePath(path);
    visitor_.vanished(path);
    return true;
}

void FolderWalk::push(Level level) {
    // The first folder is the caller's, and may be a mount point that no walk enters again from below.
    if (!levels_.empty()) {
        levels_.back().folder.letGoIfDeep();
        if (levels_.back().companion) {
            levels_.back().companion->letGoIfDeep();
        }
    }
    levels_.push_back(std::move(level));
}

// The level is removed before anything can fail, so every call shortens the stack; this is what
// lets the loops in `walk` and `moveTo` end. A lost walk neither climbs back nor calls `leave`.
bool FolderWalk::pop() {
    Level done = std::move(levels_.back());
    levels_.pop_back();
    if (lost_) {
        return false;
    }
    Folder& folder = top();
    Folder* companion = topCompanion();
    if (!folder.comeBackFrom(done.folder) ||
        (companion != nullptr && done.companion && !companion->comeBackFrom(*done.companion))) {
        lost_ = true;
        return fail(folder.nativePath(), errno);
    }
    const Entry entry{folder, companion, done.name, done.status, done.role};
    const int error = visitor_.leave(entry, done.folder, done.companion ? &*done.companion : nullptr);
    return error == 0 || fail(folder.nativePathOf(done.name), error);
}

bool FolderWalk::step(const std::string& name, Role role) {
    Folder& folder = top();
    struct stat st {};
    if (::fstatat(folder.descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return gone(folder, name, role, errno);
    }
    const Entry entry{folder, topCompanion(), name, st, role};
    // For a non-folder, kSkipped is accepted, and other errors go through `gone`: a source that
    // vanished under the visitor counts as vanished, not failed.
    if (!S_ISDIR(st.st_mode)) {
        const int error = visitor_.visit(entry);
        return error == 0 || error == Visitor::kSkipped || gone(folder, name, role, error);
    }
    // Only Inside entries are fenced: a chosen folder on another volume is still walked.
    if (role == Role::Inside && folder.isOtherVolume(st)) {
        return true;  // another volume's mount point: none of this volume's entries
    }
    std::optional<Folder> inner = folder.chosenChild(name);
    // Listed before `enter`, so an unreadable folder fails before the visitor is told of it. A
    // skipped folder is never pushed, so `leave` is not called for it.
    auto names = inner ? inner->names() : std::nullopt;
    if (!names) {
        return gone(folder, name, role, errno);
    }
    std::optional<Folder> companion;
    const int error = visitor_.enter(entry, *inner, companion);
    if (error != 0) {
        return error == Visitor::kSkipped || fail(folder.nativePathOf(name), error);
    }
    push({std::move(*inner), std::move(companion), name, st, role, std::move(*names)});
    return true;
}

bool FolderWalk::walk(std::string_view name) {
    failure_.reset();
    const std::string chosen(name);
    // Empty, ".", ".." or slashed names would not be a single entry of this folder.
    if (lost_ || chosen.empty() || chosen == "." || chosen == ".." || chosen.find('/') != std::string::npos) {
        fail(top().nativePathOf(chosen), lost_ ? ESTALE : EINVAL);
        return false;
    }
    // Levels standing from `moveTo` lie outside this walk; the loop stops at the depth it started
    // from and leaves them in place.
    const std::size_t outside = levels_.size();
    bool stopped = !visitor_.goOn();
    bool goOn = !stopped && step(chosen, Role::Chosen);
    while (levels_.size() > outside) {
        Level& level = levels_.back();
        if (!goOn || level.next == level.names.size()) {
            // Once going on has stopped, every remaining inner level is still popped, so the
            // visitor's `leave` runs. A failing `leave` also stops the walk.
            goOn = pop() && goOn;
            continue;
        }
        if (!visitor_.goOn()) {
            stopped = true;
            goOn = false;
            continue;
        }
        const std::string entry = std::move(level.names[level.next++]);
        goOn = step(entry, Role::Inside);
    }
    // A failure the visitor let the walk go past still makes the result false.
    return goOn && !stopped && !failure_;
}

// Failures here are recorded but neither logged nor told to the visitor. kSkipped becomes EINVAL
// because the way down cannot be skipped. The level gets no names, so `walk` never lists it.
bool FolderWalk::descend(const std::string& name) {
    Folder& folder = top();
    struct stat st {};
    if (::fstatat(folder.descriptor(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return fail(folder.nativePathOf(name), errno, false);
    }
    std::optional<Folder> inner = S_ISDIR(st.st_mode) ? folder.chosenChild(name) : std::nullopt;
    if (!inner) {
        return fail(folder.nativePathOf(name), S_ISDIR(st.st_mode) ? errno : ENOTDIR, false);
    }
    std::optional<Folder> companion;
    const int error = visitor_.enter({folder, topCompanion(), name, st, Role::OnTheWay}, *inner, companion);
    if (error != 0) {
        return fail(folder.nativePathOf(name), error == Visitor::kSkipped ? EINVAL : error, false);
    }
    push({std::move(*inner), std::move(companion), name, st, Role::OnTheWay, {}});
    return true;
}

bool FolderWalk::moveTo(const std::vector<std::string_view>& names) {
    failure_.reset();
    std::size_t kept = 0;
    // Example: standing in a/b/c with the names {a, b, d}, two levels are kept, c is popped and d
    // is descended into.
    while (kept < levels_.size() && kept < names.size() && levels_[kept].name == names[kept]) {
        ++kept;
    }
    bool left = true;
    while (levels_.size() > kept) {
        left = pop() && left;
    }
    if (lost_) {
        return false;
    }
    for (std::size_t at = kept; at < names.size(); ++at) {
        if (!descend(std::string(names[at]))) {
            return false;
        }
    }
    return left;
}

}  // namespace platform
