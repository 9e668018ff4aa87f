/*
 * Runs ToolProcess against a probe helper that takes a mode as its first argument. The tests check
 * the outcomes it reports, the single log line for each outcome, deadlines and grace periods, the
 * output cap, cancelling from another thread or before launch, and the process-wide end that stops
 * running tools and refuses later runs. Log checks swap in a message handler through a global
 * pointer and filter rules for as long as an action runs. ToolOutputFile tests check that every
 * run gets an owner-only file in a 0700 folder, whatever became of the folder or TMPDIR, and which
 * leftover folders removeStaleTempFolders deletes. A last test checks how toolPath resolves names
 * through a tool root set in the environment.
 */
#include "platform/Authorization.h"
#include "platform/LogCategories.h"
#include "platform/ToolOutputFile.h"
#include "platform/ToolPath.h"
#include "platform/ToolProcess.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace std::chrono_literals;
using platform::ToolCommand;
using platform::ToolOutcome;
using platform::ToolProcess;

namespace {

ToolCommand probe(QStringList args) {
    // TOOLPROBE_PATH is a build-time macro that gives the helper's path.
    return {QStringLiteral(TOOLPROBE_PATH), std::move(args)};
}

QStringList readArgs(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList args;
    // Each argument is expected to end with a NUL. Splitting therefore leaves one empty part after
    // the last argument, which removeLast drops. For example, "a\0\0b c\0" gives "a", "" and "b
    // c".
    for (const QByteArray& part : in.readAll().split('\0')) {
        args.append(QString::fromUtf8(part));
    }
    args.removeLast();
    return args;
}

}  // namespace

TEST(ToolProcess, HostileArgumentsArriveUnchangedAndNothingRuns) {
    QTemporaryDir dir;
    const QString marker = dir.filePath("pwned");
    // Command substitution, backquotes, quotes, pipes and redirections, plus 220 padding
    // characters. If any shell parsed the command, touch would create marker.
    const QString hostile = "$(touch " + marker + ") `touch " + marker + "`; touch " + marker +
                            " \"quoted\" 'single' | & > < \\ " + QString(220, u'x');
    ASSERT_GE(hostile.size(), 300);
    const QString out = dir.filePath("args");
    // An empty argument and one containing a space are included because joining arguments into a
    // command line would drop or split them.
    const auto result = ToolProcess::run(probe({"args", out, hostile, "", "a b"}));
    ASSERT_TRUE(result.succeeded());
    EXPECT_EQ(readArgs(out), (QStringList{hostile, "", "a b"}));
    EXPECT_FALSE(QFileInfo::exists(marker));
}

TEST(ToolProcess, ReportsOutcomesByName) {
    auto exited = ToolProcess::run(probe({"exit", "3"}));
    EXPECT_EQ(exited.outcome, ToolOutcome::Exited);
    EXPECT_EQ(exited.exitCode, 3);
    // Output is captured even when the exit status is nonzero.
    EXPECT_EQ(exited.output, "out");
    EXPECT_FALSE(exited.succeeded());

    EXPECT_EQ(ToolProcess::run(probe({"crash"})).outcome, ToolOutcome::Crashed);

    QElapsedTimer clock;
    clock.start();
    // A 60 s deadline is given, so staying under 2 s shows that a failed start is reported at once
    // rather than at the deadline.
    const auto missing = ToolProcess::run({"/no/such/tool", {}}, 60s);
    EXPECT_EQ(missing.outcome, ToolOutcome::FailedToStart);
    EXPECT_TRUE(missing.output.isEmpty());
    EXPECT_LT(clock.elapsed(), 2000) << "a tool that cannot start ends the wait at once";
}

// A run that does not exit with status 0 leaves its outcome in the log, by name.
struct OutcomeRow {
    const char* name;
    ToolCommand command;
    std::chrono::milliseconds deadline;
    bool cancelled;
    const char* logged;  // null: nothing
};

