#pragma once

#include "platform/Folder.h"
#include "platform/PathFailure.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

namespace platform {

// The one walk over folder trees, which every tree job is built on: the copies, the image fill, the archive
// check, the removal. It goes entry by entry, depth first, on a stack of its own, so no depth matters, and
// holds few descriptors at any depth (deep folders give theirs up while the walk is inside them,
// Folder::kHeldDepth). Names are the bytes on disk; links are never followed; inside a chosen folder that
// stays on its volume no other volume's mount point is entered. Before each entry the walk asks its visitor
// whether to go on.
//
// An entry listed in its folder that has gone when its turn comes is left out (logged, `vanished`); a chosen
// entry that is gone, or any entry that cannot be looked at, opened or listed, is a failure that names its
// path and the reason (logged, `failed`), and the visitor says whether the walk goes on without it.
//
// The walk stands in a folder (`begin`), and may go down into chosen folders on the way to items chosen one
// by one deep in a tree (`moveTo`) and back up as far as the next item's way differs, so that such items are
// reached without walking what lies beside them. Beside each folder it stands in it keeps the companion its
// visitor gives it (for a copy, the folder's copy), which it treats the same way.
class FolderWalk {
public:
    enum class Role {
        Chosen,    // the entry a `walk` was given
        Inside,    // met inside a chosen folder
        OnTheWay,  // a folder `moveTo` goes through to chosen entries below it
    };
    struct Entry {
        Folder& folder;             // holds the entry
        Folder* companion;          // `folder`'s companion, if it has one
        std::string_view name;      // as stored on disk
        const struct stat& status;  // of the entry itself, links not followed
        Role role;
    };

    // What the walk does at each entry. Each int answer is 0 to go on, kSkipped, or the errno of a failure.
    class Visitor {
    public:
        // The entry is left out, and that is no failure.
        static constexpr int kSkipped = -1;

        virtual ~Visitor() = default;
        // Asked before each entry: false ends the walk, which is then no failure.
        virtual bool goOn() { return true; }
        // A file, a link or another entry that is no folder.
        virtual int visit(const Entry& entry) = 0;
        // A folder, opened as `inner`, about to be walked or gone through; `companion` takes its companion.
        virtual int enter(const Entry& entry, Folder& inner, std::optional<Folder>& companion) = 0;
        // The walk is out of the folder again (also when it ended inside).
        virtual int leave(const Entry& /*entry*/, Folder& /*inner*/, Folder* /*companion*/) { return 0; }
        // The entry failed: true lets the walk go on without it, false ends the walk.
        virtual bool failed(const PathFailure& /*failure*/) { return false; }
        // A listed entry had gone when its turn came.
        virtual void vanished(const std::string& /*path*/) {}
    };

    explicit FolderWalk(Visitor& visitor);
    FolderWalk(const FolderWalk&) = delete;
    FolderWalk& operator=(const FolderWalk&) = delete;
    ~FolderWalk();

    // Goes up out of the folders the walk stood in (`finish`) and stands in `folder`, beside `companion` if
    // any; both stay the caller's and must outlive the walk's stay there. False when leaving failed.
    bool begin(Folder& folder, Folder* companion = nullptr);
    // Stands in the folder that the `names` below the first folder lead to: up out of the folders it stands
    // in as far as their names differ, then down into the others (Role::OnTheWay). False, with `failure` set
    // but not told to the visitor, when one cannot be entered (ENOTDIR: it is no folder): the walk then
    // stands in the last one it reached, `depth` folders below the first.
    bool moveTo(const std::vector<std::string_view>& names);
    // Walks the entry `name` of the folder it stands in (Role::Chosen) and everything in it. False when
    // something failed (`failure`) or the visitor stopped the walk.
    bool walk(std::string_view name);
    // Goes up out of every folder below the first. False when leaving one failed.
    bool finish() { return moveTo({}); }

    std::size_t depth() const { return levels_.size(); }
    // The first failure of the last call; none after it was stopped.
    const std::optional<PathFailure>& failure() const { return failure_; }

private:
    struct Level {
        Folder folder;
        std::optional<Folder> companion;
        std::string name;  // in the folder above
        struct stat status {};
        Role role;
        std::vector<std::string> names;  // what it holds, walked up to `next`
        std::size_t next = 0;
    };

    Folder& top() { return levels_.empty() ? *first_ : levels_.back().folder; }
    Folder* topCompanion();
    bool step(const std::string& name, Role role);
    bool descend(const std::string& name);
    void push(Level level);
    bool pop();
    // Answers whether the walk goes on. A failure that is not told is not logged either.
    bool fail(std::string path, int error, bool tell = true);
    bool gone(Folder& folder, const std::string& name, Role role, int error);

    Visitor& visitor_;
    Folder* first_ = nullptr;
    Folder* firstCompanion_ = nullptr;
    std::vector<Level> levels_;
    std::optional<PathFailure> failure_;
    bool lost_ = false;  // a folder above could not be found again: nothing more can be walked
};

}  // namespace platform
