/*
 * Drives the disk copy screen end to end through a Harness: picking source and destination,
 * choosing sets, confirming, watching the progress window, reading the result window, and then
 * checking the files on the simulated volumes. copyRoad is the shared path for one run. It
 * registers answers on h.answers for the confirmation, for an optional mid-run action and for an
 * end-of-run check, then hands over to runToResult. Three parameterised suites use it. CopyRoad
 * copies twice into dated folders, CopyFailure holds a run at its fifth item with Gate and acts on
 * it, and CopyChecks applies sequences of choices and compares errors, panel names and
 * confirmation counts.
 */
#include "tests/app/copy/CopyHarness.h"

#include "app/copy/CopyMakeSureWC.h"
#include "app/copy/CopyProgreWindowController.h"
#include "app/copy/CopySorFWindowController.h"
#include "app/copy/DiskCopyViewController.h"
#include "app/sources/DestinationFolder.h"
#include "app/sources/ListFileViewController.h"
#include "app/sources/ScreenMessages.h"
#include "app/sources/SelectValueView.h"
#include "platform/Dispatch.h"
#include "services/files/DoCopyFiles.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/TCImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/QNPopoverController.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QRegularExpression>
#include <QTextDocumentFragment>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <gtest/gtest.h>

#include <unistd.h>

using copytest::click;
using copytest::Files;
using copytest::Harness;
using copytest::isRunning;
using copytest::kFolderName;
using screentest::kPhotos;
using screentest::Outcome;

namespace {

// The dated folder that a copy onto the volume named Backup is expected to land in. Rows that want
// the name already taken also write here beforehand.
const QString kBackupFolder = QStringLiteral("/Volumes/Backup/") + kFolderName;
const QString kRoot = QStringLiteral("Macintosh HD");

// "Copy Now", then "Copy Now" in the confirmation, `during` once the progress shows an item (and `held`
// holds), and the result window's button.
Outcome copyRoad(
    Harness& h, const QString& shot, const std::function<void(Harness&)>& during = {},
    const std::function<bool()>& held = [] { return true; }) {
    // Accepts the confirmation by clicking its done button whenever that window is running.
    h.answers.when([&h] { return h.screen->makeSureWC() && isRunning(h.screen->makeSureWC()->window()); },
                   [&h] { click(h.screen->makeSureWC()->doneButton()); });
    if (during) {
        // Fires `during` only once the progress path label holds something other than a single
        // space, that is once an item is named, and only while `held` returns true. CopyFailure
        // passes the gate's held(), so the action lands while the worker is blocked.
        h.answers.when(
            [&h, held] {
                CopyProgreWindowController* progress = h.screen->copyProgressWC();
                return progress && isRunning(progress->window()) && progress->pathLabel()->text() != " " &&
                       held();
            },
            [&h, during] { during(h); });
    }
    // Once the run has ended on screen no report holds the worker: its thread stops while the result window
    // shows. Looked at for ten seconds at most.
    auto waited = std::make_shared<std::optional<bool>>();
    // Both values are held by shared pointer, so the copies of the lambdas kept by h.answers share
    // one state. The timer starts on the first poll where the run looks ended.
    auto since = std::make_shared<QElapsedTimer>();
    h.answers.when(
        [&h, since] {
            CopyProgreWindowController* progress = h.screen->copyProgressWC();
            CopySorFWindowController* result = progress ? progress->resultWC() : nullptr;
            // The run is not yet ended while progress is missing or unfinished, or while a result
            // window exists but isn't running. When there is no result window, as after a
            // title-bar close, it is also not ended while any modal widget is still up.
            if (!progress || !progress->isFinished() ||
                (result ? !isRunning(result->window()) : QApplication::activeModalWidget() != nullptr)) {
                return false;
            }
            if (!since->isValid()) {
                since->start();
            }
            // Example: if the worker is still running when the result window appears, this holds
            // off until the worker stops or 10000 ms have passed since the first ended-looking
            // poll. The action then records true and the expectation below fails.
            return !h.screen->doCopy()->isRunning() || since->hasExpired(10000);
        },
        [&h, waited] { *waited = h.screen->doCopy()->isRunning(); });
    // Gives runToResult a finished-progress condition, a getter for the result window, that
    // window's error label member and the screenshot name. The returned Outcome's shown and failed
    // fields are what the tests compare.
    const Outcome outcome = h.runToResult<CopySorFWindowController>(
        [&h] { return h.screen->copyProgressWC() && h.screen->copyProgressWC()->isFinished(); },
        [&h] { return h.screen->copyProgressWC()->resultWC(); }, &CopySorFWindowController::errorLable, shot);
    // If the end check never fired, `waited` stays empty, and an empty optional never equals
    // false, so this fails as well.
    EXPECT_EQ(*waited, false) << "the copy's thread still waited while its result window showed";
    return outcome;
}

// Holds the copy's thread before its `at`-th item or file until the test opens it; it opens by itself after
// a minute, and says so.
class Gate {
public:
    explicit Gate(int at) : at_(at) {}

