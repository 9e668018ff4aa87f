// The Disk Tool's commands against the simulated diskutil: every fault action on every command, one table
// per command with what it must report and what must be true of the volume afterwards; the format's roads,
// its checks and its stops; First Aid's pieces and verdicts; the lookups the screen offers.
#include "tests/services/jobs/e2e/JobsSupport.h"

#include "platform/FileSystem.h"
#include "services/disks/CVolumeMgr.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeRules.h"

#include <atomic>
#include <future>
#include <memory>

namespace {

using jobs::CommandResult;
using std::chrono::milliseconds;
using std::chrono::seconds;
using testsupport::SimMac;

// The simulated diskutil misbehaving once on the verb.
QVariantMap fault(const char* verb, const QString& action, const QVariantMap& extra = {}) {
    // Times 1 makes only the next call of the verb misbehave, so later calls of it, such as a look
    // or a rename back, run normally. Each action gets its own settings: exit gets a stderr line
    // that tests find in the reason, delay gets 300 ms and garbage gets text output.
    QVariantMap rule{{"Tool", "diskutil"}, {"Verb", verb}, {"Action", action}, {"Times", 1}};
    if (action == "exit") {
        rule.insert("Stderr", "Error: a simulated refusal");
    } else if (action == "delay") {
        rule.insert("DelayMs", 300);
    } else if (action == "garbage") {
        rule.insert("Kind", "text");
    }
    // Extra keys go in last and so replace the defaults, as Kind binary replaces text for the
    // garbage in FirstAidRun.
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        rule.insert(it.key(), it.value());
    }
    return rule;
}

// Only a hung tool meets a short deadline: a healthy run ends by itself however busy the machine.
milliseconds deadlineFor(const QString& action) {
    // A hang costs 5 s; every other action gets a full minute, so a slow but healthy run is never
    // cut short.
    return action == "hang" ? seconds(5) : milliseconds(std::chrono::minutes(1));
}

// The record of a listed volume, as the Disk Tool's list fills it.
VolumeObj listedVolume(const QString& name) {
    CVolumeMgr manager;
    manager.changeIValue();
    // A failed enumeration counts as an empty list and ends in the failure below.
    for (const QVariantMap& info : manager.enumDiskVolumesInfo().value_or(QList<QVariantMap>())) {
        if (info.value("volumeName") == name) {
            return volumeObjFromVolumeInfo(info);
        }
    }
    // ADD_FAILURE lets the test go on with an empty record, which then fails the later checks.
    ADD_FAILURE() << name.toStdString() << " is not listed";
    return {};
}

// Searches partitions and APFS volumes on every disk, takes the first volume with the name and
// returns an empty string when none has it.
QString identifierOf(const SimMac& sim, const QString& volumeName) {
    for (const QVariant& disk : sim.list().value("AllDisksAndPartitions").toList()) {
        for (const char* list : {"Partitions", "APFSVolumes"}) {
            for (const QVariant& entry : disk.toMap().value(QLatin1String(list)).toList()) {
                if (entry.toMap().value("VolumeName") == volumeName) {
                    return entry.toMap().value("DeviceIdentifier").toString();
                }
            }
        }
    }
    return {};
}

// Whether the simulated Mac holds the volume as damaged.
bool damaged(const SimMac& sim, const QString& identifier) {
    // Reads the simulator's own state, where simctl sets Damaged, and not the diskutil listing;
    // only Partitions lists are searched.
    for (const QVariant& disk : sim.state().value("Disks").toList()) {
        for (const QVariant& entry : disk.toMap().value("Partitions").toList()) {
            if (entry.toMap().value("DeviceIdentifier") == identifier) {
                return entry.toMap().value("Damaged").toBool();
            }
        }
    }
    ADD_FAILURE() << identifier.toStdString() << " is not in the inventory";
    return false;
}

int callCount(const SimMac& sim, const QString& verb) {
    return static_cast<int>(verbCalls(sim, "diskutil", verb).size());
}

// A command run in the background, as the screen runs it, while the test acts on it.
template <class Work>
auto inBackground(Work work) {
    // packaged_task cannot be copied, so a shared_ptr holds it and the lambda handed to
    // globalAsync stays copyable; the future is taken before the task runs.
    auto task = std::make_shared<std::packaged_task<decltype(work())()>>(std::move(work));
    auto result = task->get_future();
    platform::globalAsync([task] { (*task)(); });
    return result;
}

template <class Result>
Result within(std::future<Result>& future, const char* what) {
    // On a timeout this records a failure naming `what`, but get() still waits for the result.
    EXPECT_EQ(future.wait_for(std::chrono::minutes(1)), std::future_status::ready) << what;
    return future.get();
}

// A file on the volume, which an erase removes.
QString putFile(const QString& mountPoint) {
    // Erase tests expect this file to be gone; one put outside the volume must stay.
    const QString path = mountPoint + QStringLiteral("/keep.txt");
    EXPECT_TRUE(platform::FileSystem::writeAtomically(path, "kept\n"));
    return path;
}

