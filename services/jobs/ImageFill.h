#pragma once

#include "platform/CancelFlag.h"
#include "platform/Folder.h"
#include "platform/TreeCopy.h"
#include "services/files/NodeWalk.h"

#include <QString>

class FileNode;

namespace jobs {

// Copies chosen items into an image's folder, each at its path below the folder of its root, as a copy
// keeps them: the partly checked folders above an item are made in the image as the copy reaches them, and
// take their sources' modes and times when it leaves them. Entry by entry, at any depth: links stay links,
// pipes and devices are made anew, nothing of another volume is copied. Two chosen items of one name in one
// folder fail the copy, as does any entry that cannot be read or written.
class ImageFill : private platform::TreeCopy {
public:
    ImageFill(platform::Folder image, platform::CancelFlag cancel);

    // False, with `failure` set unless it was cancelled, when the item is not all in the image.
    bool copy(const FileNode& chosen);
    // After the last item.
    bool finish();
    const QString& failure() const { return failure_; }

private:
    bool goOn() override { return !cancel_.isRequested(); }
    // The first failure ends the item.
    bool failed(const platform::PathFailure& /*failure*/) override { return false; }
    bool end(bool done);

    platform::Folder image_;
    platform::CancelFlag cancel_;
    files::NodeWalk walk_;
    QString failure_;
};

}  // namespace jobs
