/*
 * Runs the simulated asr inside a SimMac and checks what a clone engine relies on: its exact
 * output text, how its prompt is answered, the state the disks are left in, and each way it fails.
 * Most tests first attach a disk and erase it as the restore target, run asr restore from the root
 * or from an attached source, then inspect volumes with mac.info. Streamed runs hand the output
 * over chunk by chunk, so a callback can act mid-run by terminating the tool, pulling a disk or
 * answering the prompt. Config values and faults set on the SimMac change the tool's timing and
 * failures, and the preset given to SimMac selects the system being modeled.
 */
#include "tests/support/SimMac.h"

#include "tests/simmac/StreamedRun.h"
#include "tests/simmac/TreeCase.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>

using testsupport::SimMac;
using testsupport::ToolRun;

namespace {

// Paths inside the simulated system: mac.run resolves them there, and a direct QProcess has to
// prefix toolRoot.
const QString kAsr = QStringLiteral("/usr/sbin/asr");
const QString kDiskutil = QStringLiteral("/usr/sbin/diskutil");

// A USB disk erased the way the clone engine does it, with its new volume at /Volumes/TavrunSystem.
QString erasedTarget(const SimMac& mac, const char* fileSystem = "APFS",
                     const QString& size = QStringLiteral("64G")) {
    // Attaches a USB disk of the given size, which the erase then reformats with the chosen file
    // system.
    const QString disk = mac.attach("usb-exfat", {"--size", size});
    // Uses EXPECT rather than ASSERT because this helper returns a value, and ASSERT only works in
    // functions that return nothing.
    EXPECT_EQ(mac.run(kDiskutil, {"eraseDisk", QLatin1String(fileSystem), "TavrunSystem", disk}).exitCode, 0);
    return disk;
}

QStringList restoreArgs(bool prompt = true) {
    // Without --noprompt, asr stops to ask before erasing.
    QStringList args{"restore", "--source", "/", "--target", "/Volumes/TavrunSystem", "--erase"};
    if (!prompt) {
        args.append("--noprompt");
    }
    return args;
}

TEST(AsrRestore, AnsweredYesReplicatesTheRootOntoTheTarget) {
    SimMac mac;
    const QString disk = erasedTarget(mac);
    // The target identifier is read before the restore, so the prompt and result lines can be
    // matched against it.
    const QString target = mac.info("/Volumes/TavrunSystem").value("DeviceIdentifier").toString();
    // "y" is written to standard input as the answer to the prompt.
    const ToolRun result = mac.run(kAsr, restoreArgs(), "y");
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // The same progress bar is printed for replicating and for verifying.
    const QByteArray progress = "....10....20....30....40....50....60....70....80....90....100\n";
    EXPECT_EQ(result.out,
              "\tValidating target...done\n\tValidating source...done\n\tErase contents of /dev/" +
                  target.toUtf8() + " (/Volumes/TavrunSystem)? [ny]: \n\tValidating sizes...done\n" +
                  "\tReplicating  " + progress + "\tVerifying  " + progress +
                  "\tRestored target device is /dev/" + target.toUtf8() +
                  ".\n\tRemounting target volume...done\nRestore completed successfully.\n");
    const QVariantMap info = mac.info(target);
    EXPECT_EQ(info.value("VolumeName"), "Macintosh HD");
    EXPECT_EQ(info.value("MountPoint"), "/Volumes/Macintosh HD 1") << "\"Macintosh HD\" is the link to /";
    EXPECT_TRUE(QFileInfo::exists(
        mac.host("/Volumes/Macintosh HD 1/System/Library/CoreServices/SystemVersion.plist")));
    EXPECT_TRUE(QFileInfo(mac.host("/Volumes/Macintosh HD 1/System/Volumes")).isDir());
    // The clone leaves out the data volume's mount point, /Volumes and the simulator's own .sim
    // folder.
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Volumes/Macintosh HD 1/System/Volumes/Data")));
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Volumes/Macintosh HD 1/Volumes")));
    EXPECT_FALSE(QFileInfo::exists(mac.host("/Volumes/Macintosh HD 1/.sim")));
    // The Preboot and Recovery volumes are slices s2 and s3 of the clone's parent whole disk.
    EXPECT_EQ(info.value("BooterDeviceIdentifier").toString(),
              mac.info(target).value("ParentWholeDisk").toString() + "s2")
        << "the target container gets a Preboot volume";
    EXPECT_EQ(mac.info(target).value("RecoveryDeviceIdentifier").toString(),
              info.value("ParentWholeDisk").toString() + "s3");
    // Preboot is left unmounted after the restore, which is why it is mounted before the cryptexes
    // are copied.
    EXPECT_EQ(mac.info(info.value("BooterDeviceIdentifier").toString()).value("MountPoint"), "");
    // The Preboot repair that follows a clone: mount the container, copy the cryptexes.
    ASSERT_EQ(
        mac.run(kDiskutil, {"mountDisk", "/dev/" + info.value("BooterDeviceIdentifier").toString()}).exitCode,
        0);
    const ToolRun cp = mac.run("/bin/cp", {"-av", "/System/Volumes/Preboot/Cryptexes", "/Volumes/Preboot"});
    EXPECT_EQ(cp.exitCode, 0);
    EXPECT_TRUE(QFileInfo::exists(mac.host("/Volumes/Preboot/Cryptexes/OS")));
    (void)disk;
}

TEST(AsrRestore, EachProgressNumberIsAChunkOfItsOwn) {
    SimMac mac;
    erasedTarget(mac);
    // Each step waits 70 ms, so every progress number reaches the reader as a chunk of its own.
    mac.setConfig("AsrStepDelayMs", 70);
    const StreamedRun run = StreamedRun::run(mac, kAsr, restoreArgs(false));
    EXPECT_EQ(run.exitCode, 0);
    // One lone "100" ends the replicating bar and the other ends the verifying bar.
    EXPECT_EQ(run.chunks.count("100"), 2) << "the clone engine counts two lone \"100\" chunks";
    EXPECT_TRUE(run.chunks.contains("10"));
    EXPECT_TRUE(run.chunks.contains("\tValidating target..."));
    EXPECT_FALSE(run.out().contains("[ny]")) << "--noprompt asks nothing";
}

class Answers : public ::testing::TestWithParam<QByteArray> {};

TEST_P(Answers, AnythingButYesCancels) {
    SimMac mac;
    erasedTarget(mac);
    const QString uuid = mac.info("/Volumes/TavrunSystem").value("VolumeUUID").toString();
    // Only an answer whose first character is y goes on: "n", nothing at all, "x" and a line feed
    // before y all cancel.
    const ToolRun result = mac.run(kAsr, restoreArgs(), GetParam());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "\nCould not restore - Operation canceled\n");
    EXPECT_FALSE(result.out.contains("Validating sizes"));
    // An unchanged volume UUID shows the target was never erased.
    EXPECT_EQ(mac.info("/Volumes/TavrunSystem").value("VolumeUUID"), uuid) << "the target is untouched";
}