void PrintTo(const OutcomeRow& row, std::ostream* out) {
    *out << row.name;
}

class OutcomeLog : public ::testing::TestWithParam<OutcomeRow> {};

// This has to be global because qInstallMessageHandler takes a plain function pointer, so the
// handler lambda cannot capture. logOf points it at its own list only while action runs.
QStringList* capturedLog = nullptr;

// What is logged under the filter rules while `action` runs.
QStringList logOf(const QString& rules, const std::function<void()>& action) {
    QStringList lines;
    capturedLog = &lines;
    // Rules are set before the handler is installed so that only enabled categories reach it.
    // Afterwards they are replaced by empty rules.
    QLoggingCategory::setFilterRules(rules);
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& message) { capturedLog->append(message); });
    action();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    capturedLog = nullptr;
    return lines;
}

// What the platform category logs, info included, while `action` runs.
QStringList platformLogOf(const std::function<void()>& action) {
    // Turns on the platform category's info lines, so outcome messages at info level are captured.
    return logOf(QStringLiteral("tavrun.platform.info=true"), action);
}

// Null means nothing may be logged. Otherwise exactly one line must be logged, and it must contain
// the text.
void expectLogged(const QStringList& lines, const char* logged) {
    if (logged == nullptr) {
        EXPECT_TRUE(lines.isEmpty()) << lines.join(u'\n').toStdString();
    } else {
        ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines[0].contains(QLatin1String(logged))) << lines[0].toStdString();
    }
}

TEST_P(OutcomeLog, NamesTheOutcome) {
    const QStringList lines = platformLogOf([] {
        ToolProcess process(GetParam().command);
        process.setDeadline(GetParam().deadline);
        platform::CancelFlag cancel;
        // When the row asks for it, the flag is requested before run, so that run starts with the
        // stop already asked for.
        if (GetParam().cancelled) {
            cancel.request();
        }
        process.setCancelFlag(cancel);
        process.run();
    });
    expectLogged(lines, GetParam().logged);
}

TEST(LogCategories, DebugLinesWaitForARule) {
    const auto lines = [] {
        qCDebug(lcServices) << "a debug line";
        qCInfo(lcServices) << "an info line";
    };
    // With no rules, the debug line is filtered out and the info line passes. A rule enabling
    // debug lets both through, in order.
    EXPECT_EQ(logOf({}, lines), QStringList{"an info line"});
    EXPECT_EQ(logOf(QStringLiteral("tavrun.services.debug=true"), lines),
              (QStringList{"a debug line", "an info line"}));
}

TEST(AppleScript, ShellScriptOutcomesAreLoggedByName) {
    // Shadows the file-level logOf with a helper that runs one shell script and captures its log.
    const auto logOf = [](const char* script) {
        return platformLogOf(
            [script] { platform::AppleScript::doShellScript(QString::fromLatin1(script), false); });
    };
    expectLogged(logOf("exit 0"), nullptr);
    expectLogged(logOf("exit 4"), "/bin/sh exited with status 4");
    // The shell sends itself SIGSEGV, so the run ends by a signal and is logged as crashed.
    expectLogged(logOf("kill -SEGV $$"), "/bin/sh crashed");
}

INSTANTIATE_TEST_SUITE_P(
    ToolProcess, OutcomeLog,
    ::testing::Values(OutcomeRow{"exitedWithZero", probe({"exit", "0"}), {}, false, nullptr},
                      OutcomeRow{"exitedWithStatus", probe({"exit", "3"}), {}, false, "exited with status 3"},
                      OutcomeRow{"failedToStart", {"/no/such/tool", {}}, {}, false, "failed to start"},
                      OutcomeRow{"crashed", probe({"crash"}), {}, false, "crashed"},
                      OutcomeRow{"timedOut", probe({"sleep", "30000"}), 200ms, false,
                                 "timed out after 200 ms"},
                      OutcomeRow{"cancelled", probe({"sleep", "30000"}), {}, true, "cancelled"}),
    [](const ::testing::TestParamInfo<OutcomeRow>& row) { return std::string(row.param.name); });

