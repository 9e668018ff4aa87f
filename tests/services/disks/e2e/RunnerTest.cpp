// The runners with the simulated diskutil: argument integrity, concurrent callers, tools that fail or
// hang, and the shared long-tool runner.
#include "tests/services/disks/e2e/VolumeEnumeration.h"

#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"
#include "services/disks/KVTask.h"
#include "services/utilities/KVPublicUtilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using testsupport::SimMac;

namespace {

TEST(Runner, AHostileVolumeNameReachesDiskutilAsOneArgument) {
    SimMac sim("intel-12");
    const QString disk = sim.attach("usb-hfs");
    const QString hostile =
        QStringLiteral("$(touch /tmp/pwned) `touch /tmp/pwned`\"; rm -rf ~; \"'a' & b | c > d < e ;");
    // The recorded diskutil call must show the name as one whole argument, and the simulated
    // volume must then carry it.
    aepairExecCommand(disk::DiskUtilCommands::rename(disk + "s2", hostile));

    EXPECT_EQ(toolCalls(sim, "diskutil").last(), (QStringList{"rename", disk + "s2", hostile}));
    EXPECT_EQ(sim.info(disk + "s2").value("VolumeName"), hostile);
    EXPECT_FALSE(QFileInfo::exists(sim.host("/tmp/pwned")));
    // Checks for the marker both in the simulated root and on the host.
    EXPECT_FALSE(QFileInfo::exists("/tmp/pwned"));
    // Enumeration must list the name unchanged as well, so parsing diskutil's output does not
    // alter it.
    EXPECT_TRUE(volumeNames(enumerateVolumes()).contains(hostile));

    const QString erased = hostile + " again";
    // eraseVolume repeats the check through a second command, with a longer name that contains
    // spaces.
    eraserExecCommand(disk::DiskUtilCommands::eraseVolume("JHFS+", erased, "/dev/" + disk + "s2"));
    EXPECT_EQ(toolCalls(sim, "diskutil").last(),
              (QStringList{"eraseVolume", "JHFS+", erased, "/dev/" + disk + "s2"}));
    EXPECT_EQ(sim.info(disk + "s2").value("VolumeName"), erased);
    EXPECT_FALSE(QFileInfo::exists(sim.host("/tmp/pwned")));
}

TEST(Runner, TwoThreadsUsingOneRunnerEachReadTheirOwnDisk) {
    SimMac sim("intel-12");
    const QString first = sim.attach("usb-exfat") + "s2";
    const QString second = sim.attach("usb-hfs") + "s2";
    std::atomic<int> wrong{0};
    const auto lookups = [&wrong](const QString& device) {
        for (int i = 0; i < 6; ++i) {
            // ExecCommand runs on two threads at once, and every answer must name the device that
            // thread asked for.
            const auto info = ExecCommand(disk::DiskUtilCommands::info(device));
            // Counts both missing answers and answers that name a different device.
            wrong += !info || info->value("DeviceIdentifier") != device;
        }
    };
    std::thread a(lookups, first);
    std::thread b(lookups, second);
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

struct FaultRow {
    const char* name;
    QVariantMap rule;
    bool everyVolume = false;  // the fault hits every lookup, not only the faulty volume's
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.name;
}

class FaultyInfo : public ::testing::TestWithParam<FaultRow> {};

// True once any recorded diskutil call names the device, which shows its lookup has begun.
bool lookupStarted(const SimMac& sim, const QString& device) {
    const QList<QStringList> calls = toolCalls(sim, "diskutil");
    return std::any_of(calls.begin(), calls.end(),
                       [&](const QStringList& arguments) { return arguments.contains("/dev/" + device); });
}

// diskutil fails for one volume in one of the ways a real tool fails: that volume gives no information
// and is not listed, the others are. When every lookup hangs, the enumeration ends at its own deadline
// with what it has.
TEST_P(FaultyInfo, GivesNoInformationAndLeavesTheVolumeOut) {
    SimMac sim("intel-12");
    // The faulty volume is the enumeration's last lookup, right after the healthy USB volume's.
    const QString healthy = sim.attach("usb-hfs") + "s2";
    const QString faulty = sim.attach("usb-exfat", {"--name", "FAULTY"}) + "s2";
    QVariantMap rule = GetParam().rule;
    rule.insert("Tool", "diskutil");
    rule.insert("Verb", "info");
    // Unless the row hits every volume, the fault applies only to calls naming the faulty device.
    if (!GetParam().everyVolume) {
        rule.insert("ArgsContain", faulty);
    }
    // Times -1 lets the fault hit repeated calls, here both the direct lookup and the
    // enumeration's.
    rule.insert("Times", -1);
    sim.addFault(rule);
    // A hung lookup is stopped at its deadline. Only a hung lookup gets a short one; a healthy lookup keeps
    // the product's, which fits a busy machine. Here the faulty lookup runs alone.
    const bool hangs = GetParam().rule.value("Action") == "hang";
    // Saved so the healthy lookup can be given the product deadline again below.
    const std::chrono::milliseconds productDeadline = disk::lookupDeadline();
    if (hangs) {
        disk::setLookupDeadlineForTesting(1s);
    }

    QElapsedTimer clock;
    clock.start();
    // The direct lookup must give nothing for every row except missingKeys.
    if (GetParam().rule.value("Kind") != "missingKeys") {
        EXPECT_FALSE(KVPublicUtilities::KVGetDiskInfo("/dev/" + faulty));
    }
    std::thread gateKeeper;
    if (GetParam().everyVolume) {
        // The enumeration ends at its own short deadline, long before the lookups' would have ended it.
        disk::setLookupDeadlineForTesting(10s);
        disk::setEnumerationDeadlineForTesting(3s);
    } else if (hangs) {
        // The healthy lookup starts with the product's deadline and waits at a gate until the faulty
        // lookup after it is due to get the short one.
        disk::setLookupDeadlineForTesting(productDeadline);
        // Holds the healthy lookup in a delay that ends when /tmp/gate appears in the simulated
        // root. Times 1 limits this to that single call.
        sim.addFault({{"Tool", "diskutil"},
                      {"Verb", "info"},
                      {"ArgsContain", healthy},
                      {"Action", "delay"},
                      {"DelayMs", 600000},
                      {"UntilFile", "/tmp/gate"},
                      {"Times", 1}});
        gateKeeper = std::thread([&] {
            // The gate keeper waits no longer than the enumeration deadline, in milliseconds.
            const auto limit = static_cast<int>(disk::enumerationDeadline().count());
            EXPECT_TRUE(testsupport::waitUntil([&] { return lookupStarted(sim, healthy); }, limit))
                << "the healthy volume was not looked up";
            // The short deadline is set while the healthy lookup is still held, and only then does
            // the gate open. The faulty lookup that follows therefore gets 1 s, while the healthy
            // one already has the product deadline.
            disk::setLookupDeadlineForTesting(1s);
            QDir().mkpath(sim.host("/tmp/gate"));
        });
    }
    const QStringList expected =
        GetParam().everyVolume ? QStringList() : QStringList{"Macintosh HD", "USB HFS"};
    clock.restart();
    EXPECT_EQ(volumeNames(enumerateVolumes()), expected);
    // Rows other than everyVolume must finish within the enumeration deadline.
    EXPECT_LT(clock.elapsed(), GetParam().everyVolume ? 15000 : disk::enumerationDeadline().count());
    if (gateKeeper.joinable()) {
        gateKeeper.join();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FaultyInfo,
    ::testing::Values(FaultRow{"truncated", {{"Action", "garbage"}, {"Kind", "truncated"}}},
                      FaultRow{"text", {{"Action", "garbage"}, {"Kind", "text"}}},
                      FaultRow{"binary", {{"Action", "garbage"}, {"Kind", "binary"}}},
                      FaultRow{"wrongRoot", {{"Action", "garbage"}, {"Kind", "wrongRoot"}}},
                      FaultRow{"missingKeys", {{"Action", "garbage"}, {"Kind", "missingKeys"}}},
                      FaultRow{"empty", {{"Action", "empty"}}},
                      FaultRow{"exit",
                               {{"Action", "exit"}, {"Stderr", "Could not find disk"}, {"ExitStatus", 1}}},
                      FaultRow{"signal", {{"Action", "signal"}, {"Signal", 11}}},
                      FaultRow{"hang", {{"Action", "hang"}, {"IgnoreSigterm", true}}},
                      FaultRow{"everyLookupHangs", {{"Action", "hang"}}, true}),
    [](const ::testing::TestParamInfo<FaultRow>& row) { return std::string(row.param.name); });

TEST(Runner, AnUnreadableListIsAnEmptyVolumeList) {
    SimMac sim("intel-12");
    sim.addFault({{"Tool", "diskutil"}, {"Verb", "list"}, {"Action", "garbage"}, {"Kind", "truncated"}});
    EXPECT_TRUE(enumerateVolumes().isEmpty());
    // Once the list cannot be read, enumeration makes no further calls.
    EXPECT_EQ(toolCalls(sim, "diskutil").size(), 1) << "nothing else is asked";
}

TEST(Runner, AnUnknownDeviceGivesDiskutilsErrorDocumentAndNoInformation) {
    SimMac sim("intel-12");
    // The simulated diskutil answers an unknown device with a document whose Error is true. Both
    // lookups must turn that into no information.
    ASSERT_TRUE(sim.info("disk42").value("Error").toBool());
    EXPECT_FALSE(CVolumeMgr().KVGetDiskInfo("disk42"));
    EXPECT_FALSE(GetExecCommand(disk::DiskUtilCommands::info("/Volumes/Nothing")));
}

class SharedTaskOnTheMac : public ::testing::Test {
protected:
    // The task is a shared singleton. Setup lowers its minimum timeout and clears any stop left by
    // an earlier test, and teardown raises the minimum to 60 s.
    void SetUp() override {
        KVTask::setMinimumTimeoutForTesting(1s);
        task_->KVResetStop();
    }
    void TearDown() override { KVTask::setMinimumTimeoutForTesting(60s); }

    KVTask* task_ = KVTask::KVShareInstance();
};

TEST_F(SharedTaskOnTheMac, RunsDiskutilToItsEffect) {
    SimMac sim("intel-12");
    const QString disk = sim.attach("usb-hfs");
    task_->KVSetLaunchPath(disk::DiskUtilCommands::kDiskUtil);
    task_->KVSetArguments({"unmountDisk", "/dev/" + disk});
    task_->KVSetTimeoutCount(600);
    // KVStartTask returns only when the tool has run, so the unmount can be checked right after
    // it.
    task_->KVStartTask();
    EXPECT_EQ(sim.info(disk + "s2").value("MountPoint"), "");
}

TEST_F(SharedTaskOnTheMac, ErasesAWholeDiskAsTheCloneEngineDoes) {
    SimMac sim("apple-silicon-13");
    const QString disk = sim.attach("usb-exfat");
    task_->KVSetLaunchPath(disk::DiskUtilCommands::kDiskUtil);
    task_->KVSetArguments({"eraseDisk", "APFS", "TavrunSystem", disk});
    task_->KVSetTimeoutCount(600);
    task_->KVStartTask();
    // KVCheckFolderExist gives 1 when the new volume's mount folder exists.
    EXPECT_EQ(KVCheckFolderExist("/Volumes/TavrunSystem"), 1);
    const auto info = KVPublicUtilities::KVGetDiskInfo("/Volumes/TavrunSystem");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value("FilesystemName"), "APFS");
}

TEST_F(SharedTaskOnTheMac, StopEndsAHungDiskutil) {
    SimMac sim("intel-12");
    const QString disk = sim.attach("usb-hfs");
    sim.addFault(
        {{"Tool", "diskutil"}, {"Verb", "unmountDisk"}, {"Action", "hang"}, {"IgnoreSigterm", true}});
    task_->KVSetLaunchPath(disk::DiskUtilCommands::kDiskUtil);
    task_->KVSetArguments({"unmountDisk", "/dev/" + disk});
    task_->KVSetTimeoutCount(600);
    QElapsedTimer sinceStop;
    std::thread stopper([&] {
        // Waits until the last recorded call's process ignores SIGTERM, so the stop reaches a hung
        // diskutil and not one that is still starting.
        EXPECT_TRUE(testsupport::waitUntil([&] {
            const QList<QJsonObject> calls = sim.calls();
            return !calls.isEmpty() && testsupport::ignoresSigterm(calls.last().value("pid").toInteger());
        })) << "diskutil did not hang ignoring SIGTERM";
        sinceStop.start();
        task_->KVStopTask();
    });
    // Blocks this thread until the stop ends the hung tool.
    task_->KVStartTask();
    stopper.join();
    EXPECT_LT(sinceStop.elapsed(), 6000) << "SIGTERM ignored: killed after the grace period";
    int ends = 0;
    for (const QJsonObject& call : sim.calls()) {
        // Counts the recorded calls whose phase is end.
        ends += call.value("phase") == "end";
    }
    EXPECT_EQ(ends, 0) << "the hung diskutil never ended by itself";
}

}  // namespace
