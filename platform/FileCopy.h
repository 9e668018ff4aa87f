#pragma once

#include <QString>

#include <functional>
#include <string>

#include <sys/stat.h>

namespace platform {

// How copying one entry ended: `error` is 0 when it was copied, else the errno (or kChangedWhileCopied) that
// stopped it; `vanished` when the source had gone before it could be opened.
struct EntryCopy {
    int error = 0;
    bool vanished = false;
};

// Copies the entry `name` of the folder `from`, which is no folder (`st`, its own status), into the folder
// `to` as `newName`: a link as a link with its own times, a file with its content, holes, mode, times and
// extended attributes; pipes, sockets and devices are made anew, as `cp -a` does (reading a pipe waits for a
// writer). In a folder the copy has just made (`fresh`) a file is written under its final name, elsewhere
// under a temporary one, renamed when complete and never over an entry already there. A failed copy leaves
// nothing behind. A file whose size or content changes while it is copied fails with kChangedWhileCopied:
// a copy is never padded to a size the source no longer has. `goOn` is asked between the chunks of a file's
// data; false stops the copy with ECANCELED.
EntryCopy copyNonFolder(int from, const std::string& name, const struct stat& st, int to,
                        const std::string& newName, bool fresh, const std::function<bool()>& goOn);

// On a Mac the extended attributes carry Finder information, tags and resource forks. A destination that
// cannot hold one does not fail the copy; `where` names the item in the message, built only when one is
// written.
void copyExtendedAttributes(int in, int out, const std::function<QString()>& where);

}  // namespace platform
