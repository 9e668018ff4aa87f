#pragma once

#include "platform/Descriptor.h"

#include <QString>

#include <string>

namespace platform {

// A descriptor for a Mac path (O_* flags as for open). Links are resolved inside the Mac: within a simulated
// Mac an absolute link target is a path of that Mac, and nothing leads outside it. Invalid, with errno set,
// when the path cannot be opened.
Descriptor openInMac(const QString& macPath, int flags, unsigned mode = 0);

// The folder holding the path's last component, whose name (its bytes) goes to `name`: "." for "/". Invalid,
// with errno set, when the path is no Mac path or the folder cannot be opened.
Descriptor openParentInMac(const QString& macPath, std::string& name);

}  // namespace platform