// One fault action on a command: what the command reports and whether its effect took place.
struct FaultRow {
    const char* action;
    // The expected CommandResult.done.
    bool done;
    // Whether the verb's change really reached the volume, read from the simulator afterwards.
    bool effect;
    const char* reason;  // a part of the reason, when the row fails
};

void PrintTo(const FaultRow& row, std::ostream* out) {
    *out << row.action;
}

std::string rowName(const ::testing::TestParamInfo<FaultRow>& info) {
    return info.param.action;
}

void expectReported(const CommandResult& result, const FaultRow& row) {
    EXPECT_EQ(result.done, row.done) << result.reason.toStdString();
    // None of these tests requests a stop, so stopped must always be false.
    EXPECT_FALSE(result.stopped);
    // The reason is checked as a substring, and only when the row gives one.
    if (row.reason) {
        EXPECT_TRUE(result.reason.contains(QString::fromUtf8(row.reason))) << result.reason.toStdString();
    }
}

// Mount, unmount and eject trust diskutil's exit status. effectThenExit makes the change but still
// fails, so done is false while effect is true, and garbage or empty output after a 0 exit counts
// as done.
const auto kQuickRows =
    ::testing::Values(FaultRow{"exit", false, false, "Error: a simulated refusal"},
                      FaultRow{"effectThenExit", false, true, nullptr},
                      FaultRow{"hang", false, false, "diskutil did not finish in time and was stopped."},
                      FaultRow{"delay", true, true, nullptr},
                      // A tool that exits 0 without doing it reports nothing: the next list shows the truth.
                      FaultRow{"garbage", true, false, nullptr}, FaultRow{"empty", true, false, nullptr},
                      FaultRow{"signal", false, false, "diskutil ended unexpectedly."});

class MountFault : public ::testing::TestWithParam<FaultRow> {};
class UnmountFault : public ::testing::TestWithParam<FaultRow> {};
class EjectFault : public ::testing::TestWithParam<FaultRow> {};
class RenameFault : public ::testing::TestWithParam<FaultRow> {};
class RenameLookFault : public ::testing::TestWithParam<FaultRow> {};
class EraseFault : public ::testing::TestWithParam<FaultRow> {};
class ReformatFault : public ::testing::TestWithParam<FaultRow> {};

}  // namespace

TEST_P(MountFault, ReportsWhatDiskutilSaidAndMountsOnlyWhenItDid) {
    SimMac sim("intel-10.12-hfs");
    // s2 names the attached disk's volume partition; s1 is its EFI partition.
    const QString node = sim.attach("usb-exfat") + "s2";
    // Unmounted before the fault is added, so this call runs normally and mount has something to
    // do.
    ASSERT_EQ(sim.run("/usr/sbin/diskutil", {"unmount", node}).exitCode, 0);
    sim.addFault(fault("mount", GetParam().action));
    expectReported(jobs::mountVolume(node, deadlineFor(GetParam().action)), GetParam());
    EXPECT_EQ(!sim.info(node).value("MountPoint").toString().isEmpty(), GetParam().effect);
    // Exactly one mount call in every row: no fault leads to a retry.
    EXPECT_EQ(verbCalls(sim, "diskutil", "mount"), (QList<QStringList>{{"mount", node}}));
}

INSTANTIATE_TEST_SUITE_P(Actions, MountFault, kQuickRows, rowName);

TEST_P(UnmountFault, ReportsWhatDiskutilSaidAndUnmountsOnlyWhenItDid) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    sim.addFault(fault("unmount", GetParam().action));
    expectReported(jobs::unmountVolume(node, deadlineFor(GetParam().action)), GetParam());
    EXPECT_EQ(sim.info(node).value("MountPoint").toString().isEmpty(), GetParam().effect);
}

INSTANTIATE_TEST_SUITE_P(Actions, UnmountFault, kQuickRows, rowName);

TEST_P(EjectFault, ReportsWhatDiskutilSaidAndEjectsOnlyWhenItDid) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    sim.addFault(fault("eject", GetParam().action));
    expectReported(jobs::ejectVolume(node, deadlineFor(GetParam().action)), GetParam());
    // An eject shows up as an entry in the simulator's Detached list.
    EXPECT_EQ(!sim.state().value("Detached").toList().isEmpty(), GetParam().effect);
}

INSTANTIATE_TEST_SUITE_P(Actions, EjectFault, kQuickRows, rowName);

TEST_P(RenameFault, IsDoneOnlyWhenTheVolumeCarriesTheName) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    sim.addFault(fault("rename", GetParam().action));
    expectReported(jobs::renameVolume(node, "Renamed", deadlineFor(GetParam().action)), GetParam());
    // "USB" is the name the volume had when it was attached.
    EXPECT_EQ(sim.info(node).value("VolumeName"), GetParam().effect ? "Renamed" : "USB");
}

