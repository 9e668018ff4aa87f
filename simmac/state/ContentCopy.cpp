/*
 * Copies the top entries of a volume's content into a target folder one at a time, with
 * ContentFolder deciding what each walk leaves out.
 */
#include "simmac/state/ContentCopy.h"

#include <algorithm>

namespace simmac {

ContentCopy::ContentCopy(const ContentFolder& content, const QString& targetFolder)
    : TreeCopy({}, false),
      content_(content),
      source_(platform::Folder::open(content.path(), false)),
      target_(platform::Folder::open(targetFolder, false)),
      walk_(*this) {
    // When the source cannot be listed or the target cannot be opened, ready_ stays false and
    // every copy returns false.
    auto names = source_ ? source_->names() : std::nullopt;
    if (!names || !target_) {
        return;
    }
    names_ = std::move(*names);
    // Names sort by their bytes, which fixes the index order that copy uses.
    std::sort(names_.begin(), names_.end());
    setSkip(target_->identity());
    ready_ = walk_.begin(*source_, &*target_);
}

bool ContentCopy::copy(std::size_t index) {
    // An index at or past size() throws from at().
    return ready_ && walk_.walk(names_.at(index));
}

int ContentCopy::visit(const platform::FolderWalk::Entry& entry) {
    // A left-out entry is skipped before TreeCopy sees it; for a folder, enter skips it too, so
    // nothing below it is copied.
    return content_.leavesOut(entry) ? kSkipped : TreeCopy::visit(entry);
}

int ContentCopy::enter(const platform::FolderWalk::Entry& entry, platform::Folder& inner,
                       std::optional<platform::Folder>& companion) {
    return content_.leavesOut(entry) ? kSkipped : TreeCopy::enter(entry, inner, companion);
}

}  // namespace simmac