TEST(ToolProcess, DeadlineTerminatesASleepingTool) {
    QElapsedTimer clock;
    clock.start();
    const auto result = ToolProcess::run(probe({"sleep", "30000"}), 300ms);
    EXPECT_EQ(result.outcome, ToolOutcome::TimedOut);
    EXPECT_LT(clock.elapsed(), 5000);
}

// A tool that prints more than a run keeps is stopped, whether its output goes to memory or to a file.
TEST(ToolProcess, StopsAToolThatPrintsTooMuch) {
    // Lowers the cap to 1 MiB so that yes, which prints without end, reaches it quickly. The 30 s
    // deadline only bounds the test.
    ToolProcess::setOutputLimitForTesting(1 << 20);
    const ToolCommand yes{QStringLiteral("/usr/bin/yes"), {}};
    const auto inMemory = ToolProcess::run(yes, 30s);
    EXPECT_EQ(inMemory.outcome, ToolOutcome::TooMuchOutput);
    // On TooMuchOutput, none of the flood is kept in memory.
    EXPECT_TRUE(inMemory.output.isEmpty());
    const platform::ToolOutputFile out("Flood.plist");
    ToolProcess toFile(yes);
    toFile.setStandardOutputFile(out.hostPath());
    toFile.setDeadline(30s);
    EXPECT_EQ(toFile.run().outcome, ToolOutcome::TooMuchOutput);
    // After the cap stops the tool, readDictionary finds no dictionary in the output file.
    EXPECT_FALSE(out.readDictionary());
}