// A tool that exits 0 without renaming is caught by the look afterwards.
INSTANTIATE_TEST_SUITE_P(
    Actions, RenameFault,
    ::testing::Values(
        FaultRow{"exit", false, false, "Error: a simulated refusal"},
        FaultRow{"effectThenExit", false, true, nullptr},
        FaultRow{"hang", false, false, "diskutil did not finish in time and was stopped."},
        FaultRow{"delay", true, true, nullptr},
        FaultRow{"garbage", false, false, "diskutil reported success, but the volume is named 'USB'."},
        FaultRow{"empty", false, false, "diskutil reported success, but the volume is named 'USB'."},
        FaultRow{"signal", false, false, "diskutil ended unexpectedly."}),
    rowName);

TEST_P(RenameLookFault, ARenameThatTookIsDoneAndSaysWhenItsLookFailed) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    if (QLatin1String(GetParam().action) == "hang") {
        // The look after the rename is an info call; only a hung look needs the shorter lookup
        // deadline.
        disk::setLookupDeadlineForTesting(seconds(5));
    }
    sim.addFault(fault("info", GetParam().action));
    const CommandResult result = jobs::renameVolume(node, "Renamed");
    // Every row expects done, because the rename itself ran untouched and a failed look only fills
    // checkTrouble.
    EXPECT_TRUE(result.done);
    // The effect column says whether the look could read the volume.
    EXPECT_EQ(result.checkTrouble,
              GetParam().effect ? QString() : "The volume could not be read afterwards to confirm it.");
    EXPECT_EQ(sim.info(node).value("VolumeName"), "Renamed");
}

INSTANTIATE_TEST_SUITE_P(
    Actions, RenameLookFault,
    ::testing::Values(FaultRow{"exit", true, false, nullptr}, FaultRow{"effectThenExit", true, true, nullptr},
                      FaultRow{"hang", true, false, nullptr}, FaultRow{"delay", true, true, nullptr},
                      FaultRow{"garbage", true, false, nullptr}, FaultRow{"empty", true, false, nullptr},
                      FaultRow{"signal", true, false, nullptr}),
    rowName);

namespace {

// A format whose erase step meets the fault: done only with a new volume UUID; a volume not erased keeps
// its name.
void expectFormatUnderFault(const char* device, const char* listed, const char* verb, const FaultRow& row) {
    SimMac sim("intel-10.12-hfs");
    sim.attach(QLatin1String(device));
    const VolumeObj volume = listedVolume(QLatin1String(listed));
    // A changed VolumeUUID afterwards is the test's sign that an erase happened.
    const QString before = sim.info(volume.volumePath).value("VolumeUUID").toString();
    if (QLatin1String(row.action) == "hang") {
        // A hung erase step is cut off after 15 s instead of the default.
        setCommandDeadlineForTesting(seconds(15));
    }
    sim.addFault(fault(verb, row.action));
    // An empty cancel flag means this format is never stopped.
    const CommandResult result = jobs::formatVolume(volume, "Wiped", volume.diskType, {});
    expectReported(result, row);
    const QVariantMap after = sim.info(volume.volumePath);
    EXPECT_EQ(after.value("VolumeUUID") != before, row.effect) << "erased";
    EXPECT_EQ(result.erased, row.effect);
    // On the reformat road, the volume is renamed before it is reformatted, so a failed reformat
    // must rename it back; nameNotPutBack staying empty shows that this worked.
    EXPECT_EQ(after.value("VolumeName"), row.effect ? "Wiped" : listed);
    EXPECT_FALSE(result.nameNotPutBack);
}

// Unlike the quick rows, garbage and empty fail here: the format compares VolumeUUIDs and reports
// an erase that a 0 exit did not perform.
const auto kEraseRows = ::testing::Values(
    FaultRow{"exit", false, false, "Error: a simulated refusal"},
    FaultRow{"effectThenExit", false, true, nullptr},
    FaultRow{"hang", false, false, "diskutil did not finish in time and was stopped."},
    FaultRow{"delay", true, true, nullptr},
    FaultRow{"garbage", false, false, "diskutil reported success, but the volume was not erased."},
    FaultRow{"empty", false, false, "diskutil reported success, but the volume was not erased."},
    FaultRow{"signal", false, false, "diskutil ended unexpectedly."});

}  // namespace

