/*
 * Copies each chosen item into the image through a node walk, and keeps the walk's first failure
 * as the result's text.
 */
#include "services/jobs/ImageFill.h"

#include "services/files/FileNode.h"

#include <utility>

namespace jobs {

ImageFill::ImageFill(platform::Folder image, platform::CancelFlag cancel)
    : TreeCopy(image.identity(), false),
      image_(std::move(image)),
      cancel_(std::move(cancel)),
      walk_(*this, &image_) {}

bool ImageFill::end(bool done) {
    // A walk failure spoils the result even when the step reported success; with none, failure_ is
    // cleared.
    done = done && !walk_.failure();
    failure_ = walk_.failure() ? walk_.failure()->text() : QString();
    return done;
}

bool ImageFill::copy(const FileNode& chosen) {
    if (!walk_.reach(chosen) || walk_.failure()) {
        return end(false);
    }
    return end(walk_.walk(chosen));
}

bool ImageFill::finish() {
    return end(walk_.finish());
}

}  // namespace jobs