    // Called from the copy's thread once per item. Only the call whose running count equals at_
    // blocks, and held_ is set first so the test can see it. Every later call passes straight
    // through because the count has moved past at_.
    void pass() {
        std::unique_lock lock(mutex_);
        if (++count_ != at_) {
            return;
        }
        held_ = true;
        // wait_for with a predicate returns false only if the minute runs out with open_ still
        // false, and that is recorded as the timeout. A spurious wake just re-checks open_.
        timedOut_ = !opened_.wait_for(lock, std::chrono::minutes(1), [this] { return open_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        // open_ is set under the mutex before notifying. A pass() that reaches at_ after open()
        // therefore finds the predicate already true and does not wait.
        open_ = true;
        opened_.notify_all();
    }
    bool held() {
        const std::lock_guard lock(mutex_);
        return held_;
    }
    bool timedOut() {
        const std::lock_guard lock(mutex_);
        return timedOut_;
    }

private:
    std::mutex mutex_;
    std::condition_variable opened_;
    // The count starts at one, so Gate(5) holds the fifth pass().
    const int at_;
    int count_ = 0;
    bool held_ = false;
    bool open_ = false;
    bool timedOut_ = false;
};

}  // namespace

namespace {

// What stands under the dated name on the destination before the copy.
enum class InTheWay { Nothing, File, Folder };

// Photos on "Photos" copied to a destination: its whole content or a set chosen in the file list.
struct Road {
    const char* name;
    const char* devicePreset;  // none: the root volume
    // The destination volume's name as picked in the second panel, and what that panel's name line
    // must read.
    QString volume;
    // The path the copy must land in, compared with the result window's shown text and then read
    // back byte for byte.
    QString folder;
    std::function<void(ListFileViewController&)> choose;  // none: the whole source
    std::optional<Files> copied;                          // none: everything on "Photos"
    InTheWay inTheWay = InTheWay::Nothing;
    // Harness preset for the simulated Mac; only the 10.14 root row changes it.
    const char* macPreset = "apple-silicon-13";
    bool thenAllFiles = false;  // after the set, "Copy All Files" in the combo
};

void PrintTo(const Road& row, std::ostream* out) {
    *out << row.name;
}

class CopyRoad : public ::testing::TestWithParam<Road> {};

// Only Photos/Trip stays checked: Documents and notes.txt unchecked, Photos partly checked.
void chooseTrip(ListFileViewController& list) {
    copytest::uncheck(list, {QStringLiteral("Documents"), QStringLiteral("notes.txt")});
    // The top-level children are taken by index. The assertion checks that index 2 is Photos
    // before expanding it, so its children are listed.
    FileNode* photos = list.child(2, nullptr);
    ASSERT_EQ(photos->name(), "Photos");
    list.outlineViewItemDidExpand(photos);
    for (const auto& child : photos->children()) {
        if (child->name() != QLatin1String("Trip")) {
            // Sets the checkbox column on every child except Trip, which leaves Photos partly
            // checked.
            list.setObjectValue(sources::FileColumn::CheckBox, child.get());
        }
    }
}

QString desktop() {
    // The same SUDO_USER value the test sets, so the user name that startingUserName reports here
    // matches the one the screen sees during the test.
    const testsupport::ScopedEnv sudoUser("SUDO_USER", QStringLiteral("alice"));
    return QStringLiteral("/Users/%1/Desktop/").arg(sources::startingUserName());
}

// The folder a second copy at the same time goes into: the next free variant of the dated name.
QString nextFolder(const QString& folder) {
    // Example: ".../X" becomes ".../X 1", and ".../X 1" becomes ".../X 2", by chopping the
    // trailing 1 and appending 2.
    return folder.endsWith(QLatin1String(" 1")) ? folder.chopped(1) + QLatin1Char('2') : folder + " 1";
}

// What a folder already at the dated name holds; after the copy it must still hold exactly this.
const Files kEarlier{{QStringLiteral("old.txt"), QByteArray("an earlier copy")}};

}  // namespace

TEST_P(CopyRoad, CopiesThroughThePickerIntoANewDatedFolderByteForByte) {
    const Road& row = GetParam();
    // Set for the whole test with the same value desktop() uses, so the Desktop path in the
    // expected folder agrees.
    const testsupport::ScopedEnv sudoUser("SUDO_USER", QStringLiteral("alice"));
    Harness h(QLatin1String(row.macPreset));
    h.attach(QStringLiteral("Photos"), kPhotos);
    // Root-volume rows attach no destination disk; they pick the volume already present in the
    // preset.
    if (row.devicePreset) {
        h.attach(row.volume, {}, QLatin1String(row.devicePreset));
    }
    // File puts a plain file at the dated name. Folder puts a folder there holding old.txt. Either
    // way, the rows expect the " 1" variant.
    if (row.inTheWay == InTheWay::File) {
        h.writeFile(kBackupFolder, "in the way");
    } else if (row.inTheWay == InTheWay::Folder) {
        h.writeFile(kBackupFolder + "/old.txt", kEarlier.first());
    }
    ASSERT_TRUE(h.pick(1, QStringLiteral("Photos"), QStringLiteral("picker-") + row.name));
    ASSERT_TRUE(h.pick(2, row.volume));
    // The disk picker's popover must show a 2-point border and animate.
    EXPECT_EQ(h.screen->diskPicker().popoverController()->borderWidth(), 2.0);
    EXPECT_TRUE(h.screen->diskPicker().popoverController()->animates());
    EXPECT_EQ(h.panelName(1) + h.panelName(2), "Photos" + row.volume);
    if (row.choose) {
        h.chooseSet(row.choose);
    }
    if (row.thenAllFiles) {
        h.chooseAllFiles();
        EXPECT_EQ(h.panelName(1), "Photos") << "the volume, not the set";
    }
    EXPECT_TRUE(h.startUsable());
    copytest::screenshot(h.window.get(), QStringLiteral("screen-") + row.name);
    // Screenshots the confirmation when it opens. copyRoad adds its own answer, which clicks the
    // done button.
    h.answers.when(
        [&h] { return h.screen->makeSureWC() && isRunning(h.screen->makeSureWC()->window()); },
        [&h] { copytest::screenshot(h.screen->makeSureWC()->window(), QStringLiteral("confirmation")); });

    EXPECT_EQ(copyRoad(h, QStringLiteral("result-") + row.name).shown, row.folder);
    // onDesktop must be true only for the row whose folder lies under /Users/, the read-only root
    // volume of the 13 preset.
    EXPECT_EQ(h.screen->copyFolder().onDesktop, row.folder.startsWith(QLatin1String("/Users/")));
    EXPECT_EQ(h.screen->copyProgressWC()->resultWC()->openLabel()->text().contains("on your Desktop"),
              h.screen->copyFolder().onDesktop);
    const Files copied = h.filesUnder(row.folder);
    // With no `copied` set, the expectation is everything on the source volume as it stands now.
    // On failure, the keys that were actually written are printed.
    EXPECT_TRUE(copied == row.copied.value_or(h.filesUnder(QStringLiteral("/Volumes/Photos"))))
        << copied.keys().join(' ').toStdString();
    if (row.inTheWay == InTheWay::Folder) {
        EXPECT_TRUE(h.filesUnder(kBackupFolder) == kEarlier) << "the folder already there is left alone";
    }

    // Again at the same time, with a folder added to the source since: a whole source is listed afresh (a
    // chosen set stays as chosen), into a folder of its own.
    h.writeFile(QStringLiteral("/Volumes/Photos/Added/new.txt"), "added since");
    // The second run must not reuse the first folder: "X" goes to "X 1", and the NameTaken rows go
    // from "X 1" to "X 2".
    EXPECT_EQ(copyRoad(h, QStringLiteral("result-again-") + row.name).shown, nextFolder(row.folder));
    // value_or reads the source again, so whole-source rows now also expect Added/new.txt, while
    // the ChosenSet row still expects only sea.png.
    EXPECT_TRUE(h.filesUnder(nextFolder(row.folder)) ==
                row.copied.value_or(h.filesUnder(QStringLiteral("/Volumes/Photos"))));
    EXPECT_TRUE(h.filesUnder(row.folder) == copied) << "the first copy is left as it was";
    // No error message came up in either run.
    EXPECT_TRUE(h.errors.isEmpty());
}

// The lambda turns each row's name into the test's suffix; the same name tags the screenshots.
INSTANTIATE_TEST_SUITE_P(
    CopyDisk, CopyRoad,
    ::testing::Values(
        Road{"WholeVolume", "usb-hfs", "Backup", kBackupFolder, {}, {}},
        Road{"ChosenSet", "usb-hfs", "Backup", kBackupFolder, chooseTrip,
             Files{{QStringLiteral("Photos/Trip/sea.png"), QByteArray(500, 's')}}},
        Road{"AllFilesAfterAChosenSet",
             "usb-hfs",
             "Backup",
             kBackupFolder,
             chooseTrip,
             {},
             InTheWay::Nothing,
             "apple-silicon-13",
             true},
        Road{
            "RootVolumeOf10_14", nullptr, kRoot, "/" + kFolderName, {}, {}, InTheWay::Nothing, "intel-10.14"},
        Road{"RootVolumeOf13IsReadOnly", nullptr, kRoot, desktop() + kFolderName, {}, {}},
        Road{"FatVolume", "usb-fat32-mbr", "FAT", "/Volumes/FAT/Tavrun(2024-05-01 09-30-00)", {}, {}},
        Road{"NameTakenByAFile", "usb-hfs", "Backup", kBackupFolder + " 1", {}, {}, InTheWay::File},
        Road{"NameTakenByAFolder", "usb-hfs", "Backup", kBackupFolder + " 1", {}, {}, InTheWay::Folder}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

struct Failure {
    const char* name;
    std::function<void(Harness&)> during;  // once the progress shows an item
    QString shown;                         // the failure view's message; empty: no result window
    bool unplugs = false;                  // a disk goes during the copy: the next copy is refused
    // "^$" matches only an empty string, which is what is read when there is no result window or
    // its tip is empty.
    const char* reason = "^$";             // below the message, the items that failed: a pattern
};

void PrintTo(const Failure& row, std::ostream* out) {
    *out << row.name;
}

class CopyFailure : public ::testing::TestWithParam<Failure> {};

}  // namespace

// The copy waits before its fifth item while the row acts, then goes on.
TEST_P(CopyFailure, EndsWithoutASuccessWindowAndTheNextCopyRunsOnItsOwn) {
    // The copy's fifth gate call blocks until the row's action has run.
    Gate gate(5);
    Harness h;
    Files many = kPhotos;  // enough top-level items for the run to be stopped halfway
    // Adds sixty top-level files named "item 00" to "item 59", zero-padded to two digits.
    for (int i = 0; i < 60; ++i) {
        many.insert(QStringLiteral("item %1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    }
    h.attach(QStringLiteral("Photos"), many);
    h.attach(QStringLiteral("Backup"), {}, QStringLiteral("usb-hfs"));
    h.pickBoth(QStringLiteral("Photos"), QStringLiteral("Backup"));
    // The screen calls the gate before each item; the path argument is ignored.
    h.screen->setCopyGate([&gate](const QString&) { gate.pass(); });
    // The row acts first, and only then is the copy let go.
    const auto during = [&gate](Harness& harness) {
        GetParam().during(harness);
        gate.open();
    };
    const Outcome outcome =
        copyRoad(h, QStringLiteral("result-") + GetParam().name, during, [&gate] { return gate.held(); });
    EXPECT_TRUE(gate.held()) << "the copy never reached its fifth item";
    EXPECT_FALSE(gate.timedOut()) << "the row never acted while the copy waited";
    EXPECT_FALSE(h.screen->doCopy()->isRunning());
    EXPECT_EQ(outcome.shown, GetParam().shown);
    EXPECT_EQ(outcome.failed, !GetParam().shown.isEmpty()) << "never the success view";
    // The reason label is read only when the failure view showed. Otherwise `named` stays empty
    // and must match "^$".
    const QLabel* reason = outcome.failed ? h.screen->copyProgressWC()->resultWC()->reasonLabel() : nullptr;
    // The label wraps the reason over its lines; its tip holds it whole.
    const QString named = reason ? QTextDocumentFragment::fromHtml(reason->toolTip())
                                       .toPlainText()
                                       .replace(QChar::LineSeparator, QLatin1Char('\n'))
                                 : QString();
    EXPECT_TRUE(QRegularExpression(GetParam().reason).match(named).hasMatch()) << named.toStdString();
    // The run stops near its fifth item out of more than sixty, so fewer than ten files reach the
    // destination.
    EXPECT_LT(h.filesUnder(kBackupFolder).size(), 10);
    EXPECT_TRUE(h.startUsable()) << "the screen keeps its choices";
    // Without an unplugged disk, a second copy must run through to success.
    if (!GetParam().unplugs) {
        EXPECT_FALSE(copyRoad(h, QStringLiteral("result-after-") + GetParam().name).failed);
        return;
    }
    // With a disk gone, Copy Now is confirmed but refused with the unplugged message. The result
    // window still shows the first run's message, which proves no new run started.
    h.confirmWith = true;
    h.copyNow();
    EXPECT_EQ(h.errors, QStringList{sources::kUnpluggedMessage});
    EXPECT_FALSE(h.startUsable());
    EXPECT_EQ(h.screen->copyProgressWC()->resultWC()->errorLable()->text(), GetParam().shown)
        << "no new run started";
}

INSTANTIATE_TEST_SUITE_P(
    CopyDisk, CopyFailure,
    ::testing::Values(
        Failure{"Cancel", [](Harness& h) { click(h.screen->copyProgressWC()->cancelButton()); },
                QStringLiteral("You have stopped the copying process.")},
        Failure{"TitleBarClose",
                [](Harness& h) { click(h.screen->copyProgressWC()->aWindow()->standardWindowButton(0)); },
                {}},
        Failure{"DestinationRefusesWrites",
                [](Harness& h) {  // the copy's folder turns into a file, which takes nothing
                    ASSERT_TRUE(QDir(h.sim.host(kBackupFolder)).removeRecursively());
                    h.writeFile(kBackupFolder, "not a folder");
                },
                DiskCopyViewController::kCopyFailedMessage, false,
                "(^|\\n)/Volumes/Backup/Tavrun\\(.+\\): No such file or directory$"},
        Failure{"SourceUnpluggedMidCopy",
                [](Harness& h) { h.sim.detach(h.disks.value(QStringLiteral("Photos"))); },
                DiskCopyViewController::kCopyFailedMessage, true,
                "^(/Volumes/Photos/item \\d+\\.txt: No such file or directory\\n){3}and \\d+ more$"},
        Failure{"DestinationUnpluggedMidCopy",
                [](Harness& h) { h.sim.detach(h.disks.value(QStringLiteral("Backup"))); },
                DiskCopyViewController::kCopyFailedMessage, true,
                "(^|\\n)/Volumes/Backup/Tavrun\\(.+\\): No such device$"}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

// A sequence of choices on the screen, and where it leaves the screen.
struct Check {
    const char* name;
    std::function<void(Harness&)> steps;
    QStringList errors;
    bool startUsable;
    QString source;  // the panels' name lines
    QString destination;
    int confirmations;  // opened (and cancelled)
};

void PrintTo(const Check& row, std::ostream* out) {
    *out << row.name;
}

class CopyChecks : public ::testing::TestWithParam<Check> {};

// Messages compared against h.errors, and the source panel's name line when no source is chosen.
const QString kSame = sources::kSameVolumeMessage;
const QString kSpace = sources::kInsufficientSpaceMessage;
const QString kNoSource = QStringLiteral("Click to select a source...");

// The destination button's image name: "add" while the destination is marked too small, and
// "ic_disk_usb" when the drive shows.
QString destinationImage(const Harness& h) {
    return h.screen->selectToVC()->selectDiskBut()->imageName();
}

// "Big" says it uses 100 MB, too much for the 20 MB volume "Tiny": the space dialog comes once.
void chooseTooBig(Harness& h, Files files = kPhotos) {
    // Sets UsedBytes on Big's device identifier, so the space check sees 100000000 bytes whatever
    // the files hold.
    h.attach(QStringLiteral("Big"), files);
    h.sim.simctl({QStringLiteral("set"),
                  h.sim.info(QStringLiteral("/Volumes/Big")).value("DeviceIdentifier").toString(),
                  QStringLiteral("UsedBytes"), QStringLiteral("100000000")});
    h.attach(QStringLiteral("Tiny"), {}, QStringLiteral("usb-tiny"));
    h.pickBoth(QStringLiteral("Big"), QStringLiteral("Tiny"));
    // Too little space leaves Copy Now off and shows the error view.
    EXPECT_TRUE(!h.startUsable() && h.screen->errorView()->isVisible());
    EXPECT_EQ(destinationImage(h), "add");
    copytest::screenshot(h.window.get(), QStringLiteral("screen-too-little-space"));
}

// Unchecks all four top-level items, then the one name again; the rows expect "1 files/folders"
// afterwards, with only `name` left.
void keepOnly(ListFileViewController& list, const QString& name) {
    copytest::uncheck(list, {QStringLiteral("Photos"), QStringLiteral("Documents"),
                             QStringLiteral("notes.txt"), QStringLiteral("big.bin")});
    copytest::uncheck(list, {name});
}

}  // namespace

TEST_P(CopyChecks, RefusesAndChecksTheSpaceOnTheStateAfterEachChoice) {
    Harness h;
    h.attach(QStringLiteral("USB"), kPhotos);
    // Every confirmation that opens is cancelled and counted in h.confirmations.
    h.confirmWith = false;
    GetParam().steps(h);
    // The screen must come to rest before its state is compared.
    EXPECT_TRUE(h.settle());
    EXPECT_EQ(h.errors, GetParam().errors);
    EXPECT_EQ(h.startUsable(), GetParam().startUsable);
    EXPECT_EQ(h.panelName(1), GetParam().source);
    EXPECT_EQ(h.panelName(2), GetParam().destination);
    EXPECT_EQ(h.confirmations, GetParam().confirmations);
    copytest::screenshot(h.window.get(), QStringLiteral("screen-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    CopyDisk, CopyChecks,
    ::testing::Values(
        Check{"SameVolumeOnTheSourceSide",
              [](Harness& h) { h.pickBoth("USB", "USB"); },
              {kSame},
              false,
              "USB",
              "Click to select a destination...",
              0},
        Check{"SameVolumeOnTheDestinationSide",
              [](Harness& h) {
                  // The destination is picked first, so the same-volume refusal lands on the
                  // source side and leaves the source empty.
                  ASSERT_TRUE(h.pick(2, QStringLiteral("USB")));
                  ASSERT_TRUE(h.pick(1, QStringLiteral("USB")));
              },
              {kSame},
              false,
              kNoSource,
              "USB",
              0},
        Check{"TooLittleSpaceThenASmallerSet",
              [](Harness& h) {
                  chooseTooBig(h);
                  h.chooseSet(
                      [](ListFileViewController& list) { keepOnly(list, QStringLiteral("notes.txt")); });
                  EXPECT_FALSE(h.screen->errorView()->isVisible());
                  EXPECT_EQ(destinationImage(h), "ic_disk_usb") << "the drive shows again";
              },
              {kSpace},
              true,
              "1 files/folders",
              "Tiny",
              0},
        Check{"ASetStillTooBigSwitchesCopyNowOffWithoutADialog",
              [](Harness& h) {
                  // 21,000,000 bytes is more than the 20 MB of Tiny, so the single-file set is
                  // still too big. The space dialog still came only once.
                  chooseTooBig(h, {{QStringLiteral("big.bin"), QByteArray(21'000'000, 'x')}});
                  h.chooseSet(
                      [](ListFileViewController& list) { keepOnly(list, QStringLiteral("big.bin")); });
                  EXPECT_TRUE(h.screen->errorView()->isVisible());
              },
              {kSpace},
              false,
              "1 files/folders",
              "Tiny",
              0},
        Check{"DropWithoutDestination",
              [](Harness& h) {
                  // Dropped files become the source, shown as "add some files", but Copy Now stays
                  // off until there is a destination.
                  h.drop({QStringLiteral("/Volumes/USB/notes.txt"), QStringLiteral("/Volumes/USB/Photos")});
                  EXPECT_FALSE(h.startUsable());
                  ASSERT_TRUE(h.pick(2, kRoot));
              },
              {},
              true,
              "add some files",
              kRoot,
              0},
        Check{"ClosingTheSourceClearsTheTooSmallLook",
              [](Harness& h) {
                  chooseTooBig(h);
                  // Closing the source clears the too-small look and turns the destination image
                  // back into the drive.
                  click(h.screen->selectFromVC()->closeDisk());
                  EXPECT_FALSE(h.screen->errorView()->isVisible());
                  EXPECT_EQ(destinationImage(h), "ic_disk_usb");
              },
              {kSpace},
              false,
              kNoSource,
              "Tiny",
              0},
        Check{"NewSourceAfterTooLittleSpaceRaisesNoFalseDialog",
              [](Harness& h) {
                  chooseTooBig(h);
                  ASSERT_TRUE(h.pick(1, QStringLiteral("USB")));
              },
              {kSpace},
              true,
              "USB",
              "Tiny",
              0},
        Check{"DropAfterTooLittleSpaceRaisesNoFalseDialog",
              [](Harness& h) {
                  chooseTooBig(h);
                  h.drop({QStringLiteral("/Volumes/USB/notes.txt")});
              },
              {kSpace},
              true,
              "add some files",
              "Tiny",
              0},
        Check{"NothingChecked",
              [](Harness& h) {
                  h.pickBoth(QStringLiteral("USB"), kRoot);
                  // Toggles every item off, so the set holds "0 files/folders" and Copy Now
                  // reports that nothing is selected without opening a confirmation.
                  h.chooseSet([](ListFileViewController& list) { list.setAllSelectOrNoSelect(); });
                  h.copyNow();
              },
              {DiskCopyViewController::kNothingSelectedMessage},
              true,
              "0 files/folders",
              kRoot,
              0},
        Check{"SourceUnpluggedBeforeTheCopy",
              [](Harness& h) {
                  h.pickBoth(QStringLiteral("USB"), kRoot);
                  // The source goes after both picks; Copy Now then refuses it and clears the
                  // source panel.
                  h.sim.detach(h.disks.value(QStringLiteral("USB")));
                  h.copyNow();
              },
              {sources::kUnpluggedMessage},
              false,
              kNoSource,
              kRoot,
              0},
        Check{"DestinationUnpluggedBeforeCopyNow",
              [](Harness& h) {
                  h.attach(QStringLiteral("Backup"), {}, QStringLiteral("usb-hfs"));
                  h.pickBoth(QStringLiteral("USB"), QStringLiteral("Backup"));
                  h.sim.detach(h.disks.value(QStringLiteral("Backup")));
                  h.copyNow();
              },
              {sources::kUnpluggedMessage},
              false,
              "USB",
              "Click to select a destination...",
              0},
        Check{"DestinationUnpluggedDuringTheConfirmation",
              [](Harness& h) {
                  h.attach(QStringLiteral("Backup"), {}, QStringLiteral("usb-hfs"));
                  h.pickBoth(QStringLiteral("USB"), QStringLiteral("Backup"));
                  // The first confirmation is answered only after the Backup drive has gone, so
                  // the screen must catch the unplug after the user confirms.
                  h.confirmWith.reset();  // accepted once the drive has gone
                  h.answers.when(
                      [&h] { return h.screen->makeSureWC() && isRunning(h.screen->makeSureWC()->window()); },
                      [&h] {
                          h.sim.detach(h.disks.value(QStringLiteral("Backup")));
                          h.confirmWith = true;
                      });
                  h.copyNow();
                  // Nothing may be created at the old mount point once the drive has gone.
                  EXPECT_FALSE(QFileInfo::exists(h.sim.host(QStringLiteral("/Volumes/Backup"))))
                      << "no folder made where the volume was mounted";
              },
              {sources::kUnpluggedMessage},
              false,
              "USB",
              "Click to select a destination...",
              1},
        Check{"DroppedFolderHoldingTheDestination",
              [](Harness& h) {
                  ASSERT_TRUE(h.pick(2, QStringLiteral("USB")));
                  // Dropping the destination's own root as the source is refused as the same
                  // volume.
                  h.drop({QStringLiteral("/Volumes/USB")});
                  h.copyNow();
              },
              {kSame},
              true,
              "add some files",
              "USB",
              0},
        Check{"DroppedLinkToTheDestinationIsCopiedAsALink",
              [](Harness& h) {
                  h.attach(QStringLiteral("Backup"), {}, QStringLiteral("usb-hfs"));
                  ASSERT_TRUE(h.pick(2, QStringLiteral("Backup")));
                  // A link inside USB that points at the Backup volume. It is dropped as a link,
                  // so no same-volume error arises and the confirmation opens once.
                  ASSERT_EQ(
                      ::symlink("/Volumes/Backup",
                                QFile::encodeName(h.sim.host(QStringLiteral("/Volumes/USB/to-backup")))),
                      0);
                  h.drop({QStringLiteral("/Volumes/USB/to-backup")});
                  h.copyNow();
              },
              {},
              true,
              "add some files",
              "Backup",
              1},
        Check{"CopyNowAndTheFileListWaitForTheScan",
              [](Harness& h) {
                  h.pickBoth(QStringLiteral("USB"), kRoot);
                  // The first click starts a scan. The second click, made while scanning, and the
                  // search view must both wait: no file list window exists yet.
                  click(h.screen->cloneButton());
                  EXPECT_TRUE(h.screen->isScanning());
                  click(h.screen->cloneButton());
                  h.screen->doShowSearchView();
                  EXPECT_FALSE(h.screen->diskListWC());
                  EXPECT_TRUE(h.settle());
                  // After the scan, the list holds the three top-level items of USB.
                  EXPECT_EQ(h.screen->copyArr()->size(), 3U) << "notes.txt, Documents and Photos";
              },
              {},
              true,
              "USB",
              kRoot,
              1}),
    [](const auto& row) { return std::string(row.param.name); });