TEST_P(EraseFault, IsDoneOnlyWithANewVolumeAndAVolumeNotErasedKeepsItsName) {
    // An exFAT volume goes through eraseVolume.
    expectFormatUnderFault("usb-exfat", "USB", "eraseVolume", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Actions, EraseFault, kEraseRows, rowName);

TEST_P(ReformatFault, IsDoneOnlyWithANewVolumeAndAVolumeNotErasedGetsItsNameBack) {
    // An APFS volume is renamed and then reformatted, so the fault meets the reformat verb.
    expectFormatUnderFault("usb-apfs", "USB APFS", "reformat", GetParam());
}

INSTANTIATE_TEST_SUITE_P(Actions, ReformatFault, kEraseRows, rowName);

namespace {

struct VerifyRow {
    const char* action;
    // Empty means the row does not know the whole output, so the pieces are not compared.
    QStringList pieces;  // what the tool gave, when the row knows it all
    const char* verdict;
};

void PrintTo(const VerifyRow& row, std::ostream* out) {
    *out << row.action;
}

class VerifyFault : public ::testing::TestWithParam<VerifyRow> {};

// First Aid's pieces and verdict.
QString firstAid(const QString& device, bool repair, QStringList& pieces, milliseconds deadline,
                 const platform::CancelFlag& stop = {}, milliseconds delay = {}) {
    // The callback receives each piece with its running count; the check requires the counts to
    // run 1, 2, 3 in step with the pieces collected.
    return jobs::runFirstAid(device, repair, stop, delay, deadline, [&](const QString& text, int count) {
        pieces << text;
        EXPECT_EQ(count, pieces.size());
    });
}

}  // namespace

TEST_P(VerifyFault, ShowsWhatTheToolGaveAndEndsWithAVerdict) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    sim.addFault(fault("verifyvolume", GetParam().action));
    QStringList pieces;
    EXPECT_EQ(firstAid(node, false, pieces, deadlineFor(GetParam().action)), GetParam().verdict);
    if (!GetParam().pieces.isEmpty()) {
        EXPECT_EQ(pieces.join(""), GetParam().pieces.join(""));
    }
    if (QLatin1String(GetParam().action) == "delay") {
        // A slowed tool still ends with its normal verdict line.
        EXPECT_TRUE(pieces.join("").contains("appears to be OK"));
    }
}

// exit's stderr arrives as a piece of output; garbage prints a text line and exits 0, so the
// verdict is no problems, while empty output yields the unreadable verdict.
INSTANTIATE_TEST_SUITE_P(
    Actions, VerifyFault,
    ::testing::Values(VerifyRow{"exit", {"Error: a simulated refusal\n"}, "First Aid failed."},
                      VerifyRow{"effectThenExit", {}, "First Aid failed."},
                      VerifyRow{"hang", {}, "First Aid did not finish in time and was stopped."},
                      VerifyRow{"delay", {}, "First Aid found no problems."},
                      VerifyRow{"garbage", {"Could not find disk: x\n"}, "First Aid found no problems."},
                      VerifyRow{"empty", {}, "First Aid's output could not be read."},
                      VerifyRow{"signal", {}, "First Aid failed."}),
    [](const auto& param) { return std::string(param.param.action); });

namespace {

// A format road: the type and name the user gave, what diskutil got and what the volume is afterwards.
struct Road {
    const char* label;
    const char* device;
    const char* listed;
    // What the user typed as the name.
    const char* typed;
    // The file system the user chose.
    const char* type;
    const char* sent;        // the name the erase or the rename gets
    const char* fileSystem;  // what the volume is afterwards
};

void PrintTo(const Road& road, std::ostream* out) {
    *out << road.label;
}

class FormatRoad : public ::testing::TestWithParam<Road> {};

}  // namespace

TEST_P(FormatRoad, ErasesTheChosenVolumeAndNoOther) {
    const Road& road = GetParam();
    SimMac sim("intel-10.12-hfs");
    sim.attach(QLatin1String(road.device));
    const VolumeObj volume = listedVolume(QLatin1String(road.listed));
    const QString file = putFile(volume.volumeMountPoint);
    const QString bystander = putFile(QStringLiteral("/Users/Shared"));
    // An APFS volume keeps its type: the name goes through rename and the volume is reformatted.
    // Any other volume is erased with the chosen type under a name adjusted by eraseName.
    const bool apfs = volume.diskType == u"APFS";
    const QString sent = QString::fromUtf8(road.sent);
    // eraseName fits the name to the type: "my stick" for FAT32 becomes "MY STICK", and an empty
    // name for APFS becomes "NEW".
    const QString name =
        apfs ? QString::fromUtf8(road.typed) : jobs::eraseName(QString::fromUtf8(road.typed), road.type);
    // A mismatch stops the row before anything is formatted.
    ASSERT_EQ(name, sent);

    const CommandResult result = jobs::formatVolume(volume, name, QLatin1String(road.type), {});
    EXPECT_TRUE(result.done) << result.reason.toStdString();
    EXPECT_TRUE(result.erased);
    if (apfs) {
        EXPECT_EQ(verbCalls(sim, "diskutil", "rename"),
                  (QList<QStringList>{{"rename", volume.volumePath, sent}}));
        EXPECT_EQ(verbCalls(sim, "diskutil", "reformat"),
                  (QList<QStringList>{{"reformat", volume.volumePath}}));
        // ApfsWithExFatGiven passes ExFAT and still ends up APFS.
        EXPECT_TRUE(verbCalls(sim, "diskutil", "eraseVolume").isEmpty()) << "the type plays no part";
    } else {
        EXPECT_EQ(verbCalls(sim, "diskutil", "eraseVolume"),
                  (QList<QStringList>{
                      {"eraseVolume", QLatin1String(road.type), sent, "/dev/" + volume.volumePath}}));
    }
    // The volume is found again by the name it was sent, and its file system and contents are then
    // checked.
    const QVariantMap after = sim.info(identifierOf(sim, sent));
    EXPECT_EQ(after.value("FilesystemName"), QLatin1String(road.fileSystem));
    // The file must not be at the volume's new mount point either.
    EXPECT_FALSE(platform::FileSystem::exists(after.value("MountPoint").toString() + "/keep.txt"));
    EXPECT_FALSE(platform::FileSystem::exists(file));
    EXPECT_TRUE(platform::FileSystem::exists(bystander)) << "no other volume is touched";
}

