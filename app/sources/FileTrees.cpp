/*
 * Orders a root list with a strict comparison and sorts it only when it is out of order;
 * stable_sort keeps nodes that compare equal in their prior order.
 */
#include "app/sources/FileTrees.h"

#include <algorithm>

namespace sources {
namespace {

// Files come before folders. Files are ordered by size, largest first, and then by stored name;
// folders are ordered by name alone.
bool rootOrder(const std::unique_ptr<FileNode>& a, const std::unique_ptr<FileNode>& b) {
    if (a->isDirectory() != b->isDirectory()) {
        return !a->isDirectory();
    }
    if (!a->isDirectory() && a->size() != b->size()) {
        return a->size() > b->size();
    }
    return a->nativeName() < b->nativeName();
}

}  // namespace

void sortRoots(FileNodeList& roots) {
    if (!std::is_sorted(roots.begin(), roots.end(), rootOrder)) {
        std::stable_sort(roots.begin(), roots.end(), rootOrder);
    }
}

}  // namespace sources
