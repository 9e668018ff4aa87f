/*
 * Drives the disk image screen through imagetest::Harness on a simulated Mac, in three
 * parameterized suites. ImageRoad takes a source and destination, an image or an archive, and a
 * checked set through to the result window, then checks the path shown, the file's content or
 * listing, that no image stays attached and that other drives keep their files. ImageChecks plays
 * sequences of choices that must be refused or warned about, and checks the messages, Create Now,
 * the panels' name lines and that no confirmation or hdiutil run happened. ImageEnding stops or
 * fails a job at a chosen step and checks the message, the hdiutil verbs run and that nothing new
 * stays on the destination. createRoad is the shared way to a result and also checks that the
 * job's thread is released once it ends.
 */
#include "tests/app/image/ImageHarness.h"

#include "app/image/ZIPEndWinodwController.h"
#include "app/image/ZIPProgressWindowController.h"
#include "app/sources/DestinationFolder.h"
#include "app/sources/LComboBox.h"
#include "app/sources/ListFileViewController.h"
#include "app/sources/ScreenMessages.h"
#include "app/sources/SelectValueView.h"
#include "platform/Dispatch.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/TCImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/QNPopoverController.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QLabel>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using imagetest::click;
using imagetest::Files;
using imagetest::Harness;
using imagetest::isRunning;
using imagetest::kName;
using screentest::kPhotos;
using screentest::Outcome;

namespace {

// The name of each preset's root volume, chosen as a destination by the root-volume rows.
const QString kRoot = QStringLiteral("Macintosh HD");
// A job's output path on "Backup" before its extension; rows append ".zip", ".dmg" or a " 1"
// counter with one.
const QString kBackup = QStringLiteral("/Volumes/Backup/") + kName;

// "Create Now", "Create Image" in the confirmation, and the result window's button.
Outcome createRoad(Harness& h, const QString& shot) {
    // Answers yes to the confirmation so the job starts; ImageChecks sets false.
    h.confirmWith = true;
    // Once the job has ended on screen no report holds its thread: the queue goes idle while the result
    // window shows, or once the window closed without one.
    auto held = std::make_shared<std::optional<bool>>();
    h.answers.when(
        [&h] {
            ZIPProgressWindowController* progress = h.screen->progressWC();
            // The job has ended on screen and either its result window is running or no modal
            // widget remains, which covers a progress window closed without a result.
            return progress && progress->end() &&
                   (progress->endWC() ? kittest::isRunning(progress->endWC()->window())
                                      : QApplication::activeModalWidget() == nullptr);
        },
        [held] { *held = !platform::waitForGlobalQueue(std::chrono::seconds(10)); });
    // Waits for the progress window to end, then takes its result window, reads that window's
    // errorLabel and saves the screenshot under shot.
    const Outcome outcome = h.runToResult<ZIPEndWinodwController>(
        [&h] { return h.screen->progressWC() && h.screen->progressWC()->end(); },
        [&h] { return h.screen->progressWC()->endWC(); }, &ZIPEndWinodwController::errorLabel, shot);
    EXPECT_EQ(*held, false) << "the job's thread still waited while its result window showed";
    return outcome;
}

// Only Photos/Trip and notes.txt stay checked.
void chooseTripAndNotes(ListFileViewController& list) {
    // Unchecks both top-level folders; notes.txt at the volume's top stays checked.
    imagetest::uncheck(list, {QStringLiteral("Documents"), QStringLiteral("Photos")});
    FileNode* photos = nullptr;
    // Finds the top-level "Photos" node by name; if names repeated, the last match would win.
    for (const auto& node : *list.rootNodeArr()) {
        photos = node->name() == QLatin1String("Photos") ? node.get() : photos;
    }
    ASSERT_NE(photos, nullptr);
    // The node is expanded as the outline view does before its children are walked.
    list.outlineViewItemDidExpand(photos);
    for (const auto& child : photos->children()) {
        if (child->name() == QLatin1String("Trip")) {
            // Checks Trip again inside the unchecked Photos, so Trip and notes.txt make up the
            // whole set.
            list.setObjectValue(sources::FileColumn::CheckBox, child.get());
        }
    }
}

// In an image each item keeps its path below the source, as in an archive.
const Files kTripAndNotes{{QStringLiteral("Photos/Trip/sea.png"), QByteArray(500, 's')},
                          {QStringLiteral("notes.txt"), QByteArray("Remember the milk\n")}};
// An archive lists paths under "Volumes/Photos/", each folder with a trailing slash; the volume
// "Photos" holds a folder "Photos", hence the doubled name.
const QStringList kTripAndNotesListing{QStringLiteral("Volumes/Photos/Photos/Trip/"),
                                       QStringLiteral("Volumes/Photos/Photos/Trip/sea.png"),
                                       QStringLiteral("Volumes/Photos/notes.txt")};

// The volume's own files with the test's.
const QStringList kWholePhotosListing{
    QStringLiteral("Volumes/Photos/Documents/"),       QStringLiteral("Volumes/Photos/Documents/notes.txt"),
    QStringLiteral("Volumes/Photos/Photos/"),          QStringLiteral("Volumes/Photos/Photos/IMG_0001.JPG"),
    QStringLiteral("Volumes/Photos/Photos/Trip/"),     QStringLiteral("Volumes/Photos/Photos/Trip/sea.png"),
    QStringLiteral("Volumes/Photos/Photos/beach.jpg"), QStringLiteral("Volumes/Photos/notes.txt")};

// Photos made into an image or an archive on a destination.
struct Road {
    // The row's test name, used by PrintTo and the instantiation's name generator.
    const char* name;
    // The simulated Mac preset the Harness starts from.
    const char* macPreset;
    const char* devicePreset;  // none: the root volume
    // The destination volume's name in the picker; for root-volume rows it is kRoot.
    QString volume;
    // true makes an archive, false an image.
    bool zip;
    std::function<void(ListFileViewController&)> choose;  // none: the whole source
    // The path the result window must show.
    QString path;
    std::optional<Files> content;  // an image's; none: every file on "Photos" under its own top-level name
    QStringList listing;           // an archive's
    bool nameTaken = false;        // a file of the user's stands under the dated name, and stays
    bool mountPointTaken = false;  // a drive named "TavrunDmg" holds the image's mount point, and stays
    bool thenAllFiles = false;     // after the set, "Copy All Files" in the combo
};

// Lets gtest print a failing row by its name instead of its raw bytes.
void PrintTo(const Road& row, std::ostream* out) {
    *out << row.name;
}

class ImageRoad : public ::testing::TestWithParam<Road> {};

QString desktop() {
    // SUDO_USER is set only while startingUserName is read, so the expected desktop follows the
    // same user the test sets.
    const testsupport::ScopedEnv sudoUser("SUDO_USER", QStringLiteral("alice"));
    return QStringLiteral("/Users/%1/Desktop/").arg(sources::startingUserName());
}

}  // namespace