INSTANTIATE_TEST_SUITE_P(
    Roads, FormatRoad,
    ::testing::Values(
        Road{"ExFatKeepsItsType", "usb-exfat", "USB", "Backup", "ExFAT", "Backup", "ExFAT"},
        Road{"ExFatToFat32", "usb-exfat", "USB", "my stick", "MS-DOS FAT32", "MY STICK", "MS-DOS FAT32"},
        Road{"Fat32ToJournaledHfs", "usb-fat32-mbr", "NO NAME", "Mac Files", "Journaled HFS+", "Mac Files",
             "Journaled HFS+"},
        Road{"Fat32ToApfsWithoutAName", "usb-fat32-mbr", "NO NAME", "", "APFS", "NEW", "APFS"},
        Road{"HfsToExFat", "usb-hfs", "USB HFS", "Shared", "ExFAT", "Shared", "ExFAT"},
        Road{"ApfsWithExFatGiven", "usb-apfs", "USB APFS", "Time Machine", "ExFAT", "Time Machine", "APFS"},
        Road{"ApfsWithAHostileName", "usb-apfs", "USB APFS", "$(x) \"q\"", "APFS", "$(x) \"q\"", "APFS"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(Format, ErasesOnlyTheVolumeTheUserChoseAndNeverTheRunningSystem) {
    SimMac sim("intel-10.12-hfs");
    const QString disk = sim.attach("usb-exfat");
    const QString node = disk + "s2";
    const VolumeObj chosen = listedVolume("USB");
    const QString file = putFile("/Volumes/USB");
    const auto refused = [&](const VolumeObj& volume, const QString& reason) {
        const CommandResult result = jobs::formatVolume(volume, "Wiped", volume.diskType, {});
        EXPECT_FALSE(result.done);
        EXPECT_FALSE(result.erased);
        EXPECT_EQ(result.reason, reason);
        // Calls accumulate, so across all three refusals no erasing verb may ever have been sent.
        EXPECT_TRUE(verbCalls(sim, "diskutil", "eraseVolume").isEmpty());
        EXPECT_TRUE(verbCalls(sim, "diskutil", "reformat").isEmpty());
    };
    // The running system's own volume is refused even though it is listed.
    refused(listedVolume("Macintosh HD"), "The volume belongs to the running system.");
    // While the user read the confirmation, the identifier came to name another volume, or the disk went.
    sim.simctl({"set", node, "DiskUUID", "11111111-2222-3333-4444-555555555555"});
    refused(chosen, "The volume is no longer the one you chose.");
    EXPECT_TRUE(platform::FileSystem::exists(file));
    // With the disk gone, the refusal reason is the same.
    sim.detach(disk);
    refused(chosen, "The volume is no longer the one you chose.");
}

namespace {

// A step of a format that hangs until the user stops it, and what the format then says and leaves.
struct HungStep {
    const char* label;
    const char* device;
    const char* listed;
    const char* verb;
    // The hung tool has already made its change when it stops answering.
    bool afterEffect;
    bool erased;
    const char* name;  // the volume's name afterwards
};

void PrintTo(const HungStep& step, std::ostream* out) {
    *out << step.label;
}

class FormatStop : public ::testing::TestWithParam<HungStep> {};

}  // namespace

TEST_P(FormatStop, EndsTheHungStepAndSaysWhetherTheVolumeWasErased) {
    const HungStep& step = GetParam();
    SimMac sim("intel-10.12-hfs");
    sim.attach(QLatin1String(step.device));
    const VolumeObj volume = listedVolume(QLatin1String(step.listed));
    const QString verb = QLatin1String(step.verb);
    const QString uuid = sim.info(volume.volumePath).value("VolumeUUID").toString();
    // The baseline leaves out calls made before the format, such as the info lookups the test
    // itself made.
    const int calls = callCount(sim, verb);
    sim.addFault(fault(step.verb, "hang", {{"AfterEffect", step.afterEffect}, {"IgnoreSigterm", true}}));
    const platform::CancelFlag stop;
    auto format =
        inBackground([volume, stop] { return jobs::formatVolume(volume, "Wiped", volume.diskType, stop); });
    // A step that hangs after its effect is stopped once the effect is there.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            // The step's verb must have been called by the format; for after-effect rows the erase
            // must also have changed the UUID.
            return callCount(sim, verb) > calls &&
                   (!step.afterEffect || sim.info(volume.volumePath).value("VolumeUUID") != uuid);
        },
        60000))
        << "the hung step";
    stop.request();
    const CommandResult result = within(format, "the format's end after Stop");
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.done);
    EXPECT_EQ(result.erased, step.erased);
    EXPECT_FALSE(result.nameNotPutBack);
    EXPECT_EQ(sim.info(volume.volumePath).value("VolumeName"), QLatin1String(step.name));
}

