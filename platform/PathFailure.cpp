/*
 * Turns a failed entry into a line of text: its path made readable, then the reason, with
 * kChangedWhileCopied given its own wording.
 */
#include "platform/PathFailure.h"

#include "platform/ReadablePath.h"

#include <cstring>

namespace platform {

QString reasonText(int error) {
    if (error == kChangedWhileCopied) {
        return QStringLiteral("changed while it was copied");
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

QString PathFailure::text() const {
    return readablePath(path) + QStringLiteral(": ") + reasonText(error);
}

}  // namespace platform
