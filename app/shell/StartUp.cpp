/*
 * Startup and shutdown helpers for the process. When started without arguments, TavrunMain hands
 * the launch over to the bundle three levels above this one and returns 0. Otherwise it runs the
 * given loop while display idle sleep is prevented. An environment marker keeps a handed-over
 * process from handing over again. IsOnlyOneApp brings another running instance forward and quits,
 * and endToolsAndWorkers stops the started tools and then the worker queue.
 */
#include "app/shell/StartUp.h"

#include "app/shell/AppDelegate.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/LogCategories.h"
#include "platform/RunningApplication.h"
#include "platform/Workspace.h"
#include "services/disks/RunningTools.h"

#include <QCoreApplication>
#include <QDir>

namespace {

// Set by PreventSleep before the loop and released after it returns.
platform::IOPMAssertionID assertionID = 0;  // the one process-wide assertion, written before the loop starts

}  // namespace

QString launcherBundlePath(const QString& applicationBundlePath) {
    // For example, "/X/L.app/Contents/Apps/App.app" becomes "/X/L.app".
    return QDir::cleanPath(applicationBundlePath + QStringLiteral("/../../.."));
}

bool ZZManRunLoader() {
    // A process that sees the marker was started by a hand-over, so it runs itself instead.
    if (qEnvironmentVariableIsSet(kHandOverVariable)) {
        qCInfo(lcApp) << "started by a hand-over without an argument; not handing over again";
        return false;
    }
    const QString launcher = launcherBundlePath(platform::Bundle::mainBundlePath());
    // Set before the launch and removed when the launch fails, so a process that fails to hand
    // over goes on without the marker.
    qputenv(kHandOverVariable, "1");
    const bool launched = platform::Workspace::launchApplication(launcher);
    if (!launched) {
        qunsetenv(kHandOverVariable);
    }
    qCInfo(lcApp) << "hand-over to" << launcher << (launched ? "done" : "failed");
    return launched;
}

void PreventSleep() {
    const QString name = platform::kIOPMAssertionTypePreventUserIdleDisplaySleep;
    if (platform::IOPMAssertionCreateWithName(name, platform::kIOPMAssertionLevelOn, name, &assertionID) ==
        platform::kIOReturnSuccess) {
        qCInfo(lcApp) << "prevent sleep!";
    }
}

platform::IOReturn ReleasePreventObj() {
    return platform::IOPMAssertionRelease(assertionID);
}

bool IsOnlyOneApp() {
    using platform::RunningApplication;
    const auto running =
        RunningApplication::runningApplicationsWithBundleIdentifier(AppDelegate::kBundleIdentifier);
    // Any non-empty list ends in quit and false. Before that, the first entry with another process
    // identifier is brought forward.
    if (running.isEmpty()) {
        return true;
    }
    const qint64 current = RunningApplication::currentProcessIdentifier();
    for (const RunningApplication& application : running) {
        if (application.processIdentifier() != current) {
            application.activateWithOptions(RunningApplication::ActivateAllWindows |
                                            RunningApplication::ActivateIgnoringOtherApps);
            break;
        }
    }
    QCoreApplication::quit();
    return false;
}

int TavrunMain(int argc, char** argv, const ApplicationLoop& loop) {
    // argc <= 1 means no argument beyond the program name.
    if (argc <= 1 && ZZManRunLoader()) {
        return 0;
    }
    // The marker has done its work; the tools this process starts need not carry it.
    qunsetenv(kHandOverVariable);
    // Display sleep is prevented only for as long as the loop runs.
    PreventSleep();
    const int result = loop(argc, argv);
    ReleasePreventObj();
    return result;
}

namespace shell {

void endToolsAndWorkers() {
    // The tools end first, then the global worker queue, which only logs a warning when it does
    // not end in time.
    disk::endRunningTools(kToolEndGrace);
    if (!platform::endGlobalQueue(kWorkerEndWait)) {
        qCWarning(lcApp) << "worker threads still busy at the end";
    }
    qCInfo(lcApp) << "tools and workers ended";
}

}  // namespace shell