// Rename hangs before anything is erased, so the old name stays. EraseAfterItsEffect's erase
// already happened, so it reports erased with the new name.
INSTANTIATE_TEST_SUITE_P(
    Steps, FormatStop,
    ::testing::Values(HungStep{"FirstLook", "usb-exfat", "USB", "info", false, false, "USB"},
                      HungStep{"Erase", "usb-exfat", "USB", "eraseVolume", false, false, "USB"},
                      HungStep{"EraseAfterItsEffect", "usb-exfat", "USB", "eraseVolume", true, true, "Wiped"},
                      HungStep{"Rename", "usb-apfs", "USB APFS", "rename", false, false, "USB APFS"},
                      // The old name comes back although the user had stopped the format.
                      HungStep{"Reformat", "usb-apfs", "USB APFS", "reformat", false, false, "USB APFS"}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(FormatStop, AHungRenameBackIsStoppedAndTheResultSaysTheNameStayed) {
    SimMac sim("intel-10.12-hfs");
    sim.attach("usb-apfs");
    const VolumeObj volume = listedVolume("USB APFS");
    sim.addFault(fault("reformat", "exit"));
    // ArgsContain limits the hang to the rename back to "USB APFS", so the first rename to "Wiped"
    // goes through.
    sim.addFault(fault("rename", "hang", {{"ArgsContain", "USB APFS"}, {"IgnoreSigterm", true}}));
    const platform::CancelFlag stop;
    auto format = inBackground([volume, stop] {
        return jobs::formatVolume(volume, "Wiped", "APFS", stop, std::chrono::minutes(1),
                                  std::chrono::minutes(1));
    });
    // A second rename call means the rename back has started and is hanging.
    ASSERT_TRUE(testsupport::waitUntil([&] { return callCount(sim, "rename") == 2; }, 60000))
        << "the rename back";
    stop.request();
    const CommandResult result = within(format, "the format's end after Stop");
    // The reformat's own failure comes before the stop, so the result reports that failure and not
    // a stop.
    EXPECT_FALSE(result.stopped) << "the reformat had failed on its own";
    EXPECT_TRUE(result.reason.contains("Error: a simulated refusal")) << result.reason.toStdString();
    EXPECT_EQ(result.nameNotPutBack, std::optional<QString>("USB APFS"));
    // The hung rename back never finished, so the volume keeps the name "Wiped".
    EXPECT_EQ(sim.info(volume.volumePath).value("VolumeName"), "Wiped");
}

TEST(FormatStop, ARenameBackAfterAStopEndsAtItsDeadlineAndTheResultSaysTheNameStayed) {
    SimMac sim("intel-10.12-hfs");
    sim.attach("usb-apfs");
    const VolumeObj volume = listedVolume("USB APFS");
    sim.addFault(fault("reformat", "hang"));
    sim.addFault(fault("rename", "hang", {{"ArgsContain", "USB APFS"}, {"IgnoreSigterm", true}}));
    const platform::CancelFlag stop;
    auto format = inBackground([volume, stop] {
        // The last argument, 3 s, is the deadline the hung rename back runs into after the stop.
        return jobs::formatVolume(volume, "Wiped", "APFS", stop, std::chrono::minutes(1), seconds(3));
    });
    // The reformat hangs, and the stop ends it before the rename back starts.
    ASSERT_TRUE(testsupport::waitUntil([&] { return callCount(sim, "reformat") == 1; }, 60000));
    stop.request();
    const CommandResult result = within(format, "the format's end after the rename back's deadline");
    EXPECT_TRUE(result.stopped);
    EXPECT_FALSE(result.erased);
    EXPECT_EQ(result.nameNotPutBack, std::optional<QString>("USB APFS"));
    // The rename to "Wiped" and the rename back.
    EXPECT_EQ(callCount(sim, "rename"), 2);
}

namespace {

struct AidRow {
    const char* label;
    bool damaged;
    bool repair;
    const char* seen;  // a piece of output
    const char* verdict;
};

void PrintTo(const AidRow& row, std::ostream* out) {
    *out << row.label;
}

class FirstAid : public ::testing::TestWithParam<AidRow> {};

}  // namespace

TEST_P(FirstAid, ChecksOrRepairsTheVolumeByItsIdentifierAndHandsOverEveryPiece) {
    const AidRow& row = GetParam();
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-hfs") + "s2";
    // simctl sets Damaged directly, so each row starts from a known health.
    sim.simctl({"set", node, "Damaged", row.damaged ? "true" : "false"});
    QStringList pieces;
    EXPECT_EQ(firstAid(node, row.repair, pieces, std::chrono::minutes(1)), row.verdict);
    const QString verb = row.repair ? "repairvolume" : "verifyvolume";
    EXPECT_EQ(verbCalls(sim, "diskutil", verb), (QList<QStringList>{{verb, node}}));
    const QString all = pieces.join("");
    // The output must begin with the tool's start line, naming the action, the identifier and the
    // volume.
    EXPECT_TRUE(all.startsWith(QStringLiteral("Started file system %1 on %2 (USB HFS)")
                                   .arg(row.repair ? "repair" : "verification", node)))
        << all.toStdString();
    EXPECT_TRUE(all.contains(QString::fromUtf8(row.seen))) << all.toStdString();
    // Repair clears the damage, while verify leaves it as it was.
    EXPECT_EQ(damaged(sim, node), row.damaged && !row.repair) << "verify only looks";
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, FirstAid,
    ::testing::Values(AidRow{"VerifyHealthy", false, false, "The volume USB HFS appears to be OK",
                             "First Aid found no problems."},
                      // The tool's standard error is shown too.
                      AidRow{"VerifyDamaged", true, false,
                             "Error: -69845: File system verify or repair failed", "First Aid failed."},
                      AidRow{"RepairDamaged", true, true, "The volume USB HFS was repaired successfully",
                             "First Aid finished: the volume is OK."},
                      AidRow{"RepairHealthy", false, true, "The volume USB HFS was repaired successfully",
                             "First Aid finished: the volume is OK."}),
    [](const auto& param) { return std::string(param.param.label); });

TEST(FirstAidRun, OnePieceOfOutputIsOnePieceAndBytesThatAreNotUtf8AreAnEmptyOne) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    // Each fault applies once, so the first run meets these lines and the second run the binary
    // garbage. The 150 ms between writes keeps each write its own piece, so "two\nthree\nfour\n"
    // stays one piece and is not split into lines. The last line checks non-ASCII text.
    sim.addFault(fault("verifyvolume", "output",
                       {{"LineDelayMs", 150},
                        {"Lines", QStringList{"Checking one\n", "two\nthree\nfour\n", "Überprüfung\n"}}}));
    sim.addFault(fault("verifyvolume", "garbage", {{"Kind", "binary"}}));
    QStringList pieces;
    EXPECT_EQ(firstAid(node, false, pieces, std::chrono::minutes(1)), "First Aid found no problems.");
    EXPECT_EQ(pieces, (QStringList{"Checking one\n", "two\nthree\nfour\n", "Überprüfung\n"}));
    QStringList garbage;
    EXPECT_EQ(firstAid(node, false, garbage, std::chrono::minutes(1)),
              "First Aid's output could not be read.");
    // Bytes that are not UTF-8 still count as a piece, delivered with empty text.
    EXPECT_FALSE(garbage.isEmpty());
    EXPECT_TRUE(garbage.join("").isEmpty()) << "counted, with no text";
}

TEST(FirstAidRun, AStopEndsTheWaitBeforeTheStartTheHungToolAndALongRun) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    // Each run counts its pieces where the test can read them while it runs.
    const auto run = [node](const platform::CancelFlag& stop, milliseconds delay) {
        // The count is shared between the background callback and the test, which reads it while
        // the run goes on; shared ownership keeps it alive for both.
        auto pieces = std::make_shared<std::atomic<int>>(0);
        auto verdict = inBackground([node, stop, delay, pieces] {
            return jobs::runFirstAid(node, false, stop, delay, std::chrono::minutes(1),
                                     [pieces](const QString&, int count) { *pieces = count; });
        });
        return std::make_pair(std::move(verdict), pieces);
    };
    const platform::CancelFlag waiting;
    // A one-hour delay before the start, so the stop lands during the wait.
    auto waited = run(waiting, std::chrono::hours(1));
    waiting.request();
    EXPECT_EQ(within(waited.first, "the end of the wait"), "First Aid was stopped.");
    EXPECT_EQ(callCount(sim, "verifyvolume"), 0) << "a stopped run never starts the tool";

    sim.addFault(fault("verifyvolume", "hang"));
    const platform::CancelFlag hung;
    auto stopped = run(hung, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return callCount(sim, "verifyvolume") == 1; }, 60000));
    hung.request();
    EXPECT_EQ(within(stopped.first, "the hung tool's end"), "First Aid was stopped.");

    QStringList lines;
    // At 12 ms a line, 2000 lines take about 24 s, so the run is still producing output when the
    // test stops it.
    for (int line = 1; line <= 2000; ++line) {  // pieces enough however many lines a read takes at once
        lines << QStringLiteral("Checking part %1\n").arg(line);
    }
    sim.addFault(fault("verifyvolume", "output", {{"LineDelayMs", 12}, {"Lines", lines}}));
    const platform::CancelFlag longRun;
    auto ran = run(longRun, {});
    const bool past = testsupport::waitUntil([&] { return *ran.second > 101; }, 60000);
    longRun.request();
    EXPECT_TRUE(past) << "pieces past the 101st";
    EXPECT_EQ(within(ran.first, "the long run's end"), "First Aid was stopped.")
        << "stoppable past its 101st piece";
}

