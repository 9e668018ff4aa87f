/*
 * Sums the checked items of a node tree off the main thread and reports the total on the main
 * thread. Each request owns a shared cell that points at this object, and clearing that cell, on
 * destruction or on a newer request, makes a late result drop.
 */
#include "services/files/GetFilesSize.h"

#include "platform/Dispatch.h"
#include "platform/LogCategories.h"
#include "services/files/NodeTreeOperator.h"
#include "services/utilities/KVPublicUtilities.h"

GetFilesSize::~GetFilesSize() {
    if (owner_) {
        owner_->store(nullptr);
    }
}

void GetFilesSize::getAllFilesSizeWithArr(const FileNodeList& roots) {
    // A result still due from an earlier request now finds null and is dropped.
    if (owner_) {
        owner_->store(nullptr);
    }
    owner_ = std::make_shared<std::atomic<GetFilesSize*>>(this);
    allFileSize_ = 0;
    FileNode::checkedSnapshotInBackground(roots, [owner = owner_](FileNodeList snapshot) {
        const auto total = static_cast<qint64>(sumChecked(snapshot));
        FileNode::releaseInBackground(std::make_shared<FileNodeList>(std::move(snapshot)));
        qCInfo(lcServices, "---%lld | %s", total, qUtf8Printable(KVPublicUtilities::longlongDiskSize(total)));
        platform::mainSync([&] {
            GetFilesSize* self = owner->load();
            if (self == nullptr) {
                return;
            }
            self->allFileSize_ = total;
            if (self->delegate_ != nullptr) {
                self->delegate_->allCopyFilesSize(total);
            }
        });
    });
}

quint64 GetFilesSize::getFileSizeWithPat(const QString& path, quint64 total) {
    return total + NodeTreeOperator::bytesBelow(path);
}

quint64 GetFilesSize::sumChecked(const FileNodeList& nodes) {
    quint64 total = 0;
    for (const auto& node : nodes) {
        // A checked node counts whole, a folder by walking the disk below it. A partly checked one
        // counts only its checked descendants, and an unchecked one counts nothing.
        if (node->state() == FileNode::kChecked) {
            total += node->isDirectory() ? NodeTreeOperator::bytesBelow(*node) : node->size();
        } else if (node->state() == FileNode::kPartlyChecked) {
            total += sumChecked(node->children());
        }
    }
    return total;
}
