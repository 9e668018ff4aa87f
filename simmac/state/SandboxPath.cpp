/*
 * Checks Mac paths against the sim root on the host by following links, either to give the
 * resolved Mac path or to tell whether a path stays inside.
 */
#include "simmac/state/SandboxPath.h"

#include "platform/MacPath.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace simmac {

std::optional<QString> SandboxPath::canonical(const QString& macPath) {
    const auto host = platform::hostPath(macPath);
    if (!host) {
        return std::nullopt;
    }
    const QString root = QFileInfo(platform::simRoot()).canonicalFilePath();
    const QString resolved = QFileInfo(*host).canonicalFilePath();
    // canonicalFilePath is empty for something that does not exist, which yields nothing.
    if (root.isEmpty() || resolved.isEmpty()) {
        return std::nullopt;
    }
    if (resolved == root) {
        return QStringLiteral("/");
    }
    // The trailing slash keeps a sibling such as /r2 from passing as inside /r; for root /r and
    // resolved /r/Users/a the result is /Users/a.
    if (resolved.startsWith(root + QLatin1Char('/'))) {
        return resolved.mid(root.size());
    }
    return std::nullopt;
}

bool SandboxPath::staysInside(const QByteArray& cleanMacPath) {
    const std::string root = QFile::encodeName(platform::simRoot()).toStdString();
    std::string path = cleanMacPath.toStdString();
    struct stat st {};
    // lstat stops at a dangling link rather than passing over it, and canonical then fails on it,
    // so it counts as outside. Each step cuts the last part: /a/b/c becomes /a/b, then /a, then /,
    // since max keeps the leading slash.
    while (path.size() > 1 && ::lstat((root + path).c_str(), &st) != 0) {
        path.erase(std::max<std::size_t>(path.rfind('/'), 1));
    }
    std::error_code error;
    const std::string resolved =
        std::filesystem::canonical(path.size() > 1 ? root + path : root, error).native();
    // An empty root never passes.
    return !root.empty() && !error && (resolved == root || resolved.starts_with(root + '/'));
}

bool SandboxPath::staysInside(const QString& cleanMacPath) {
    return staysInside(QFile::encodeName(cleanMacPath));
}

}  // namespace simmac