INSTANTIATE_TEST_SUITE_P(NoAnswers, Answers,
                         ::testing::Values(QByteArray("n"), QByteArray(), QByteArray("x"),
                                           QByteArray("\ny")));

TEST(AsrRestore, ReplicatesOntoJournaledHfsByRepartitioning) {
    // On this preset a JHFS+ target is repartitioned before replicating, and the clone comes out
    // as APFS.
    SimMac mac(QStringLiteral("intel-12"));
    erasedTarget(mac, "JHFS+");
    const ToolRun result = mac.run(kAsr, restoreArgs(false));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(
        result.out.contains("\tValidating sizes...done\n\tRepartitioning target device...\n\tReplicating  "));
    EXPECT_FALSE(result.out.contains("Restore completed successfully.")) << "only recent systems print it";
    const QVariantMap info = mac.info("/Volumes/Macintosh HD 1");
    EXPECT_EQ(info.value("FilesystemName"), "APFS");
    EXPECT_TRUE(result.out.contains("Restored target device is /dev/" +
                                    info.value("DeviceIdentifier").toString().toUtf8()));
}

TEST(AsrRestore, RestoresHfsWithoutReplicating) {
    // On this older HFS preset asr restores file by file instead of replicating, onto a 128G
    // target.
    SimMac mac(QStringLiteral("intel-10.12-hfs"));
    erasedTarget(mac, "JHFS+", "128G");
    const ToolRun result = mac.run(kAsr, restoreArgs(false));
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    EXPECT_TRUE(result.out.contains("\tRestoring  ....10"));
    EXPECT_FALSE(result.out.contains("Repartitioning"));
}

