/*
 * Maps a stat mode to the kinds callers tell apart; fileKindOf never answers Missing.
 */
#pragma once

#include <sys/stat.h>

namespace platform {

enum class FileKind { Missing, File, Directory, SymLink, Other };

inline FileKind fileKindOf(unsigned mode) {
    if (S_ISREG(mode)) {
        return FileKind::File;
    }
    if (S_ISDIR(mode)) {
        return FileKind::Directory;
    }
    return S_ISLNK(mode) ? FileKind::SymLink : FileKind::Other;
}

}  // namespace platform
