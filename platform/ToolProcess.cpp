/*
 * Runs one external tool through QProcess on the calling thread and keeps a process-wide set of
 * the ids of running tools, which endAll() signals. run() builds and starts the QProcess and
 * registers its id. It then loops: it checks for a cancel, the deadline and the output limit,
 * waits up to kPoll, and drains standard output. Afterwards it unregisters the id, classifies the
 * outcome and logs it. Output goes to memory, to a handler or to a file; the limit is checked on
 * memory in drain() and on the file's size in keptTooMuch(). addRunning() and endAll() take the
 * same mutex, so a tool started during the end is either signalled or refused and then cancelled
 * at its first poll.
 */
#include "platform/ToolProcess.h"

#include "platform/LogCategories.h"
#include "platform/TestSettings.h"
#include "platform/ToolPath.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include <signal.h>

namespace platform {
namespace {

// Longest wait of one loop pass, so a cancel or a deadline is seen within about this much time
// after it happens.
constexpr std::chrono::milliseconds kPoll{20};
// How long write() blocks the running thread for its bytes to go out; the result is not checked.
constexpr std::chrono::milliseconds kWriteWait{1000};
// After SIGKILL, endAll() waits at most this long for the set to empty.
constexpr std::chrono::milliseconds kKillWait{500};
// 16 << 20 = 16,777,216 bytes (16 MiB).
constexpr qint64 kOutputLimit = qint64(16) << 20;
// Atomic so that a test can change the limit while runs on other threads read it through
// outputLimit().
std::atomic<qint64> outputLimitBytes{kOutputLimit};

// Every tool running in the process, by process id, so that the process's end can reach them all, also
// those whose thread waits elsewhere (on the main thread, in an output handler).
struct RunningTools {
    std::mutex mutex;
    std::condition_variable changed;
    // A set, so each id is held once and removeRunning() erases it by value.
    std::set<qint64> pids;
    // Atomic because run() and allowRunsForTesting() touch it without the mutex; endAll() sets it
    // under the mutex.
    std::atomic_bool ending{false};
};

RunningTools& runningTools() {
    static auto* tools = new RunningTools;  // never destroyed: a worker may end its tool during the exit
    return *tools;
}

// False once the process is ending: the caller stops the tool it has just started.
bool addRunning(qint64 pid) {
    RunningTools& tools = runningTools();
    const std::lock_guard lock(tools.mutex);
    // Checked under the mutex endAll() holds while it signals, so an id is either in the set
    // before the signals go out, or refused here.
    if (tools.ending) {
        return false;
    }
    tools.pids.insert(pid);
    return true;
}

void removeRunning(qint64 pid) {
    RunningTools& tools = runningTools();
    {
        const std::lock_guard lock(tools.mutex);
        tools.pids.erase(pid);
    }
    // Notified after the lock is released; endAll()'s wait_for wakes and checks again whether the
    // set is empty.
    tools.changed.notify_all();
}

// Under the lock. A process leaves the set as soon as its run has seen it end.
void signalRunning(const RunningTools& tools, int signal) {
    // Each id gets the signal on its own, not its process group; the result of kill is ignored.
    for (const qint64 pid : tools.pids) {
        ::kill(static_cast<pid_t>(pid), signal);
    }
}

int msecs(std::chrono::milliseconds duration) {
    // At least 1 ms, so a zero or negative duration never becomes -1, which QProcess takes as a
    // wait without limit; a grace of 0 gives 1.
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(duration.count(), 1));
}

}  // namespace

const char* outcomeName(ToolOutcome outcome) {
    switch (outcome) {
        case ToolOutcome::Exited:
            return "exited";
        case ToolOutcome::FailedToStart:
            return "failed to start";
        case ToolOutcome::Crashed:
            return "crashed";
        case ToolOutcome::TimedOut:
            return "timed out";
        case ToolOutcome::Cancelled:
            return "cancelled";
        case ToolOutcome::TooMuchOutput:
            return "printed too much";
    }
    // Reached only for a value outside the listed enumerators.
    return "ended";
}

ToolProcess::ToolProcess(ToolCommand command) : command_(std::move(command)) {}

ToolProcess::~ToolProcess() = default;

