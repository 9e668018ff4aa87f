#pragma once

#include <QString>

#include <string>

namespace platform {

// Why a file changed by another program meanwhile cannot be copied: no errno says it.
constexpr int kChangedWhileCopied = 0x10000;

// The system's text for an errno, or for kChangedWhileCopied.
QString reasonText(int error);

// An entry that failed: its Mac path in bytes and why.
struct PathFailure {
    std::string path;
    int error = 0;

    // "<readable path>: <reason>".
    QString text() const;
};

}  // namespace platform