TEST(ToolProcess, KillsAToolThatIgnoresSigterm) {
    ToolProcess process(probe({"ignore-term"}));
    // The deadline fires at 200 ms and SIGTERM is sent. The probe ignores SIGTERM, so it ends only
    // when killed after the 300 ms grace period, well within 5 s.
    process.setDeadline(200ms);
    process.setGracePeriod(300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(process.run().outcome, ToolOutcome::TimedOut);
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(ToolProcess, CancelFromAnotherThreadAndBeforeStart) {
    platform::CancelFlag flag;
    ToolProcess process(probe({"prompt"}));  // asks, then waits for an answer that never comes
    process.setInteractive(true);
    process.setCancelFlag(flag);
    std::promise<void> asked;
    // told ensures set_value is called once. The handler may run for several chunks, and a second
    // set_value on the promise would throw.
    std::atomic_flag told;
    process.setOutputHandler([&](const QByteArray&) {
        if (!told.test_and_set()) {
            asked.set_value();
        }
    });
    // The thread holds its own copy of the flag. Cancelling through that copy has to reach the
    // process, so the test relies on copies sharing one state.
    std::thread canceller([flag, running = asked.get_future()] {
        EXPECT_EQ(running.wait_for(30s), std::future_status::ready) << "the tool did not ask";
        flag.request();
    });
    EXPECT_EQ(process.run().outcome, ToolOutcome::Cancelled);
    canceller.join();

    ToolProcess early(probe({"sleep", "30000"}));
    early.setCancelFlag(flag);  // still requested: a stop asked before the launch is not lost
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(early.run().outcome, ToolOutcome::Cancelled);
    // Under 1 s shows that the run did not launch and wait out the 30 s sleep.
    EXPECT_LT(clock.elapsed(), 1000);
}

// The process's end reaches every tool still running, also one whose thread is held elsewhere, and no tool
// starts after it.
struct EndRow {
    const char* name;
    QStringList probeArguments;
    bool saysReady;  // prints "ready <pid>" once it is set up
    bool ownerHeld;  // the run's thread then waits in its output handler, where no poll sees the end
};

// Alive, and not a zombie waiting for its parent.
bool isRunning(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    // A zombie still has a /proc entry, so its State line is checked as well. A missing entry
    // counts as not running.
    return status.open(QIODevice::ReadOnly) && !status.readAll().contains("\nState:\tZ");
}

void PrintTo(const EndRow& row, std::ostream* out) {
    *out << row.name;
}

class ProcessEnd : public ::testing::TestWithParam<EndRow> {
protected:
    // endAll refuses every later run, so each row allows runs again when its fixture is destroyed,
    // even if an assertion ended the test early.
    ~ProcessEnd() override { ToolProcess::allowRunsForTesting(); }
};

TEST_P(ProcessEnd, EndsEveryRunningToolAndStartsNoMore) {
    std::promise<void> gate;
    // The future is shared so the handler can wait on it from the run's thread while the test
    // thread opens the gate.
    std::shared_future<void> held = gate.get_future().share();
    std::atomic<qint64> pid{0};
    auto run = std::async(std::launch::async, [&] {
        ToolProcess process(probe(GetParam().probeArguments));
        process.setOutputHandler([&](const QByteArray& chunk) {
            // Stores the pid from a "ready <pid>" chunk and otherwise keeps the last value. In the
            // held row, the run's thread then blocks here until the gate opens.
            pid = chunk.startsWith("ready ") ? chunk.mid(6).toLongLong() : pid.load();
            if (GetParam().ownerHeld) {
                held.wait();
            }
        });
        return process.run().outcome;
    });
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // Waits until exactly one tool is running and, for rows that print ready, its pid is
        // known, so endAll acts on a tool that is already set up.
        return ToolProcess::runningCount() == 1 && (!GetParam().saysReady || pid != 0);
    })) << "the tool did not start";
    QElapsedTimer clock;
    clock.start();
    ToolProcess::endAll(300ms);
    EXPECT_LT(clock.elapsed(), 3000) << "the end waits the grace period and a moment, no more";
    // The terminated row never reports a pid, so only rows that do are checked for a surviving
    // tool.
    EXPECT_FALSE(pid != 0 && isRunning(pid)) << "the tool outlived the end";
    // The gate opens only after endAll returns, so in the held row the tool must have been ended
    // while its run's thread was blocked.
    gate.set_value();
    ASSERT_EQ(run.wait_for(10s), std::future_status::ready) << "the run did not end";
    EXPECT_EQ(run.get(), ToolOutcome::Cancelled);
    EXPECT_EQ(ToolProcess::runningCount(), 0);
    clock.restart();
    // Runs stay refused until the fixture's destructor allows them again, so this run comes back
    // Cancelled without a launch.
    EXPECT_EQ(ToolProcess::run(probe({"exit", "0"})).outcome, ToolOutcome::Cancelled) << "none starts after";
    EXPECT_LT(clock.elapsed(), 1000);
}

INSTANTIATE_TEST_SUITE_P(ToolProcess, ProcessEnd,
                         ::testing::Values(EndRow{"terminated", {"sleep", "30000"}, false, false},
                                           EndRow{"killedWhenItIgnoresSigterm", {"ignore-term"}, true, false},
                                           EndRow{"reachedWhileItsThreadIsHeld", {"hold"}, true, true}),
                         [](const ::testing::TestParamInfo<EndRow>& row) {
                             return std::string(row.param.name);
                         });

TEST(ToolProcess, StreamsChunksAndAnswersAPrompt) {
    QByteArray seen;
    ToolProcess chunks(probe({"chunks"}));
    chunks.setOutputHandler([&](const QByteArray& c) { seen += c; });
    EXPECT_TRUE(chunks.run().succeeded());
    EXPECT_EQ(seen, "abc");

    QByteArray dialogue;
    ToolProcess prompt(probe({"prompt"}));
    prompt.setInteractive(true);
    prompt.setOutputHandler([&](const QByteArray& c) {
        dialogue += c;
        // Answers "y" once a chunk contains the prompt marker. write is called from inside the
        // output handler of the same process.
        if (c.contains("[ny]")) {
            prompt.write("y");
        }
    });
    EXPECT_TRUE(prompt.run().succeeded());
    EXPECT_TRUE(dialogue.endsWith("got y\n")) << dialogue.constData();

    // Not interactive: the tool reads an empty input instead of waiting for ever.
    EXPECT_EQ(ToolProcess::run(probe({"prompt"}), 5s).exitCode, 1);
}