void ToolProcess::endAll(std::chrono::milliseconds grace) {
    RunningTools& tools = runningTools();
    std::unique_lock lock(tools.mutex);
    tools.ending = true;
    signalRunning(tools, SIGTERM);
    const auto none = [&tools] { return tools.pids.empty(); };
    // Returns false only when `grace` has passed and ids remain; each removeRunning() wakes it to
    // check again.
    if (!tools.changed.wait_for(lock, grace, none)) {
        qCWarning(lcPlatform) << tools.pids.size() << "tools ignored SIGTERM at the end; killing them";
        signalRunning(tools, SIGKILL);
        // The result is ignored: endAll() returns after kKillWait even if some ids are still in
        // the set.
        tools.changed.wait_for(lock, kKillWait, none);
    }
}

int ToolProcess::runningCount() {
    RunningTools& tools = runningTools();
    const std::lock_guard lock(tools.mutex);
    return static_cast<int>(tools.pids.size());
}

void ToolProcess::allowRunsForTesting() {
    runningTools().ending = false;
}

qint64 ToolProcess::outputLimit() {
    return outputLimitBytes.load();
}

void ToolProcess::setOutputLimitForTesting(qint64 bytes) {
    // exchange sets the new limit and yields the old one in one step; the lambda keeps the old
    // value so that restoreAfterTest can put it back.
    restoreAfterTest([old = outputLimitBytes.exchange(bytes)] { outputLimitBytes.store(old); });
}

ToolResult ToolProcess::run(const ToolCommand& command, std::chrono::milliseconds timeout) {
    // A temporary run with the default grace, no handler and output kept in memory; a timeout of 0
    // means no deadline, since the loop checks only a count above 0.
    ToolProcess process(command);
    process.setDeadline(timeout);
    return process.run();
}

void ToolProcess::write(const QByteArray& bytes) {
    if (process_) {
        process_->write(bytes);
        process_->waitForBytesWritten(msecs(kWriteWait));
    }
}

void ToolProcess::closeStandardInput() {
    if (process_) {
        process_->closeWriteChannel();
    }
}

void ToolProcess::drain(ToolResult& result) {
    // With an output file QProcess has no output pipe to read; the file's size is checked in
    // keptTooMuch() instead.
    if (!outputFile_.isEmpty()) {
        return;
    }
    const QByteArray chunk = process_->readAllStandardOutput();
    // Once over the limit, each later chunk is still read so that it does not pile up, and then
    // dropped.
    if (chunk.isEmpty() || tooMuch_) {
        return;
    }
    if (handler_) {
        handler_(chunk);
    } else if (result.output.size() + chunk.size() > outputLimit()) {
        tooMuch_ = true;
        result.output.clear();
    } else {
        result.output += chunk;
    }
}

// The file is written by the tool itself: it is measured at each poll, so it may pass the limit by what the
// tool writes in one.
bool ToolProcess::keptTooMuch() const {
    // A new QFileInfo on each call reads the file's current size; the size of a file that does not
    // exist yet is 0.
    return tooMuch_ || (!outputFile_.isEmpty() && QFileInfo(outputFile_).size() > outputLimit());
}

void ToolProcess::stop() {
    process_->terminate();
    if (!process_->waitForFinished(msecs(grace_))) {
        qCWarning(lcPlatform) << command_.program << "ignored SIGTERM; killing it";
        process_->kill();
        // After SIGKILL it waits without a limit.
        process_->waitForFinished(-1);
    }
}