TEST_P(ImageRoad, MakesWhatWasCheckedWhereTheDestinationTakesIt) {
    const Road& row = GetParam();
    // Held for the whole test, so the job resolves the starting user the way desktop() did when
    // the rows were built.
    const testsupport::ScopedEnv sudoUser("SUDO_USER", QStringLiteral("alice"));
    Harness h(QLatin1String(row.macPreset));
    h.attach(QStringLiteral("Photos"), kPhotos);
    if (row.devicePreset) {
        h.attach(row.volume, {}, QLatin1String(row.devicePreset));
    }
    // The path without the " 1" counter, where a row with nameTaken has a user's file; kBackup + "
    // 1.zip" gives kBackup + ".zip", and other paths stay unchanged.
    const QString taken = QString(row.path).replace(QLatin1String(" 1."), QLatin1String("."));
    if (row.nameTaken) {
        h.writeFile(taken, "the user's");
    }
    if (row.mountPointTaken) {
        // A mounted drive named "TavrunDmg" holds the mount point the image would take.
        h.attach(QStringLiteral("TavrunDmg"), {{QStringLiteral("own.txt"), "the drive's"}});
    }
    // Snapshot of that mount point, compared after the job to show that nothing there changed.
    const Files drive = h.filesUnder(QStringLiteral("/Volumes/TavrunDmg"));
    // Source first, then destination, through the disk picker.
    h.pickBoth(QStringLiteral("Photos"), row.volume);
    // The picker's popover draws a 4-pixel border and opens without animation.
    EXPECT_EQ(h.screen->diskPicker().popoverController()->borderWidth(), 4.0);
    EXPECT_FALSE(h.screen->diskPicker().popoverController()->animates());
    if (row.zip) {
        click(h.screen->makeZipBut());
    }
    EXPECT_EQ(h.screen->isMakeZip(), row.zip);
    // The Zip radio button's image follows the mode.
    EXPECT_EQ(h.screen->makeZipBut()->imageName(), row.zip ? "radiobutton_sel" : "radiobutton_unsel");
    if (row.choose) {
        h.chooseSet(row.choose);
    }
    if (row.thenAllFiles) {
        h.chooseAllFiles();
        // After "Copy All Files" the source panel names the volume again instead of the set.
        EXPECT_EQ(h.panelName(1), "Photos") << "the volume, not the set";
    }
    EXPECT_TRUE(h.startUsable());
    imagetest::screenshot(h.window.get(), QStringLiteral("screen-") + row.name);

    EXPECT_EQ(createRoad(h, QStringLiteral("result-") + row.name).shown, row.path);
    if (row.zip) {
        EXPECT_EQ(h.zipListing(row.path), row.listing);
    } else {
        // An image row gives its own expected content or, lacking it, the whole "Photos" volume as
        // it stands when the job has ended.
        Files expected = row.content.value_or(h.filesUnder(QStringLiteral("/Volumes/Photos")));
        expected.remove(QStringLiteral(".Trashes"));  // never chosen
        // The keys are compared first, so a failure names the missing or extra paths before the
        // whole map is compared.
        EXPECT_EQ(h.imageContent(row.path).keys(), expected.keys());
        EXPECT_TRUE(h.imageContent(row.path) == expected);
    }
    // Each image attached during the job must have been detached by its end.
    EXPECT_EQ(h.attachedImages(), 0);
    EXPECT_TRUE(h.filesUnder(QStringLiteral("/Volumes/TavrunDmg")) == drive);
    EXPECT_TRUE(h.errors.isEmpty()) << h.errors.join(' ').toStdString();
    if (row.nameTaken) {
        // The user's file under the taken name, looked up by its last path part, still holds its
        // own text.
        EXPECT_TRUE(h.filesUnder(QStringLiteral("/Volumes/Backup")).value(taken.section('/', -1)) ==
                    "the user's");
    }
    if (!row.choose && !row.zip) {  // again, with a file added since: the whole source is listed afresh
        h.writeFile(QStringLiteral("/Volumes/Photos/added.txt"), "added since");
        // The second run's path comes from its result window and may differ from the first's.
        const QString again = createRoad(h, QStringLiteral("result-again-") + row.name).shown;
        EXPECT_EQ(h.imageContent(again).value(QStringLiteral("added.txt")), "added since")
            << again.toStdString();
    }
}