TEST(FirstAidRun, ADiskUnpluggedDuringTheRunEndsItWithTheToolsError) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-exfat") + "s2";
    sim.addFault(fault("verifyvolume", "detachDisk", {{"AfterLines", 3}}));
    QStringList pieces;
    EXPECT_EQ(firstAid(node, false, pieces, std::chrono::minutes(1)), "First Aid failed.");
    // The tool's own error about the vanished disk reaches the pieces.
    EXPECT_TRUE(pieces.join("").contains("Error: -69808: The disk disappeared"));
}

TEST(VolumeCommand, NamesAndReasonsReachDiskutilAndTheUserUnchanged) {
    SimMac sim("intel-10.12-hfs");
    const QString node = sim.attach("usb-hfs") + "s2";
    // A name full of shell and markup characters; had any shell run it, the touch would create
    // "pwned".
    const QString hostile = QStringLiteral("$(touch pwned) `id` \"a\" 'b' \\ ; | & > <b>x</b>");
    EXPECT_TRUE(jobs::renameVolume(node, hostile).done);
    // Passed to diskutil as one argument, unchanged.
    EXPECT_EQ(verbCalls(sim, "diskutil", "rename"), (QList<QStringList>{{"rename", node, hostile}}));
    EXPECT_EQ(sim.info(node).value("VolumeName"), hostile);
    EXPECT_FALSE(QFile::exists("pwned"));

    const QString exfat = sim.attach("usb-exfat") + "s2";
    const CommandResult refused = jobs::renameVolume(exfat, "much-too-long-for-exfat");
    EXPECT_FALSE(refused.done);
    // diskutil's refusal reaches the user as the reason, word for word.
    EXPECT_EQ(refused.reason, "Failed to rename volume: the name is not valid for this file system");

    // A busy volume makes the simulator's unmount refuse, and its message must come back
    // unaltered.
    sim.simctl({"set", exfat, "Busy", "true"});
    const CommandResult busy = jobs::unmountVolume(exfat);
    EXPECT_FALSE(busy.done);
    EXPECT_EQ(busy.reason, "Volume USB on " + exfat + " failed to unmount: dissented by PID 4242 (simbusy)");
}

