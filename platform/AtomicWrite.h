#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// Writes a whole file by a Mac path: a temporary file in the same folder, then a rename, so readers see the
// old or the new content, whole. A file it replaces keeps its mode. False, logged, when it cannot.
bool writeAtomically(const QString& macPath, const QByteArray& content);

}  // namespace platform
