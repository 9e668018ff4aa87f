#pragma once

#include <QString>

#include <string_view>

namespace platform {

// A path or name as bytes on disk, for people: valid UTF-8 as it reads, every other byte as "\xE9", so that
// "caf\xE9.txt" and "caf\uFFFD.txt" never look alike.
QString readablePath(std::string_view bytes);
bool isUtf8(std::string_view bytes);

}  // namespace platform
