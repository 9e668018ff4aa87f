/*
 * Runs the Mac tool wrappers of a simulated Mac and checks what reaches the host tools. Most tests
 * go through SimMac::run, which gives each argument as text. runWithBytes feeds raw bytes through
 * xargs instead, for names that are not UTF-8. The checks cover: Mac paths mapped onto the host
 * folder; host tool output and status passed back; paths that climb or link out refused before
 * anything runs; the calls log keeping each argument whole; wrappers refusing a missing or wrong
 * root; and a stop on the wrapper reaching its host tool, which hostProcessesNaming finds through
 * /proc.
 */
#include "tests/support/SimMac.h"
#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::SimMac;
using testsupport::ToolRun;

namespace {

// Creates the parent folders first. A failed ASSERT_TRUE here returns from this helper only, so
// the calling test carries on.
void writeFile(const QString& hostPath, const QByteArray& content) {
    QDir().mkpath(QFileInfo(hostPath).path());
    QFile file(hostPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Runs a wrapper with arguments that are bytes, UTF-8 or not, which QProcess would encode from text. xargs
// reports a tool's failure as 123.
ToolRun runWithBytes(const SimMac& mac, const QString& tool, const QList<QByteArray>& args) {
    QProcess xargs;
    // With -0, xargs splits its input at NUL bytes only, so each argument reaches the wrapper byte
    // for byte, spaces and non-UTF-8 bytes included.
    xargs.start("/usr/bin/xargs", {"-0", mac.toolRoot() + tool});
    // A NUL also follows the last argument, so it is terminated like the others: {"a", "b"}
    // becomes "a\0b\0".
    xargs.write(args.join('\0') + '\0');
    xargs.closeWriteChannel();
    // Waits up to 30 s; the status and both outputs are read after it.
    xargs.waitForFinished(30000);
    return {xargs.exitCode(), xargs.readAllStandardOutput(), xargs.readAllStandardError()};
}

TEST(Wrappers, ZipStoresEntriesRelativeToTheRootAndPassesItsOutputThrough) {
    SimMac mac;
    // The test never writes Photos/IMG_0001.JPG, which is checked below, so that entry comes with
    // the attached volume itself.
    mac.attach("usb-exfat", {"--name", "Src"});
    writeFile(mac.host("/Volumes/Src/text.txt"), QByteArray(4000, 'a'));
    const ToolRun result = mac.run(
        "/usr/bin/zip", {"-r", "/Users/Tavrun(1).zip", "/Volumes/Src/text.txt", "/Volumes/Src/Photos"});
    EXPECT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("  adding: Volumes/Src/text.txt (deflated")) << result.out.toStdString();
    QProcess unzip;
    // -Z1 lists only the entry names, one per line. unzip runs directly on the host path, not
    // through a wrapper.
    unzip.start("/usr/bin/unzip", {"-Z1", mac.host("/Users/Tavrun(1).zip")});
    unzip.waitForFinished();
    const QStringList entries =
        QString::fromUtf8(unzip.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    EXPECT_TRUE(entries.contains("Volumes/Src/text.txt"));
    EXPECT_TRUE(entries.contains("Volumes/Src/Photos/IMG_0001.JPG"));
    // A source that does not exist: the wrapper returns zip's status unchanged.
    EXPECT_EQ(mac.run("/usr/bin/zip", {"-r", "/Users/none.zip", "/Volumes/Src/missing"}).exitCode, 12)
        << "zip's own status comes back";
}

TEST(Wrappers, CpAndChmodWorkOnMappedPaths) {
    SimMac mac;
    mac.attach("usb-exfat");
    // -v makes cp print each copy. The check below finds the host path in that output, so
    // arguments are mapped before cp runs and its output is passed through as it is.
    const ToolRun cp = mac.run("/bin/cp", {"-av", "/Users", "/Volumes/USB/Backup"});
    EXPECT_EQ(cp.exitCode, 0);
    EXPECT_TRUE(cp.out.contains(" -> '" + mac.host("/Volumes/USB/Backup").toUtf8() + "'"));
    EXPECT_TRUE(QFileInfo(mac.host("/Volumes/USB/Backup/Shared")).isDir());
    // The folder name ends in the lone byte 0xE9, which is not valid UTF-8, so it is built from
    // bytes and made with mkdir rather than through QString.
    const QByteArray folder = QFile::encodeName(mac.host("/Users/caf")) + "\xe9";
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    // Goes through runWithBytes because the name cannot travel as text. The "/." target copies
    // into the existing Backup folder.
    EXPECT_EQ(runWithBytes(mac, "/bin/cp", {"-a", "/Users/caf\xe9", "/Volumes/USB/Backup/."}).exitCode, 0);
    EXPECT_EQ(::access((QFile::encodeName(mac.host("/Volumes/USB/Backup/caf")) + "\xe9").constData(), F_OK),
              0)
        << "a name that is no UTF-8 arrives whole";
    // A missing source: the host cp's message and status 1 both come back.
    const ToolRun missing = mac.run("/bin/cp", {"/nope", "/Volumes/USB/x"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("No such file or directory"));
    QDir().mkpath(mac.host("/Tavrun_dmg"));
    // chmod on a folder at the top of the Mac's root works recursively on the mapped host folder.
    EXPECT_EQ(mac.run("/bin/chmod", {"-R", "777", "/Tavrun_dmg"}).exitCode, 0);
    EXPECT_EQ(QFileInfo(mac.host("/Tavrun_dmg")).permissions() & QFile::WriteOther, QFile::WriteOther);
}

TEST(Wrappers, PathsLeadingOutOfTheSimulatedMacAreRefused) {
    SimMac mac;
    // A link inside the Mac that points at the host's /etc.
    ASSERT_TRUE(QFile::link("/etc", mac.host("/Users/etc-link")));
    // Three escapes: ".." climbing above the root, reading through the link, and writing through
    // it as a destination.
    for (const QStringList& args :
         {QStringList{"/../etc/hostname", "/Users/x"}, QStringList{"/Users/etc-link/hostname", "/Users/y"},
          QStringList{"/Users/notes", "/Users/etc-link/planted"}}) {
        const ToolRun result = mac.run("/bin/cp", args);
        EXPECT_EQ(result.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("leads out of the simulated Mac")) << result.err.toStdString();
    }
    // The same escape through a link whose name is not UTF-8, so the refusal must also hold for
    // byte paths.
    ASSERT_EQ(::symlink("/etc", (QFile::encodeName(mac.host("/Users/etc-")) + "\xe9").constData()), 0);
    EXPECT_TRUE(runWithBytes(mac, "/bin/cp", {"/Users/notes", "/Users/etc-\xe9/planted"})
                    .err.contains("leads out of the simulated Mac"));
    // Neither the write through the link nor the read from /etc happened on the host.
    EXPECT_FALSE(QFileInfo::exists("/etc/planted"));
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Users/x")));
}

// A relative path is not mapped; with ".." it would reach beside the sim root (zip runs in it).
TEST(Wrappers, RelativePathsThatClimbAreRefused) {
    SimMac mac;
    // outside.txt lies beside the sim root, in its parent folder, which a relative "../" reaches.
    writeFile(QFileInfo(mac.root()).path() + "/outside.txt", "not the Mac's");
    // zip and cp, with the climbing path as a source and as a destination; each has a ".."
    // component in a relative path.
    for (const auto& [tool, args] :
         {std::pair{"/usr/bin/zip", QStringList{"/Users/out.zip", "../outside.txt"}},
          std::pair{"/usr/bin/zip", QStringList{"-r", "/Users/out.zip", "Users/../../outside.txt"}},
          std::pair{"/bin/cp", QStringList{"../outside.txt", "/Users/copy.txt"}},
          std::pair{"/bin/cp", QStringList{"/Users/Shared", "Users/.."}}}) {
        const ToolRun result = mac.run(QLatin1String(tool), args);
        EXPECT_EQ(result.exitCode, 1) << args.join(' ').toStdString();
        EXPECT_TRUE(result.err.contains("leads out of the simulated Mac")) << result.err.toStdString();
    }
    // No archive was made, so zip was never started for the refused calls.
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Users/out.zip"))) << "nothing ran";
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Users/copy.txt")));
    // ".." as part of a file name is not a path component, so it is not refused.
    writeFile(mac.host("/Users/a..b"), "dots in a name");
    EXPECT_EQ(mac.run("/bin/cp", {"/Users/a..b", "/Users/c..d"}).exitCode, 0)
        << "\"..\" inside a name is fine";
    EXPECT_EQ(mac.run("/usr/bin/zip", {"-q", "/Users/names.zip", "Users/a..b"}).exitCode, 0);
}

TEST(CallsLog, ArgumentsArriveAsOneElementEach) {
    SimMac mac;
    // The name is full of shell quoting and substitutions. If anything re-split or ran it, the
    // logged argv would differ from the three elements expected.
    const QString name = QStringLiteral("a\"; rm -rf ~; \" $(reboot) `id`");
    mac.run("/usr/sbin/diskutil", {"rename", "/Volumes/Nope", name});
    const QList<QJsonObject> calls = mac.calls();
    // One call gives two log entries, a start and an end, joined by the same seq.
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls.at(0).value("phase").toString(), "start");
    EXPECT_EQ(calls.at(0).value("tool").toString(), "diskutil");
    EXPECT_EQ(calls.at(0).value("argv").toArray(), (QJsonArray{"rename", "/Volumes/Nope", name}));
    EXPECT_GT(calls.at(0).value("pid").toInt(), 0);
    EXPECT_EQ(calls.at(1).value("seq"), calls.at(0).value("seq"));
    // The volume was never attached, so the rename fails with 1; signal 0 means the tool ended by
    // exit.
    EXPECT_EQ(calls.at(1).value("exit").toInt(), 1);
    EXPECT_EQ(calls.at(1).value("signal").toInt(), 0);
    EXPECT_GE(calls.at(1).value("t").toDouble(), calls.at(0).value("t").toDouble());
}

TEST(SimulatedTools, RequireASimulatedMac) {
    SimMac mac;
    // Two roots are refused: an empty value and a folder inside the simulated Mac rather than its
    // root.
    for (const QString& root : {QString(), mac.root() + "/Users"}) {
        testsupport::ScopedEnv env("TAVRUN_SIM_ROOT", root);
        for (const QString& tool : {QStringLiteral("/usr/sbin/diskutil"), QStringLiteral("/usr/bin/zip")}) {
            const ToolRun result = mac.run(tool, {"list", "-plist"});
            // Both tools give the same refusal status and message, whatever their arguments.
            EXPECT_EQ(result.exitCode, 70) << tool.toStdString();
            EXPECT_TRUE(result.err.startsWith("simmac: TAVRUN_SIM_ROOT")) << result.err.toStdString();
        }
    }
}

}  // namespace

// Processes other than the wrapper whose command line names `path`.
int hostProcessesNaming(const QString& path, qint64 wrapperPid) {
    // Counts every /proc entry whose command line contains the path, skipping the wrapper's own
    // pid, so a count of 1 means the host tool.
    int count = 0;
    for (const QString& pid : QDir("/proc").entryList(QDir::Dirs)) {
        // cmdline holds the arguments separated by NULs, so a plain substring match finds the path
        // in any of them. A process that ends between listing and open fails the open and is
        // skipped.
        QFile cmdline("/proc/" + pid + "/cmdline");
        if (pid.toLongLong() != wrapperPid && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().contains(QFile::encodeName(path))) {
            ++count;
        }
    }
    return count;
}

TEST(Wrappers, AStopReachesTheHostTool) {
    SimMac mac;
    const QString fifo = mac.host("/Users/Shared/pipe");
    QDir().mkpath(QFileInfo(fifo).path());
    // A FIFO rather than a file, so that cp blocks on reading it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for writing, the pipe never ends: the host cp waits on it until it is stopped.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
    // On Linux, opening a FIFO with O_RDWR returns at once without waiting for a reader, so the
    // test does not hang here.
    ASSERT_GE(writer, 0);
    QProcess wrapper;
    wrapper.start(mac.toolRoot() + "/bin/cp", {"/Users/Shared/pipe", "/Users/Shared/copy"});
    ASSERT_TRUE(wrapper.waitForStarted());
    const qint64 pid = wrapper.processId();
    // Waits until the host cp has started and names the pipe; until then a stop could reach only
    // the wrapper.
    ASSERT_TRUE(testsupport::waitUntil([&] { return hostProcessesNaming(fifo, pid) == 1; }, 10000));
    // terminate() sends SIGTERM to the wrapper.
    wrapper.terminate();
    ASSERT_TRUE(wrapper.waitForFinished(10000));
    // CrashExit means the wrapper was ended by the signal rather than by exiting with a status.
    EXPECT_EQ(wrapper.exitStatus(), QProcess::CrashExit) << "the wrapper dies by the stop, as the tool would";
    // The count falls to 0 only once the host cp has ended as well.
    EXPECT_TRUE(testsupport::waitUntil([&] { return hostProcessesNaming(fifo, pid) == 0; }, 10000))
        << "the host cp is gone too";
    ::close(writer);
}
