/*
 * Builds on-disk byte paths for file nodes from their stored names, and finds the first chosen
 * item whose path is not valid UTF-8.
 */
#include "services/jobs/ItemNames.h"

#include <algorithm>
#include <vector>

namespace jobs {

std::string nativeFolderPath(const FileNode& node) {
    std::vector<const FileNode*> chain;
    for (const FileNode* at = &node; at != nullptr; at = at->father()) {
        chain.push_back(at);
    }
    QString rootPath = chain.back()->path();
    while (rootPath.endsWith(QLatin1Char('/'))) {
        rootPath.chop(1);
    }
    // Only the root's own path is read, cut back to its folder: trailing slashes go first, so
    // "/Volumes/X/" gives "/Volumes" and "/" gives "".
    std::string path =
        rootPath.left(std::max<qsizetype>(rootPath.lastIndexOf(QLatin1Char('/')), 0)).toUtf8().toStdString();
    // The chain runs from node up to the root, so reading it backwards stops before node itself.
    for (auto it = chain.rbegin(); it + 1 != chain.rend(); ++it) {
        path.append(1, '/').append((*it)->nativeName());
    }
    return path;
}

std::string nativePath(const FileNode& node) {
    return nativeFolderPath(node).append(1, '/').append(node.nativeName());
}

QString itemNoToolCanBeGiven(const FileNodeList& roots) {
    for (const FileNode* item : chosenItems(roots)) {
        const std::string path = nativePath(*item);
        if (!platform::isUtf8(path)) {
            return readablePath(path);
        }
    }
    return {};
}

}  // namespace jobs
