/*
 * Drives one simulated tool call in a fixed order. It checks that a sim root is ready, then in one
 * state transaction takes a call sequence number, logs the start and takes the matching fault
 * rule. It then loads the pacing config, applies the rule's before-effect, runs the tool's work,
 * applies the after-effect and logs the end. A rule can replace the work outright, hold it, mute
 * its output behind a replacement, or arm console hooks that unplug a disk mid-run. A ToolExit
 * from the work or from those hooks becomes the exit status, with its message on standard error.
 */
#include "simmac/tools/ToolSession.h"

#include "simmac/ToolExit.h"
#include "simmac/state/CallLog.h"
#include "simmac/state/DeviceResolver.h"
#include "simmac/state/SimPaths.h"
#include "simmac/state/StateTransaction.h"
#include "simmac/state/Topology.h"
#include "simmac/tools/FaultList.h"

#include "platform/MacPath.h"

#include <QFileInfo>

#include <csignal>

#include <unistd.h>

namespace simmac {
namespace {

// Picks canned unreadable output by the rule's "Kind". An unknown or missing kind falls through to
// a plain text line rather than a property list, so a rule without "Kind" still yields output a
// plist reader cannot use.
QByteArray garbage(const QString& kind) {
    if (kind == QLatin1String("truncated")) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST "
               "1.0//EN\" "
               "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>DeviceIdentifier</key>\n\t<string>disk4</str";
    }
    if (kind == QLatin1String("binary")) {
        return QByteArray("\xff\xfe\xc3\x28\xa0\xa1\x00\xf0\x28\x8c\xbc\x80\n", 13);
    }
    if (kind == QLatin1String("wrongRoot")) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<array>\n"
               "\t<string>disk4</string>\n</array>\n</plist>\n";
    }
    if (kind == QLatin1String("missingKeys")) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n"
               "\t<key>Unrelated</key>\n\t<true/>\n</dict>\n</plist>\n";
    }
    return "Could not find disk: x\n";
}

}  // namespace

// Keeps the raw bytes for the wrappers, which hand paths on unchanged. Each argument is also
// decoded with the local 8-bit codec for rule matching and logging, so bytes that do not decode
// still reach the host tool whole through rawArgs.
ToolSession::ToolSession(const QString& tool, const QList<QByteArray>& args) {
    ctx_.tool = tool;
    ctx_.rawArgs = args;
    for (const QByteArray& arg : args) {
        ctx_.args.append(QString::fromLocal8Bit(arg));
    }
}

int ToolSession::run(const Work& work) {
    // Checked before any state is opened, so a missing or wrong root ends the call with nothing
    // logged and no rule consumed.
    if (!SimPaths::rootIsReady()) {
        ctx_.console.error(platform::hasSimRoot()
                               ? QStringLiteral("simmac: TAVRUN_SIM_ROOT does not name a simulated Mac: ") +
                                     platform::simRoot()
                               : QStringLiteral("simmac: TAVRUN_SIM_ROOT is not set"));
        return kNoSimulatedMac;
    }
    // The sequence number, the start record and the rule all come from one transaction. A ToolExit
    // inside it returns before the work runs, and before any end record is written.
    try {
        StateTransaction tx;
        seq_ = tx.state().nextCallSeq++;
        CallLog::logStart(seq_, ctx_.tool, ctx_.args);
        // The rule is chosen by the tool name, the first argument and the full decoded argument
        // list.
        ctx_.fault = FaultList::take(ctx_.tool, ctx_.args.value(0), ctx_.args);
        tx.commit();
    } catch (const ToolExit& exit) {
        ctx_.console.error(exit.message);
        return exit.status;
    }
    ctx_.config = SimConfig::load();
    const std::optional<int> early = before();
    // An early status skips both the work and after(), so "exit", "garbage" and "empty" rules
    // never run the tool's real work.
    const int status = early ? *early : after(runWork(work));
    // Signal 0 marks an ordinary end. dieBySignal logs its own end, and hang never gets here.
    CallLog::logEnd(seq_, status, 0);
    return status;
}

