/*
 * Chooses the simulated tool by the last path component of the name it was started under, so
 * "/usr/sbin/diskutil" and "diskutil" both pick the diskutil work. Each recognised name runs its
 * work inside a ToolSession, which adds the start and end records and the fault rule.
 */
#include "simmac/tools/SimTool.h"

#include "simmac/asr/Asr.h"
#include "simmac/diskutil/Diskutil.h"
#include "simmac/hdiutil/Hdiutil.h"
#include "simmac/tools/ToolSession.h"
#include "simmac/wrappers/HostToolWrapper.h"

#include <QFileInfo>

#include <cstdio>

namespace simmac {

int SimTool::run(const QString& calledAs, const QList<QByteArray>& args) {
    const QString name = QFileInfo(calledAs).fileName();
    if (name == QLatin1String("diskutil")) {
        return ToolSession(name, args).run(&Diskutil::run);
    }
    if (name == QLatin1String("asr")) {
        return ToolSession(name, args).run(&Asr::run);
    }
    if (name == QLatin1String("hdiutil")) {
        return ToolSession(name, args).run(&Hdiutil::run);
    }
    if (name == QLatin1String("zip") || name == QLatin1String("cp") || name == QLatin1String("chmod")) {
        return ToolSession(name, args).run(&HostToolWrapper::run);
    }
    if (name == QLatin1String("killall")) {
        return ToolSession(name, args).run(&HostToolWrapper::killall);
    }
    // An unknown name opens no session, so the call is neither logged nor matched against a fault
    // rule. Status 64 is the usual usage-error exit code.
    std::fprintf(stderr, "simtool: start it as diskutil, hdiutil, asr, zip, cp, chmod or killall\n");
    return 64;
}

}  // namespace simmac