QString folderOf(const QString& file) {
    return QFileInfo(file).path();
}

// lstat examines a link at the path itself instead of following it.
struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

// Whatever became of the private folder, the next run gets a private file for its output.
struct FolderRow {
    const char* name;
    std::function<void(const QString& folder)> change;
    const char* tmpdir;  // TMPDIR during the run; null: unchanged
};

void PrintTo(const FolderRow& row, std::ostream* out) {
    *out << row.name;
}

class PrivateFolder : public ::testing::TestWithParam<FolderRow> {};

TEST_P(PrivateFolder, EveryRunGetsAPrivateFileOfItsOwn) {
    // A throwaway ToolOutputFile is made only to find the folder that holds output files.
    const QString folder = folderOf(platform::ToolOutputFile("Probe.plist").hostPath());
    GetParam().change(folder);
    // Optional, so that TMPDIR changes only for rows that give one and is restored when the object
    // goes out of scope.
    std::optional<testsupport::ScopedEnv> tmpdir;
    if (GetParam().tmpdir != nullptr) {
        tmpdir.emplace("TMPDIR", QString::fromUtf8(GetParam().tmpdir));
    }
    platform::ToolOutputFile out("Same.plist");
    ToolProcess p(probe({"exit", "0"}));
    p.setStandardOutputFile(out.hostPath());
    EXPECT_TRUE(p.run().succeeded());
    QFile f(out.hostPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "out");
    const struct stat st = statOf(folderOf(out.hostPath()));
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The folder must be 0700 and owned by this user after every row, including openedToEveryone,
    // which had set it to 0777.
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(statOf(out.hostPath()).st_mode & 0077, 0u) << "readable by its owner only";
    // When the run used a different folder, the changed original is deleted both as a file and as
    // a folder, since either may stand at that path.
    if (folderOf(out.hostPath()) != folder) {
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(
    ToolOutputFile, PrivateFolder,
    ::testing::Values(
        FolderRow{"asMade", [](const QString&) {}, nullptr},
        FolderRow{"removedByACleaner", [](const QString& f) { QDir(f).removeRecursively(); }, nullptr},
        FolderRow{"replacedByAFile",
                  [](const QString& f) {
                      // Leaves an empty regular file where the folder was.
                      QDir(f).removeRecursively();
                      QFile file(f);
                      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                  },
                  nullptr},
        FolderRow{"openedToEveryone",
                  [](const QString& f) { ::chmod(QFile::encodeName(f).constData(), 0777); }, nullptr},
        FolderRow{"removedWithTmpdirMissing", [](const QString& f) { QDir(f).removeRecursively(); },
                  "/no/such/folder"},
        FolderRow{"removedWithTmpdirRelative", [](const QString& f) { QDir(f).removeRecursively(); },
                  "relative/tmp"}),
    [](const ::testing::TestParamInfo<FolderRow>& row) { return std::string(row.param.name); });

pid_t endedProcess() {
    // Returns the pid of a child that has already exited and been reaped, so no process with that
    // pid is running unless the number is reused.
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(0);
    }
    ::waitpid(child, nullptr, 0);
    return child;
}

// What a process's private folder looks like when a later process starts: only the folders of ended
// processes of the same user go.
struct LeftoverRow {
    const char* name;
    std::function<pid_t()> owner;
    std::function<void(const QString& path)> make;
    bool removed;
};

void PrintTo(const LeftoverRow& row, std::ostream* out) {
    *out << row.name;
}

class Leftovers : public ::testing::TestWithParam<LeftoverRow> {};

TEST_P(Leftovers, OnlyFoldersOfEndedProcessesGo) {
    QTemporaryDir parent;
    // The folder name holds the owner's pid between fixed parts. owner() is called here, so
    // endedProcess forks at this point.
    const QString path = parent.filePath(QStringLiteral("tavrun-%1-a1B2c3").arg(GetParam().owner()));
    GetParam().make(path);
    platform::removeStaleTempFolders(parent.path());
    struct stat st {};
    // removed means lstat no longer finds the path.
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &st) != 0, GetParam().removed);
}

