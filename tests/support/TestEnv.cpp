/*
 * Shared test helpers. They put settings back after each test, set an environment variable for a
 * scope, make a temporary simulated root, find the build folder and poll conditions while serving
 * the event loop. Two more read /proc and build folder chains too deep for a path. ScopedEnv and
 * TempSimRoot tie their effects to object lifetime, so a test's environment is undone when they go
 * out of scope.
 */
#include "tests/support/TestEnv.h"

#include "platform/TestSettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <memory>

namespace testsupport {
namespace {

// A googletest listener; OnTestEnd runs after every test, failed ones included.
class SettingsRestorer : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { platform::restoreTestSettings(); }
};

}  // namespace

void restoreSettingsAfterEveryTest() {
    // googletest takes ownership of an appended listener, so the pointer is released to it.
    testing::UnitTest::GetInstance()->listeners().Append(std::make_unique<SettingsRestorer>().release());
}

// The old value is kept only when the variable was set, so the destructor can tell "was empty"
// from "was unset".
ScopedEnv::ScopedEnv(const char* name, const QString& value) : name_(name) {
    if (qEnvironmentVariableIsSet(name)) {
        old_ = qgetenv(name);
    }
    qputenv(name, value.toUtf8());
}

ScopedEnv::~ScopedEnv() {
    if (old_) {
        qputenv(name_.constData(), *old_);
    } else {
        qunsetenv(name_.constData());
    }
}

// Relies on the header's member order (dir_, then path_, then env_): path_ reads the created dir_,
// and env_ exports path_. The canonical path resolves any links in the temporary location.
TempSimRoot::TempSimRoot()
    : path_(QFileInfo(dir_.path()).canonicalFilePath()), env_("TAVRUN_SIM_ROOT", path_) {}

void TempSimRoot::writeFile(const QString& macPath, const QByteArray& content) const {
    const QString file = host(macPath);
    QDir().mkpath(QFileInfo(file).path());
    QFile out(file);
    // When the file cannot be opened, nothing is written and no failure is reported.
    if (out.open(QIODevice::WriteOnly)) {
        out.write(content);
    }
}

QString buildDir() {
    const QString fromEnv = qEnvironmentVariable("TAVRUN_BUILD_DIR");
    // An empty variable counts as unset and falls back to the compiled-in folder.
    return fromEnv.isEmpty() ? QStringLiteral(TAVRUN_BUILD_DIR) : fromEnv;
}

// done is checked before the deadline, so it returns true at once, whatever the timeout, if the
// condition already holds. Otherwise each round serves events for up to 10 ms, then sleeps 2 ms.
bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

bool waitFor(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

// The count must match exactly: a missing file, or more or fewer lines, keeps it waiting until the
// timeout.
bool waitForLines(const QString& file, qsizetype count, int timeoutMs) {
    return waitUntil(
        [&] {
            QFile in(file);
            return in.open(QIODevice::ReadOnly) && in.readAll().count('\n') == count;
        },
        timeoutMs);
}

bool ignoresSigterm(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return false;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("SigIgn:")) {
            // SigIgn is a hex mask with bit n-1 for signal n. SIGTERM is 15, so it tests bit 14
            // (0x4000). A process that is gone returns false.
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1U;
        }
    }
    return false;
}

// Each level is made and opened relative to the descriptor of the one above, so no call names more
// than one component. Depth 3 gives hostFolder/d/d/d/file.
bool makeChain(const QString& hostFolder, int depth, const char* file) {
    QDir().mkpath(hostFolder);
    int fd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY);
    for (int level = 0; fd >= 0 && level < depth; ++level) {
        // A failed mkdirat (for one, "d" already there) yields -1 and ends the loop, and the
        // function returns false.
        const int next = ::mkdirat(fd, "d", 0755) == 0 ? ::openat(fd, "d", O_RDONLY | O_DIRECTORY) : -1;
        ::close(fd);
        fd = next;
    }
    const int made = fd < 0 ? -1 : ::openat(fd, file, O_CREAT | O_WRONLY, 0644);
    ::close(fd);
    ::close(made);
    return made >= 0;
}

}  // namespace testsupport