TEST(AsrRestore, Failures) {
    SimMac mac;
    // No target was erased, so the target path does not exist and validation stops the run.
    const ToolRun noTarget = mac.run(kAsr, restoreArgs(false));
    EXPECT_EQ(noTarget.exitCode, 1);
    EXPECT_EQ(noTarget.out, "\tValidating target...");
    EXPECT_EQ(noTarget.err, "Could not validate target - No such file or directory\n");
    // A restore without --erase, another verb, no arguments and an unknown flag each print the
    // usage text.
    for (const QStringList& args :
         {QStringList{"restore", "--source", "/", "--target", "/Volumes/X"},
          QStringList{"imagescan", "--source", "/x.dmg"}, QStringList{},
          QStringList{"restore", "--source", "/", "--target", "/V", "--erase", "--bogus"}}) {
        const ToolRun usage = mac.run(kAsr, args);
        EXPECT_EQ(usage.exitCode, 1);
        EXPECT_TRUE(usage.err.startsWith("Usage: asr restore")) << args.join(' ').toStdString();
    }
    // A 5G disk is too small for the root; after the failure its volume keeps its name.
    const QString small = mac.attach("usb-hfs", {"--name", "Small", "--size", "5G"});
    const ToolRun tooSmall =
        mac.run(kAsr, {"restore", "--source", "/", "--target", "/Volumes/Small", "--erase", "--noprompt"});
    EXPECT_EQ(tooSmall.exitCode, 1);
    EXPECT_TRUE(tooSmall.out.endsWith("\tValidating sizes..."));
    EXPECT_EQ(tooSmall.err, "Could not restore - Target is too small\n");
    EXPECT_EQ(mac.info(small + "s2").value("VolumeName"), "Small");
    // The running root cannot be the target.
    EXPECT_EQ(mac.run(kAsr, {"restore", "--source", "/", "--target", "/", "--erase", "--noprompt"}).err,
              "Could not validate target - Resource busy\n");
}

class RestoredTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(RestoredTree, IsCopiedWhole) {
    SimMac mac;
    mac.attach("usb-exfat", {"--name", "Src"});
    // Writes the case's tree onto the source; the restored copy mounts as "Src 1" because "Src" is
    // taken.
    plantTree(mac.host("/Volumes/Src"), GetParam());
    erasedTarget(mac);
    const ToolRun result = mac.run(kAsr, {"restore", "--source", "/Volumes/Src", "--target",
                                          "/Volumes/TavrunSystem", "--erase", "--noprompt"});
    ASSERT_EQ(result.exitCode, 0) << result.err.toStdString();
    // treeFound reports the size and the link target it finds, so both must survive the copy.
    EXPECT_EQ(treeFound(mac.host("/Volumes/Src 1"), GetParam()),
              QByteArray::number(GetParam().size) + " ../elsewhere");
    EXPECT_TRUE(QFileInfo::exists(mac.host("/Volumes/Src 1/Documents/notes.txt")))
        << "and what lies beside it";
}

INSTANTIATE_TEST_SUITE_P(Trees, RestoredTree, ::testing::ValuesIn(kTreeCases),
                         [](const auto& test) { return std::string(test.param.name); });

// A restore stopped with SIGTERM leaves the target damaged and partly written, as the real tool does.
TEST(AsrRestore, TerminatedMidwayLeavesTheTargetDamaged) {
    SimMac mac;
    erasedTarget(mac);
    const QString target = mac.info("/Volumes/TavrunSystem").value("DeviceIdentifier").toString();
    // 60 ms per step lets the terminate land halfway through the replicating bar.
    mac.setConfig("AsrStepDelayMs", 60);
    const StreamedRun run =
        StreamedRun::run(mac, kAsr, restoreArgs(false), [](QProcess& asr, const QByteArray& chunk) {
            if (chunk == "30") {
                asr.terminate();
            }
        });
    // crashed reports that the process was ended by the signal rather than exiting.
    EXPECT_TRUE(run.crashed);
    const QVariantMap info = mac.info(target);
    EXPECT_EQ(info.value("MountPoint"), "");
    EXPECT_EQ(mac.run(kDiskutil, {"verifyvolume", target}).err,
              "Error: -69845: File system verify or repair failed\n");
    EXPECT_EQ(mac.run(kDiskutil, {"mount", target}).exitCode, 1);
}