const auto kFolder = [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path + "/inner")); };

INSTANTIATE_TEST_SUITE_P(
    ToolOutputFile, Leftovers,
    ::testing::Values(
        LeftoverRow{"endedProcess", endedProcess, kFolder, true},
        LeftoverRow{"runningProcess", [] { return pid_t(1); }, kFolder, false},
        LeftoverRow{"thisProcess", ::getpid, kFolder, false},
        LeftoverRow{"otherUsersEndedProcess", endedProcess,
                    [](const QString& path) {
                        kFolder(path);
                        // Giving the folder to uid and gid 65534 needs root, so without root the
                        // row is skipped.
                        if (::lchown(QFile::encodeName(path).constData(), 65534, 65534) != 0) {
                            GTEST_SKIP() << "only root can give a folder to another user";
                        }
                    },
                    false},
        LeftoverRow{"fileOfEndedProcess", endedProcess,
                    [](const QString& path) { ASSERT_TRUE(QFile(path).open(QIODevice::WriteOnly)); }, false},
        LeftoverRow{"linkOfEndedProcess", endedProcess,
                    [](const QString& path) { ASSERT_TRUE(QFile::link(QDir::tempPath(), path)); }, false}),
    [](const ::testing::TestParamInfo<LeftoverRow>& row) { return std::string(row.param.name); });

TEST(ToolOutputFile, TwoRunsOfOneNameNeitherShareAFileNorWait) {
    std::future<QString> second;  // destroyed after `first`, so a second run that waits is let go
    const platform::ToolOutputFile first("Same.plist");
    // The second object is made and destroyed on another thread while first is alive, and only its
    // path is returned.
    second = std::async(std::launch::async, [] { return platform::ToolOutputFile("Same.plist").hostPath(); });
    ASSERT_EQ(second.wait_for(5s), std::future_status::ready) << "the second run waited for the first";
    const QString other = second.get();
    EXPECT_NE(other, first.hostPath());
    // The name gains a suffix after "Same-" and keeps the extension, so two files made for one
    // name differ.
    EXPECT_TRUE(QFileInfo(first.hostPath()).fileName().startsWith("Same-"));
    EXPECT_TRUE(other.endsWith(".plist"));
    EXPECT_FALSE(QFileInfo::exists(other)) << "removed with its object";
}

TEST(ToolPath, ResolvesThroughTheToolRoot) {
    QTemporaryDir tools;
    QDir(tools.path()).mkpath("usr/sbin");
    QFile fake(tools.path() + "/usr/sbin/diskutil");
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.close();
    // With the tool root set, a path or bare name that exists under the root resolves there. Names
    // absent from the root resolve to system folders, such as killall in /usr/bin and cp in /bin.
    testsupport::ScopedEnv env("TAVRUN_TOOL_ROOT", tools.path());
    EXPECT_EQ(platform::toolPath("/usr/sbin/diskutil"), tools.path() + "/usr/sbin/diskutil");
    EXPECT_EQ(platform::toolPath("diskutil"), tools.path() + "/usr/sbin/diskutil");
    EXPECT_EQ(platform::toolPath("/usr/sbin/asr"), "/usr/sbin/asr");
    EXPECT_EQ(platform::toolPath("killall"), "/usr/bin/killall");
    EXPECT_EQ(platform::toolPath("cp"), "/bin/cp");
}
