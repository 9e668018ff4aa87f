/*
 * Compares paths once they are cleaned and their links resolved. `resolved` keeps its input at any
 * step that yields nothing, so a path that does not exist compares as its cleaned text.
 * Containment matches whole path components, down the checked tree.
 */
#include "app/sources/SourceChecks.h"

#include "platform/FileSystem.h"
#include "platform/MacPath.h"

using platform::FileSystem;

namespace sources {

namespace {

QString resolved(const QString& path) {
    const QString clean = platform::cleanMacPath(path).value_or(path);
    return FileSystem::canonicalPath(clean).value_or(clean);
}

// The item's own path with the links above it resolved: a job takes a link as a link, so a link is judged
// where it stands, not where it leads.
QString itemPath(const QString& path) {
    const QString clean = platform::cleanMacPath(path).value_or(path);
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    // A bare name or "/" has no parent to resolve.
    if (slash < 0 || clean == QLatin1String("/")) {
        return clean;
    }
    // For "/link" the parent is "/"; for "/a/b/link" it is "/a/b".
    const QString folder = resolved(slash == 0 ? QStringLiteral("/") : clean.left(slash));
    // Avoids "//" when the resolved parent is "/".
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + clean.mid(slash + 1);
}

bool isWithin(const QString& inner, const QString& outer) {
    // "/Volumes/Data2" is not within "/Volumes/Data", because a "/" must follow the outer path.
    // Every path is within "/".
    return inner == outer || outer == QLatin1String("/") || inner.startsWith(outer + QLatin1Char('/'));
}

bool holdsResolved(const FileNodeList& roots, const QString& target) {
    for (const auto& node : roots) {
        if ((node->state() == FileNode::kChecked && isWithin(target, itemPath(node->path()))) ||
            (node->state() == FileNode::kPartlyChecked && holdsResolved(node->children(), target))) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool isSameVolume(const VolumeObj& a, const VolumeObj& b) {
    // Records with an empty path never match, even each other.
    return !a.volumePath.isEmpty() && !b.volumePath.isEmpty() &&
           resolved(a.volumePath) == resolved(b.volumePath);
}

bool holdsPath(const FileNodeList& roots, const QString& path) {
    return holdsResolved(roots, resolved(path));
}

bool isPresent(const VolumeObj& volume) {
    return !volume.volumeMountPoint.isEmpty() && FileSystem::isDirectory(volume.volumeMountPoint);
}

}  // namespace sources