// A disk pulled while asr waits at its prompt ends the restore as a disk pulled mid-copy does.
class PulledAtThePrompt : public ::testing::TestWithParam<bool> {};

TEST_P(PulledAtThePrompt, EndsWithAnInputOutputError) {
    SimMac mac;
    const QString source = mac.attach("usb-exfat", {"--name", "Src"});
    const QString target = erasedTarget(mac);
    // The parameter picks which disk is pulled: true pulls the target, false the source.
    const QString pulled = GetParam() ? target : source;
    const StreamedRun run = StreamedRun::run(
        mac, kAsr, {"restore", "--source", "/Volumes/Src", "--target", "/Volumes/TavrunSystem", "--erase"},
        [&](QProcess& asr, const QByteArray& chunk) {
            // Waits for the prompt, pulls the disk, then answers yes, so the failure comes after
            // the confirmation.
            if (chunk.endsWith("[ny]: ")) {
                mac.detach(pulled);
                asr.write("y");
            }
        });
    EXPECT_FALSE(run.crashed);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "Could not restore - Input/output error\n");
    EXPECT_FALSE(run.out().contains("Replicating"));
}

INSTANTIATE_TEST_SUITE_P(SourceOrTarget, PulledAtThePrompt, ::testing::Values(false, true),
                         [](const auto& test) { return test.param ? "Target" : "Source"; });

// asr writes its lines in fragments; a rule counts them all the same, and pulls the target it watches from
// the first line on when the rule names no disk.
struct AfterLinesCase {
    const char* name;
    const char* preset;
    const char* fileSystem;
    int afterLines;
    QByteArray out;
};

void PrintTo(const AfterLinesCase& c, std::ostream* os) {
    *os << c.name;
}

class AsrAfterLines : public ::testing::TestWithParam<AfterLinesCase> {};

TEST_P(AsrAfterLines, PullsTheTargetAfterThatLine) {
    const AfterLinesCase& c = GetParam();
    SimMac mac{QLatin1String(c.preset)};
    const QString disk = erasedTarget(mac, c.fileSystem);
    // The fault pulls the target once asr has printed the given number of whole lines, however
    // they were split into fragments.
    mac.addFault({{"Tool", "asr"}, {"Action", "detachDisk"}, {"AfterLines", c.afterLines}});
    QProcess asr;
    asr.start(mac.toolRoot() + kAsr, restoreArgs(false));
    // A hung asr is killed after 20 seconds, so no process outlives the test.
    const bool finished = asr.waitForFinished(20000);
    if (!finished) {
        asr.kill();
        asr.waitForFinished();
    }
    ASSERT_TRUE(finished) << "asr hung";
    EXPECT_EQ(asr.exitCode(), 1);
    EXPECT_EQ(asr.readAllStandardOutput(), c.out);
    EXPECT_EQ(asr.readAllStandardError(), "Could not restore - Input/output error\n");
    // The pulled disk no longer appears among the whole disks.
    EXPECT_FALSE(mac.list().value("WholeDisks").toStringList().contains(disk));
}

// One is the first line on an APFS target; four ends with the repartitioning line on the intel-12
// JHFS+ road.
INSTANTIATE_TEST_SUITE_P(
    Lines, AsrAfterLines,
    ::testing::Values(AfterLinesCase{"AfterValidatingTheTarget", "apple-silicon-13", "APFS", 1,
                                     "\tValidating target...done\n"},
                      AfterLinesCase{"AfterRepartitioning", "intel-12", "JHFS+", 4,
                                     "\tValidating target...done\n\tValidating source...done\n\tValidating "
                                     "sizes...done\n\tRepartitioning target device...\n"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
