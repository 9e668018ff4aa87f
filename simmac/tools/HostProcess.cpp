#include "simmac/tools/HostProcess.h"

#include <QFile>
#include <QProcess>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace simmac {
namespace {

// How often a forwarded tool is looked at for a termination request to pass on.
constexpr std::chrono::milliseconds kPoll{20};

volatile std::sig_atomic_t terminationRequested = 0;

extern "C" void noteTermination(int) {
    terminationRequested = 1;
}

int statusOf(QProcess& process) {
    if (process.exitStatus() == QProcess::NormalExit) {
        return process.exitCode();
    }
    return 128 + SIGKILL;  // QProcess does not tell which signal; a crash reads as killed
}

void start(QProcess& process, const QString& program, const QStringList& args, const QString& workingFolder) {
    if (!workingFolder.isEmpty()) {
        process.setWorkingDirectory(workingFolder);
    }
    process.start(program, args);
}

}  // namespace

HostProcess::Result HostProcess::capture(const QString& program, const QStringList& args,
                                         const QString& workingFolder) {
    QProcess process;
    process.setStandardErrorFile(QProcess::nullDevice());
    start(process, program, args, workingFolder);
    Result result;
    if (!process.waitForStarted(-1)) {
        return result;
    }
    process.closeWriteChannel();
    process.waitForFinished(-1);
    result.out = process.readAllStandardOutput();
    result.exitCode = statusOf(process);
    return result;
}

// QProcess would encode the arguments from text, which cannot hold every name of a Mac: spawned directly.
int HostProcess::forward(const QString& program, const QList<QByteArray>& args,
                         const QString& workingFolder) {
    QList<QByteArray> words{QFile::encodeName(program)};
    words += args;
    std::vector<char*> argv;
    for (QByteArray& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    const QByteArray folder = QFile::encodeName(workingFolder);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    if (!folder.isEmpty()) {
        ::posix_spawn_file_actions_addchdir_np(&actions, folder.constData());
    }
    // A stop meant for the tool must reach the host tool too, or it would go on writing after the caller
    // has cleaned up; the wrapper then dies by the same signal, as the real tool would.
    std::signal(SIGTERM, noteTermination);
    pid_t pid = 0;
    const int started = ::posix_spawn(&pid, argv.front(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        return 127;
    }
    int status = 0;
    bool passedOn = false;
    for (pid_t done = 0; done != pid;) {
        done = ::waitpid(pid, &status, WNOHANG);
        if (done < 0 && errno != EINTR) {
            return 127;
        }
        if (terminationRequested != 0 && !passedOn) {
            ::kill(pid, SIGTERM);
            passedOn = true;
        }
        if (done == 0) {
            std::this_thread::sleep_for(kPoll);
        }
    }
    if (terminationRequested != 0) {
        std::signal(SIGTERM, SIG_DFL);
        std::raise(SIGTERM);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace simmac
