#pragma once

#include "platform/ReadablePath.h"
#include "services/files/FileNode.h"
#include "services/files/NodeWalk.h"

#include <QString>

#include <string>

namespace jobs {

using files::chosenItems;
using platform::readablePath;

// The Mac path of a node by the names stored on disk: a root's own path up to its folder, then its name and
// the names of the nodes down to `node`. "/" is "".
std::string nativePath(const FileNode& node);
// The same for the folder that holds `node`.
std::string nativeFolderPath(const FileNode& node);

// The first checked item, through partly checked folders, whose path cannot be handed to a tool as an
// argument: a name on its way that is not valid UTF-8 would reach the tool as another name. Its readable
// path, or nothing when every item can be handed on.
QString itemNoToolCanBeGiven(const FileNodeList& roots);

}  // namespace jobs
