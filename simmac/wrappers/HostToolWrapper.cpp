#include "simmac/wrappers/HostToolWrapper.h"

#include "simmac/ToolExit.h"
#include "simmac/state/SandboxPath.h"
#include "simmac/tools/HostProcess.h"

#include "platform/MacPath.h"
#include "platform/ReadablePath.h"

#include <QFile>

namespace simmac {
namespace {

QString hostProgram(const QString& tool) {
    if (tool == QLatin1String("zip")) {
        return QStringLiteral("/usr/bin/zip");
    }
    return QStringLiteral("/bin/") + tool;
}

[[noreturn]] void leadsOut(const QByteArray& argument) {
    throw ToolExit{1, QStringLiteral("simmac: %1 leads out of the simulated Mac")
                          .arg(platform::readablePath(argument.toStdString()))};
}

// A relative path is left as it is and the host tool resolves it from the sim root (zip) or from wherever
// the wrapper was started, so ".." could climb out of the sandbox from there. An absolute one is cleaned by
// its bytes: ".." is refused, so only empty and "." components go.
QByteArray mapped(const QByteArray& argument, bool relative) {
    const QList<QByteArray> parts = argument.split('/');
    if (!argument.startsWith('-') && parts.contains("..")) {
        leadsOut(argument);
    }
    if (!argument.startsWith('/')) {
        return argument;
    }
    QByteArray clean;
    for (const QByteArray& part : parts) {
        if (!part.isEmpty() && part != ".") {
            clean += '/' + part;
        }
    }
    if (!SandboxPath::staysInside(clean.isEmpty() ? QByteArray("/") : clean)) {
        leadsOut(argument);
    }
    if (relative) {
        return clean.isEmpty() ? QByteArray(".") : clean.mid(1);
    }
    // "<folder>/." names a folder that must exist (cp copies into it and never makes it): the mapped path
    // says the same.
    const QByteArray tail = argument.endsWith("/.") ? QByteArray("/.") : QByteArray();
    return QFile::encodeName(platform::simRoot()) + clean + tail;
}

}  // namespace

int HostToolWrapper::run(ToolContext& ctx) {
    const bool zip = ctx.tool == QLatin1String("zip");
    QList<QByteArray> args;
    for (const QByteArray& argument : ctx.rawArgs) {
        args.append(mapped(argument, zip));
    }
    return HostProcess::forward(hostProgram(ctx.tool), args, zip ? platform::simRoot() : QString());
}

int HostToolWrapper::killall(ToolContext& ctx) {
    ctx.console.error(QStringLiteral("No matching processes belonging to you were found"));
    return 1;
}

}  // namespace simmac