std::optional<int> ToolSession::before() {
    if (!ctx_.fault) {
        return std::nullopt;
    }
    const FaultRule& rule = *ctx_.fault;
    const QString action = rule.action();
    if (action == QLatin1String("exit")) {
        ctx_.console.write(rule.text("Stdout"));
        if (const QString err = rule.text("Stderr"); !err.isEmpty()) {
            ctx_.console.error(err);
        }
        // Without "ExitStatus" an "exit" rule fails with 1, while "garbage" defaults to 0, so the
        // caller sees success with unreadable output.
        return rule.number("ExitStatus", 1);
    }
    if (action == QLatin1String("garbage")) {
        ctx_.console.write(garbage(rule.text("Kind")));
        return rule.number("ExitStatus", 0);
    }
    if (action == QLatin1String("empty")) {
        return 0;
    }
    if (action == QLatin1String("signal")) {
        // Defaults to SIGSEGV. dieBySignal never returns, so none of the later actions are
        // checked.
        dieBySignal(rule.number("Signal", SIGSEGV));
    }
    // With "AfterEffect" the hang is left to after(), so the work changes state first and the tool
    // then never exits.
    if (action == QLatin1String("hang") && !rule.flag("AfterEffect")) {
        hang(rule.flag("IgnoreSigterm"));
    }
    if (action == QLatin1String("delay")) {
        // For example, DelayMs 500 with an UntilFile waits until that file appears or 500 ms pass,
        // whichever comes first, and then the work runs as usual.
        delay(std::chrono::milliseconds(rule.number("DelayMs", 0)), rule.text("UntilFile"));
    }
    if (action == QLatin1String("output")) {
        // The replacement comes first, so that a prompt among its lines can be answered while the real
        // work, muted, waits for that answer.
        for (const QString& chunk : rule.lines()) {
            Console::pause(std::chrono::milliseconds(rule.number("LineDelayMs", 0)));
            ctx_.console.write(chunk);
        }
        // The work then runs with its output suppressed; only its status and effects count.
        // after() turns the output back on.
        ctx_.console.setMuted(true);
    }
    if (action == QLatin1String("detachDisk")) {
        // Each hook fires only when the count equals the rule's value exactly. So {"AtPercent",
        // 50} fires on a report of 50, but not on a jump from 49 to 51.
        const int afterLines = rule.number("AfterLines", -1);
        const int atPercent = rule.number("AtPercent", -1);
        ctx_.console.setLineHook([this, afterLines](int lines) {
            if (lines == afterLines) {
                // unplugForFault throws from inside the console call; the ToolExit unwinds through
                // the tool's work up to runWork, which turns it into the exit status.
                unplugForFault();
            }
        });
        ctx_.console.setProgressHook([this, atPercent](int percent) {
            if (percent == atPercent) {
                unplugForFault();
            }
        });
    }
    return std::nullopt;
}

int ToolSession::after(int status) {
    if (!ctx_.fault) {
        return status;
    }
    const FaultRule& rule = *ctx_.fault;
    const QString action = rule.action();
    // The work has already run and left its effects; only its status is replaced, with 1 by
    // default.
    if (action == QLatin1String("effectThenExit")) {
        return rule.number("ExitStatus", 1);
    }
    if (action == QLatin1String("output")) {
        ctx_.console.setMuted(false);
    }
    if (action == QLatin1String("hang") && rule.flag("AfterEffect")) {
        hang(rule.flag("IgnoreSigterm"));
    }
    return status;
}

// A test that must act while the tool waits names a file that ends the wait when it appears, so that the
// tool waits for the test rather than for a time the test could miss on a busy machine.
void ToolSession::delay(std::chrono::milliseconds limit, const QString& untilFile) {
    // With no gate file, the whole limit is slept.
    if (untilFile.isEmpty()) {
        Console::pause(limit);
        return;
    }
    // If the Mac path cannot be mapped to the host, the loop below does not run and there is no
    // wait at all.
    const std::optional<QString> gate = platform::hostPath(untilFile);
    const auto end = std::chrono::steady_clock::now() + limit;
    // Polls every 10 ms, so a file that never appears costs at most the limit plus one poll.
    while (gate && !QFileInfo::exists(*gate) && std::chrono::steady_clock::now() < end) {
        Console::pause(std::chrono::milliseconds(10));
    }
}

int ToolSession::runWork(const Work& work) {
    try {
        return work(ctx_);
    } catch (const ToolExit& exit) {
        // A ToolExit with an empty message ends the tool with its status and no standard error
        // line.
        if (!exit.message.isEmpty()) {
            ctx_.console.error(exit.message);
        }
        return exit.status;
    }
}

// The disk named by the rule's "Disk" (or the one behind the verb's target) is unplugged as a person would
// pull it, and the verb ends with its tool's "disk disappeared" error.
void ToolSession::unplugForFault() {
    {
        // The transaction is committed only when the unplug reports success; otherwise the state
        // is left as it was.
        StateTransaction tx;
        const QString named = ctx_.fault->text("Disk");
        const QString node =
            named.isEmpty() ? ctx_.target : DeviceResolver::resolve(tx.state(), named).value_or(QString());
        const QString disk = tx.state().physicalDiskOf(node);
        if (!disk.isEmpty() && Topology(tx).unplug(disk, true)) {
            tx.commit();
        }
    }
    // Thrown whether or not a disk was unplugged, so the verb always ends with its tool's
    // disappeared error.
    throw ToolExit{1, ctx_.disappearedMessage()};
}

void ToolSession::dieBySignal(int signal) {
    // The end is logged here, with status -1 and the signal, because the process dies without
    // returning to run().
    CallLog::logEnd(seq_, -1, signal);
    // Resetting to the default action and unblocking the signal makes raise() end the process by
    // that signal, so the parent sees a signal death rather than an exit status.
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    ::sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // a signal whose default action is to carry on
}

// With SIGTERM ignored, the tool outlives a polite stop. pause() returns only after a caught
// signal, and the loop then waits again, so only a signal whose default action ends the process
// stops it.
void ToolSession::hang(bool ignoreSigterm) {
    if (ignoreSigterm) {
        ::signal(SIGTERM, SIG_IGN);
    }
    for (;;) {
        ::pause();
    }
}

}  // namespace simmac