ToolResult ToolProcess::run() {
    ToolResult result;
    // Reset so that a second run() of the same object does not start out over the limit.
    tooMuch_ = false;
    const QString program = toolPath(command_.program);
    // Cancelled before anything starts: no process, exitCode stays -1.
    if (cancel_.isRequested() || runningTools().ending) {
        result.outcome = ToolOutcome::Cancelled;
        logOutcome(program, result);
        return result;
    }
    process_ = std::make_unique<QProcess>();
    process_->setProgram(program);
    process_->setArguments(command_.arguments);
    process_->setProcessChannelMode(mergeStderr_ ? QProcess::MergedChannels
                                                 : QProcess::ForwardedErrorChannel);
    if (!outputFile_.isEmpty()) {
        // Truncate: each run starts the file empty.
        process_->setStandardOutputFile(outputFile_, QIODevice::Truncate);
    }
    if (!interactive_) {
        // Standard input is the null device, so the tool reads end of input at once.
        process_->setStandardInputFile(QProcess::nullDevice());
    }
    // ReadWrite opens the write channel that write() uses for an interactive tool.
    process_->start(QIODevice::ReadWrite);
    if (!process_->waitForStarted(-1)) {
        qCWarning(lcPlatform).noquote() << program << "failed to start:" << process_->errorString();
        process_.reset();
        // The result keeps its defaults, FailedToStart and -1, and the warning above stands in for
        // logOutcome().
        return result;
    }

    const qint64 pid = process_->processId();
    // False when endAll() has begun: the loop then cancels the tool at its first check.
    const bool registered = addRunning(pid);

    QElapsedTimer clock;
    clock.start();
    bool stoppedByUs = false;
    // Each pass tests, in order, cancel or end, deadline, output limit; the first that holds
    // decides the outcome.
    while (process_->state() != QProcess::NotRunning) {
        if (cancel_.isRequested() || !registered || runningTools().ending) {
            result.outcome = ToolOutcome::Cancelled;
            stoppedByUs = true;
        } else if (timeout_.count() > 0 && clock.elapsed() >= timeout_.count()) {
            result.outcome = ToolOutcome::TimedOut;
            stoppedByUs = true;
        } else if (keptTooMuch()) {
            result.outcome = ToolOutcome::TooMuchOutput;
            stoppedByUs = true;
        }
        if (stoppedByUs) {
            stop();
            break;
        }
        if (outputFile_.isEmpty()) {
            // Memory output: wakes on new data or after kPoll. File output: wakes on the tool's
            // exit or after kPoll.
            process_->waitForReadyRead(msecs(kPoll));
        } else {
            process_->waitForFinished(msecs(kPoll));
        }
        drain(result);
    }
    // Picks up what the tool wrote between the last poll and its exit.
    drain(result);
    if (registered) {
        // Only a registered id is removed; the removal wakes a waiting endAll().
        removeRunning(pid);
    }
    if (!stoppedByUs) {
        const bool crashed = process_->exitStatus() == QProcess::CrashExit;
        // A tool that died by the process's end was stopped on request, not crashed.
        const ToolOutcome died = runningTools().ending ? ToolOutcome::Cancelled : ToolOutcome::Crashed;
        result.outcome = crashed ? died : ToolOutcome::Exited;
        // A crash has no exit code, so -1.
        result.exitCode = crashed ? -1 : process_->exitCode();
    }
    // Its last words may have passed the limit after its last poll: the answer is unreadable all the same.
    if (result.outcome == ToolOutcome::Exited && keptTooMuch()) {
        result.outcome = ToolOutcome::TooMuchOutput;
    }
    if (result.outcome == ToolOutcome::TooMuchOutput) {
        // A run stopped for too much output never hands back part of it as an answer.
        result.exitCode = -1;
        result.output.clear();
    }
    // write() and closeStandardInput() do nothing from here on.
    process_.reset();
    logOutcome(program, result);
    return result;
}

void ToolProcess::logOutcome(const QString& program, const ToolResult& result) const {
    // Only an exit with status 0 goes unlogged.
    if (result.succeeded()) {
        return;
    }
    QString text = program + u' ' + QLatin1String(outcomeName(result.outcome));
    if (result.outcome == ToolOutcome::Exited) {
        text += QStringLiteral(" with status %1").arg(result.exitCode);
    } else if (result.outcome == ToolOutcome::TimedOut) {
        text += QStringLiteral(" after %1 ms").arg(timeout_.count());
    } else if (result.outcome == ToolOutcome::TooMuchOutput) {
        text += QStringLiteral(" (more than %1 bytes)").arg(outputLimit());
    }
    // A status other than 0 is an answer (diskutil's "no such disk"); the others are failures of the run.
    if (result.outcome == ToolOutcome::Exited || result.outcome == ToolOutcome::Cancelled) {
        qCInfo(lcPlatform).noquote() << text;
    } else {
        qCWarning(lcPlatform).noquote() << text;
    }
}

}  // namespace platform