TEST(VolumeCommand, EjectsTheDiskOfAPartitionThatHasNoDiskUuid) {
    SimMac sim("intel-10.12-hfs");
    const QString disk = sim.attach("usb-fat32-mbr");
    // A FAT32 disk with an MBR partition scheme leaves the partition's record without a DiskUUID.
    ASSERT_TRUE(listedVolume("NO NAME").diskUUID.isEmpty());
    EXPECT_TRUE(jobs::ejectVolume(disk + "s1").done);
    const QVariantList detached = sim.state().value("Detached").toList();
    ASSERT_EQ(detached.size(), 1);
    // The whole disk is detached, recorded under its own identifier, not the partition's.
    EXPECT_EQ(detached.first().toMap().value("Disk").toMap().value("DeviceIdentifier"), disk);
}

TEST(VolumeLookups, AnUnlistedVolumeIsFoundOnceByItsDevice) {
    SimMac sim("intel-10.12-hfs");
    const QString usb = sim.attach("usb-exfat");
    const auto all = jobs::disksAndVolumes();
    ASSERT_TRUE(all.has_value());
    EXPECT_TRUE(all->contains("AllDisksAndPartitions"));
    // An empty identifier gives no info.
    EXPECT_FALSE(jobs::diskInfo({}).has_value());

    std::vector<VolumeObj> listed{listedVolume("Macintosh HD")};
    // The USB volume is not in the list, so a record is built for it from the device.
    const auto added = jobs::unlistedVolume(listed, usb + "s2");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->volumeName, "USB");
    EXPECT_EQ(added->volumePath, "/dev/" + usb + "s2");
    EXPECT_EQ(added->volRootDir, added->volumePath);
    EXPECT_EQ(added->diskType, "ExFAT");
    EXPECT_EQ(added->volumeTotalSize,
              jobs::byteToSizeWithByte(static_cast<quint64>(added->volumeTotalSizeNum)));
    listed.push_back(*added);
    EXPECT_FALSE(jobs::unlistedVolume(listed, usb + "s2")) << "the same device again";
    // The EFI partition is never offered, even though it is not listed.
    EXPECT_FALSE(jobs::unlistedVolume(listed, usb + "s1")) << "its EFI partition";
    EXPECT_FALSE(jobs::unlistedVolume(listed, "disk99"));
    EXPECT_FALSE(jobs::unlistedVolume(listed, "USB")) << "a listed name";
}