// Road fields are positional; after the listing come nameTaken, mountPointTaken and thenAllFiles,
// so "false, false, true" sets only thenAllFiles. The root-volume rows expect a different output
// folder for each preset and for each of image and archive.
INSTANTIATE_TEST_SUITE_P(DiskImage, ImageRoad,
                         ::testing::Values(Road{"ZipOfAChosenSet",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                true,
                                                chooseTripAndNotes,
                                                kBackup + ".zip",
                                                {},
                                                kTripAndNotesListing},
                                           Road{"ImageOfTheWholeVolume",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                false,
                                                {},
                                                kBackup + ".dmg",
                                                {},
                                                {}},
                                           Road{"ZipOfAllFilesAfterAChosenSet",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                true,
                                                chooseTripAndNotes,
                                                kBackup + ".zip",
                                                {},
                                                kWholePhotosListing,
                                                false,
                                                false,
                                                true},
                                           Road{"ImageOfAllFilesAfterAChosenSet",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                false,
                                                chooseTripAndNotes,
                                                kBackup + ".dmg",
                                                {},
                                                {},
                                                false,
                                                false,
                                                true},
                                           Road{"ImageOfAChosenSet",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                false,
                                                chooseTripAndNotes,
                                                kBackup + ".dmg",
                                                kTripAndNotes,
                                                {}},
                                           Road{"ZipOnTheRootVolumeOf13",
                                                "apple-silicon-13",
                                                nullptr,
                                                kRoot,
                                                true,
                                                chooseTripAndNotes,
                                                desktop() + kName + ".zip",
                                                {},
                                                kTripAndNotesListing},
                                           Road{"ImageOnTheRootVolumeOf13",
                                                "apple-silicon-13",
                                                nullptr,
                                                kRoot,
                                                false,
                                                chooseTripAndNotes,
                                                desktop() + kName + ".dmg",
                                                kTripAndNotes,
                                                {}},
                                           Road{"ZipOnTheRootVolumeOf10_14",
                                                "intel-10.14",
                                                nullptr,
                                                kRoot,
                                                true,
                                                chooseTripAndNotes,
                                                "/" + kName + ".zip",
                                                {},
                                                kTripAndNotesListing},
                                           Road{"ImageOnTheRootVolumeOf10_14",
                                                "intel-10.14",
                                                nullptr,
                                                kRoot,
                                                false,
                                                chooseTripAndNotes,
                                                "/Tavrun_dmg/" + kName + ".dmg",
                                                kTripAndNotes,
                                                {}},
                                           Road{"ZipOnFat",
                                                "apple-silicon-13",
                                                "usb-fat32-mbr",
                                                "FAT",
                                                true,
                                                chooseTripAndNotes,
                                                "/Volumes/FAT/Tavrun(2024-05-01 09-30-00).zip",
                                                {},
                                                kTripAndNotesListing},
                                           Road{"ZipBesideAnArchiveOfThatName",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                true,
                                                chooseTripAndNotes,
                                                kBackup + " 1.zip",
                                                {},
                                                kTripAndNotesListing,
                                                true},
                                           Road{"ImageBesideAnImageOfThatName",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                false,
                                                chooseTripAndNotes,
                                                kBackup + " 1.dmg",
                                                kTripAndNotes,
                                                {},
                                                true},
                                           Road{"ImageBesideADriveNamedTavrunDmg",
                                                "apple-silicon-13",
                                                "usb-hfs",
                                                "Backup",
                                                false,
                                                chooseTripAndNotes,
                                                kBackup + ".dmg",
                                                kTripAndNotes,
                                                {},
                                                false,
                                                true}),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {

// A sequence of choices on the screen, and where it leaves the screen.
struct Check {
    // The row's test name, used by PrintTo and the name generator.
    const char* name;
    // Choices played on a fresh screen whose "USB" holds kPhotos and beside which "Backup" is
    // attached.
    std::function<void(Harness&)> steps;
    // Every error message raised, in order; one shown twice appears twice.
    QStringList errors;
    // Whether Create Now is usable at the end.
    bool startUsable;
    QString source;  // the panels' name lines
    QString destination;
};

void PrintTo(const Check& row, std::ostream* out) {
    *out << row.name;
}

class ImageChecks : public ::testing::TestWithParam<Check> {};

const QString kSame = sources::kSameVolumeMessage;
const QString kSpace = sources::kInsufficientSpaceMessage;
const QString kNoSource = QStringLiteral("Click to select a source...");
const QString kNoDestination = QStringLiteral("Click to select a destination...");

// "Big" says it uses 100 MB, too much for the 20 MB volume "Tiny".
void chooseTooBig(Harness& h) {
    h.attach(QStringLiteral("Big"), kPhotos);
    h.sim.simctl({QStringLiteral("set"),
                  h.sim.info(QStringLiteral("/Volumes/Big")).value("DeviceIdentifier").toString(),
                  QStringLiteral("UsedBytes"), QStringLiteral("100000000")});
    h.attach(QStringLiteral("Tiny"), {}, QStringLiteral("usb-tiny"));
    h.pickBoth(QStringLiteral("Big"), QStringLiteral("Tiny"));
    // The space error shows as soon as both sides are picked, before Create Now.
    EXPECT_TRUE(h.screen->errorView()->isVisible());
    EXPECT_FALSE(h.screen->lComboBox()->searchButton()->isHidden()) << "switched to the chosen-set mode";
    imagetest::screenshot(h.window.get(), QStringLiteral("screen-too-little-space"));
}

// "Small" uses 5 MB: an archive of it fits on the 20 MB volume "Tiny", an image of it (50 MB larger) not.
void chooseSmallOnTiny(Harness& h) {
    // Attached with no files; its used size is set to 5 MB just below.
    h.attach(QStringLiteral("Small"));
    h.sim.simctl({QStringLiteral("set"),
                  h.sim.info(QStringLiteral("/Volumes/Small")).value("DeviceIdentifier").toString(),
                  QStringLiteral("UsedBytes"), QStringLiteral("5000000")});
    h.attach(QStringLiteral("Tiny"), {}, QStringLiteral("usb-tiny"));
    // For an image, 5 MB plus 50 MB makes 55 MB, over Tiny's 20 MB; an archive needs the 5 MB
    // only, which fits.
    h.pickBoth(QStringLiteral("Small"), QStringLiteral("Tiny"));
}

// "Create Now" for an archive of "USB", which holds a name zip cannot be given (removed after: the test's
// folder is removed by names read as UTF-8).
void zipANameNotUtf8(Harness& h) {
    // The name is built as bytes, so the non-UTF-8 byte reaches the file system as it is.
    const QByteArray name = QFile::encodeName(h.sim.root()) + "/Volumes/USB/caf\xe9.txt";
    // POSIX open takes the bytes unchanged, with no name conversion by Qt.
    const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    h.pickBoth(QStringLiteral("USB"), QStringLiteral("Backup"));
    click(h.screen->makeZipBut());
    h.createNow();
    EXPECT_TRUE(h.settle());
    ::unlink(name.constData());
}

}  // namespace

TEST_P(ImageChecks, RefusesAndChecksTheSpaceOnTheStateAfterEachChoice) {
    // Default Harness, with "USB" holding kPhotos and an empty "Backup".
    Harness h;
    h.attach(QStringLiteral("USB"), kPhotos);
    h.attach(QStringLiteral("Backup"));
    // Any confirmation would be refused; the check that confirmations stays 0 shows none was even
    // asked.
    h.confirmWith = false;
    // The row's steps run first; the Harness collects every error they raise.
    GetParam().steps(h);
    EXPECT_TRUE(h.settle());
    EXPECT_EQ(h.errors, GetParam().errors);
    EXPECT_EQ(h.startUsable(), GetParam().startUsable);
    EXPECT_EQ(h.panelName(1), GetParam().source);
    EXPECT_EQ(h.panelName(2), GetParam().destination);
    EXPECT_EQ(h.confirmations, 0);
    // No hdiutil verb ran, so no job reached the tool.
    EXPECT_TRUE(h.hdiutilVerbs().isEmpty());
    imagetest::screenshot(h.window.get(), QStringLiteral("screen-") + GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(
    DiskImage, ImageChecks,
    ::testing::Values(Check{"SameVolumeOnTheSourceSide",
                            [](Harness& h) {
                                // Destination first, then the same volume as source: the source
                                // pick is refused, its panel stays empty and the mode combo stays
                                // hidden.
                                ASSERT_TRUE(h.pick(2, QStringLiteral("USB")));
                                ASSERT_TRUE(h.pick(1, QStringLiteral("USB")));
                                EXPECT_TRUE(h.screen->comboBoxView()->isHidden());
                            },
                            {kSame},
                            false,
                            kNoSource,
                            "USB"},
                      Check{"SameVolumeOnTheDestinationSide",
                            [](Harness& h) { h.pickBoth("USB", "USB"); },
                            {kSame},
                            false,
                            "USB",
                            kNoDestination},
                      Check{"TooLittleSpaceKeepsCreateNowOn",
                            [](Harness& h) { chooseTooBig(h); },
                            {kSpace},
                            true,
                            "Big",
                            "Tiny"},
                      Check{"AnImageCountsWhatItAddsAndAnArchiveNot",
                            [](Harness& h) {
                                // Picking both sides in image mode raises the first space error.
                                chooseSmallOnTiny(h);
                                EXPECT_TRUE(h.screen->errorView()->isVisible());
                                // Switching to an archive removes the warning, as the archive
                                // fits.
                                click(h.screen->makeZipBut());
                                EXPECT_FALSE(h.screen->errorView()->isVisible());
                                // Back in image mode the check runs again and raises the second
                                // space error in the row's list.
                                click(h.screen->makeDmgBut());
                                EXPECT_TRUE(h.settle() && h.screen->errorView()->isVisible());
                            },
                            {kSpace, kSpace},
                            true,
                            "Small",
                            "Tiny"},
                      Check{"NewSourceAfterTooLittleSpaceRaisesNoFalseDialog",
                            [](Harness& h) {
                                click(h.screen->makeZipBut());  // an image of it would not fit
                                chooseTooBig(h);
                                // A new source that fits must not bring back the earlier space
                                // error; the list holds only chooseTooBig's one.
                                ASSERT_TRUE(h.pick(1, QStringLiteral("USB")));
                                EXPECT_FALSE(h.screen->errorView()->isVisible());
                            },
                            {kSpace},
                            true,
                            "USB",
                            "Tiny"},
                      Check{"DropAfterTooLittleSpaceRaisesNoFalseDialog",
                            [](Harness& h) {
                                click(h.screen->makeZipBut());  // an image of it would not fit
                                chooseTooBig(h);
                                // A drop replaces the source with dropped files, and the source
                                // panel reads "Drag some files".
                                h.drop({QStringLiteral("/Volumes/USB/notes.txt")});
                                EXPECT_FALSE(h.screen->errorView()->isVisible());
                            },
                            {kSpace},
                            true,
                            "Drag some files",
                            "Tiny"},
                      Check{"NothingChecked",
                            [](Harness& h) {
                                h.pickBoth(QStringLiteral("USB"), QStringLiteral("Backup"));
                                h.chooseSet(
                                    [](ListFileViewController& list) { list.setAllSelectOrNoSelect(); });
                                h.createNow();
                            },
                            {DmgViewController::kNothingSelectedMessage},
                            true,
                            "0 files/folders",
                            "Backup"},
                      Check{
                          "DroppedFolderHoldingTheDestination",
                          [](Harness& h) {
                              ASSERT_TRUE(h.pick(2, QStringLiteral("Backup")));
                              // "/Volumes" holds the destination "Backup", so Create Now raises
                              // the same-volume message.
                              h.drop({QStringLiteral("/Volumes/USB/notes.txt"), QStringLiteral("/Volumes")});
                              h.createNow();
                          },
                          {kSame},
                          true,
                          "Drag some files",
                          "Backup"},
                      Check{"ArchiveOfANameThatIsNotUtf8",
                            zipANameNotUtf8,
                            {DmgViewController::kNameNotForZipMessage.arg("/Volumes/USB/caf\\xE9.txt")},
                            true,
                            "USB",
                            "Backup"},
                      Check{"ClearingTheSourceAndTheDestination",
                            [](Harness& h) {
                                h.pickBoth(QStringLiteral("USB"), QStringLiteral("Backup"));
                                // Clearing the destination keeps the mode combo and makes Create
                                // Now unusable; clearing the source then hides the combo too.
                                click(h.screen->selectToVC()->closeDisk());
                                EXPECT_TRUE(h.screen->comboBoxView()->isVisible() && !h.startUsable());
                                click(h.screen->selectFromVC()->closeDisk());
                                EXPECT_TRUE(h.screen->comboBoxView()->isHidden());
                            },
                            {},
                            false,
                            kNoSource,
                            kNoDestination}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

// A job on "Photos" into "Backup" that does not succeed: set up, then stopped or failing on its way.
struct Ending {
    // The row's test name, used by PrintTo and the name generator.
    const char* name;
    // true makes an archive, false an image.
    bool zip;
    std::function<void(Harness&)> setUp;  // faults, and when and how the job is stopped
    QString shown;                        // the failure view's message; empty: no result window
    // Every hdiutil verb run during the job, in order.
    QStringList hdiutilVerbs;
    Files leftOnBackup;  // besides the volume's own files
};

void PrintTo(const Ending& row, std::ostream* out) {
    *out << row.name;
}

class ImageEnding : public ::testing::TestWithParam<Ending> {};

// The progress window's message for a stopped job, expected by every cancel row.
const QString kStopped = ZIPProgressWindowController::kStoppedMessage;
// The verbs of a full image job: create the image, mount it, detach it.
const QStringList kCreateMountDetach{"create", "mount", "detach"};

// At the first report that names an item, between two reports as a click would come.
void atFirstItem(Harness& h, std::function<void(Harness&)> act) {
    // The mutable done flag lets act run once only, on the first report naming a path under
    // "Volumes/Photos/"; any earlier onReport is replaced.
    h.screen->onReport = [&h, act, done = false](const QString& text) mutable {
        if (!done && text.contains(QLatin1String("Volumes/Photos/"))) {
            done = true;
            act(h);
        }
    };
}

void cancel(Harness& h) {
    click(h.screen->progressWC()->cancelButton());
}

// Unplugs the disk of the volume, as a pulled cable does.
void unplug(Harness& h, const QString& volume) {
    // Detaches the whole disk holding the volume, read from the volume's "ParentWholeDisk" info.
    h.sim.detach(h.sim.info(QStringLiteral("/Volumes/") + volume).value("ParentWholeDisk").toString());
}

QVariantMap fault(const QString& tool, const QString& verb, const QString& action, int status = 1) {
    // Every such fault waits 1.5 seconds before its action, leaving time for a cancel; the exit
    // status defaults to 1.
    return {{"Tool", tool}, {"Verb", verb}, {"Action", action}, {"ExitStatus", status}, {"DelayMs", 1500}};
}

const QString kGate = QStringLiteral("/tmp/gate");

// hdiutil waits at `verb` for a gate the test opens only at the end; the cancel comes meanwhile.
void cancelWhileHeld(Harness& h, const QString& verb) {
    // The tool waits at the verb for up to 600000 ms unless kGate exists first, and only the first
    // time that verb runs.
    h.sim.addFault({{"Tool", "hdiutil"},
                    {"Verb", verb},
                    {"Action", "delay"},
                    {"DelayMs", 600000},
                    {"UntilFile", kGate},
                    {"Times", 1}});
    // Cancels as soon as the held verb shows up among the hdiutil verbs run.
    h.answers.when([&h, verb] { return h.hdiutilVerbs().contains(verb); }, [&h] { cancel(h); });
}

}  // namespace

TEST_P(ImageEnding, LeavesNoImageAttachedAndNothingThisRunMade) {
    const Ending& row = GetParam();
    Harness h;
    Files many = kPhotos;  // enough items for a copy to be stopped halfway
    for (int i = 0; i < 20; ++i) {
        // Twenty more files, "item 00.txt" to "item 19.txt", zero-padded to two digits, each
        // holding its number.
        many.insert(QStringLiteral("item %1.txt").arg(i, 2, 10, QLatin1Char('0')), QByteArray::number(i));
    }
    h.attach(QStringLiteral("Photos"), many);
    h.attach(QStringLiteral("Backup"));
    // The destination's own files, subtracted later so that only what the job left remains.
    const Files before = h.filesUnder(QStringLiteral("/Volumes/Backup"));
    h.pickBoth(QStringLiteral("Photos"), QStringLiteral("Backup"));
    if (row.zip) {
        click(h.screen->makeZipBut());
    }
    // The row's faults and stop are set after the mode is chosen and before Create Now.
    row.setUp(h);
    const Outcome outcome = createRoad(h, QStringLiteral("result-") + row.name);
    h.writeFile(kGate, {});  // a held tool that the cancel did not stop goes on
    EXPECT_EQ(outcome.shown, row.shown);
    // failed must be set exactly when a message is expected; rows with no result window must not
    // show a failure either.
    EXPECT_EQ(outcome.failed, !row.shown.isEmpty()) << "never the success view";
    EXPECT_EQ(h.hdiutilVerbs(), row.hdiutilVerbs);
    EXPECT_EQ(h.attachedImages(), 0);
    Files left = h.filesUnder(QStringLiteral("/Volumes/Backup"));
    for (const QString& own : before.keys()) {
        left.remove(own);
    }
    // Compares paths only, as nothing should be left.
    EXPECT_EQ(left.keys(), row.leftOnBackup.keys());
    EXPECT_TRUE(h.startUsable()) << "the screen keeps its choices";
}

INSTANTIATE_TEST_SUITE_P(
    DiskImage, ImageEnding,
    ::testing::Values(
        Ending{"CancelBeforeTheJobStarts",
               false,
               [](Harness& h) {
                   // Cancels as soon as the progress window runs, before any hdiutil verb, so the
                   // verb list stays empty.
                   h.answers.when(
                       [&h] { return h.screen->progressWC() && isRunning(h.screen->progressWC()->window()); },
                       [&h] { cancel(h); });
               },
               kStopped,
               {},
               {}},
        Ending{"CancelDuringTheImagesCreation",
               false,
               [](Harness& h) {
                   // create is delayed 1.5 seconds so the cancel comes while it runs.
                   h.sim.addFault(fault("hdiutil", "create", "delay"));
                   h.answers.when([&h] { return h.hdiutilVerbs().contains(QStringLiteral("create")); },
                                  [&h] { cancel(h); });
               },
               kStopped,
               {"create"},
               {}},
        // The job ends only once the cancel has stopped the held tool.
        Ending{"CancelDuringTheMount",
               false,
               [](Harness& h) { cancelWhileHeld(h, "mount"); },
               kStopped,
               {"create", "mount"},
               {}},
        Ending{"CancelDuringTheDetach",
               false,
               [](Harness& h) { cancelWhileHeld(h, "detach"); },
               kStopped,
               {"create", "mount", "detach", "detach"},
               {}},
        Ending{"CancelDuringTheCopy",
               false,
               [](Harness& h) { atFirstItem(h, cancel); },
               kStopped,
               kCreateMountDetach,
               {}},
        Ending{"TitleBarCloseThenALate100",
               false,
               [](Harness& h) {
                   atFirstItem(h, [](Harness& hh) {
                       // The progress window's standard button with index 0 is clicked, then the
                       // base class's copy callback is called directly with an empty name and 100,
                       // as a late report after the close.
                       click(hh.screen->progressWC()->aWindow()->standardWindowButton(0));
                       hh.screen->DmgViewController::copyFileToDmgWithFileName(QString(), 100);
                   });
               },
               {},
               kCreateMountDetach,
               {}},
        Ending{"ImageNotCreated",
               false,
               [](Harness& h) { h.sim.addFault(fault("hdiutil", "create", "exit")); },
               DmgViewController::kImageFailedMessage,
               {"create"},
               {}},
        Ending{"ImageNotMounted",
               false,
               [](Harness& h) { h.sim.addFault(fault("hdiutil", "mount", "exit")); },
               DmgViewController::kImageFailedMessage,
               {"create", "mount"},
               {}},
        Ending{"DestinationFilledAfterItWasChosen",
               false,
               [](Harness& h) {
                   // Backup is made nearly full after it was chosen, so creating the image fails.
                   h.sim.simctl(
                       {QStringLiteral("set"),
                        h.sim.info(QStringLiteral("/Volumes/Backup")).value("DeviceIdentifier").toString(),
                        QStringLiteral("UsedBytes"), QStringLiteral("999990000")});
               },
               DmgViewController::kImageFailedMessage,
               {"create"},
               {}},
        Ending{"SourceUnpluggedDuringTheCopy",
               false,
               [](Harness& h) { atFirstItem(h, [](Harness& hh) { unplug(hh, QStringLiteral("Photos")); }); },
               DmgViewController::kImageFailedMessage,
               kCreateMountDetach,
               {}},
        Ending{"SourceUnpluggedBeforeTheArchiveStarts",
               true,
               [](Harness& h) {
                   // The source disk is pulled as soon as the progress window runs; an archive
                   // needs no hdiutil, so the verb list stays empty.
                   h.answers.when(
                       [&h] { return h.screen->progressWC() && isRunning(h.screen->progressWC()->window()); },
                       [&h] { unplug(h, QStringLiteral("Photos")); });
               },
               DmgViewController::kArchiveFailedMessage,
               {},
               {}},
        Ending{"CancelDuringTheArchive", true, [](Harness& h) { atFirstItem(h, cancel); }, kStopped, {}, {}},
        Ending{"ZipFails",
               true,
               [](Harness& h) { h.sim.addFault(fault("zip", "-r", "effectThenExit", 18)); },
               DmgViewController::kArchiveFailedMessage,
               {},
               {}}),
    [](const auto& row) { return std::string(row.param.name); });
