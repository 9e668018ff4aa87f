/*
 * Tests the copy job's progress window through to its result window, with no worker behind it.
 * Answers registered with copytest::Answers run once their condition holds: the first while the
 * progress window runs, then a second while the result window runs, and pending() counts the
 * answers that never ran. Each Ending row ends the run in another way, by reaching 100, with the
 * Cancel button, with Escape or by the window manager closing it, and gives the result text
 * expected, or none. The folder opener is replaced by a recorder so the success link is checked
 * without opening anything. A last test checks dated folder names and paths on a volume.
 */
#include "tests/app/copy/CopyHarness.h"

#include "app/copy/CopyProgreWCDelegate.h"
#include "app/copy/CopyProgreWindowController.h"
#include "app/copy/CopySorFWindowController.h"
#include "app/sources/DestinationFolder.h"
#include "app/sources/OutputNames.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/KVHandButton.h"
#include "ui-kit/controls/ProgressView.h"
#include "ui-kit/controls/Spinner.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using copytest::click;
using copytest::isRunning;

namespace {

struct Cancels : CopyProgreWCDelegate {
    // Counts how many times the window asks the delegate to cancel the copy.
    void cancelCopy() override { ++count; }
    int count = 0;
};

// How a run leaves the progress window, and the result view that follows ("" for none).
struct Ending {
    const char* name;
    std::function<void(CopyProgreWindowController&)> end;
    QString result;
    int cancels;
    // false makes the replaced opener fail, so the result must then name the folder in its label.
    bool folderOpens = true;
};

void PrintTo(const Ending& row, std::ostream* out) {
    *out << row.name;
}

class ProgressEnding : public ::testing::TestWithParam<Ending> {};

// Set as the window's open URL and expected back as the success result.
const QString kFolder = QStringLiteral("/Volumes/Backup/Tavrun(2024-05-01 09:30:00)");

}  // namespace

TEST_P(ProgressEnding, EndsOnceAndReportsAfterTheEndChangeNothing) {
    Cancels cancels;
    CopyProgreWindowController progress;
    progress.setDelegate(&cancels);
    progress.setOpenUrl(kFolder);
    QString opened;
    CopySorFWindowController::setOpenFolderForTesting(
        [&](const QString& folder) { return !(opened = folder).isEmpty() && GetParam().folderOpens; });
    QString shown;
    copytest::Answers answers;
    answers.when([&] { return isRunning(progress.window()); },
                 [&] {
                     progress.changePathValue(QStringLiteral("/Volumes/USB/Photos/a.jpg"));
                     progress.changeProValue(99.5F);
                     EXPECT_TRUE(isRunning(progress.window())) << "99.5 is not the end";
                     // The frame is read before the screenshot; waiting for a different frame
                     // shows that the spinner animates while the modal run goes on.
                     const int frame = progress.proView()->frame();
                     copytest::screenshot(progress.window(), QStringLiteral("progress"));
                     EXPECT_TRUE(testsupport::waitUntil([&] { return progress.proView()->frame() != frame; }))
                         << "the spinner turns while the window runs";
                     copytest::screenshot(progress.window(), QStringLiteral("progress-turned"));
                     GetParam().end(progress);
                 });
    answers.when(
        [&] { return progress.resultWC() && isRunning(progress.resultWC()->window()); },
        [&] {
            CopySorFWindowController* result = progress.resultWC();
            progress.changeProValue(100);  // late reports of the worker, while the result runs
            progress.showFailView(QStringLiteral("late"));
            EXPECT_EQ(progress.resultWC(), result) << "no second result window";
            // The failure view shows the error text and the success view the folder, matching
            // Ending::result.
            shown = result->failView()->isVisible() ? result->errorLable()->text() : result->openUrl();
            copytest::screenshot(result->window(), QStringLiteral("result-") + GetParam().name);
            if (result->failView()->isVisible()) {
                click(result->failCancelButton());
                return;
            }
            // On success the link is clicked, and the window must stay open afterwards.
            click(result->openButton());
            EXPECT_TRUE(isRunning(result->window())) << "the link leaves the window open";
            EXPECT_EQ(result->openLabel()->text().contains(kFolder), !GetParam().folderOpens)
                << "a folder that cannot be opened is named";
            copytest::screenshot(result->window(), QStringLiteral("result-after-link-") + GetParam().name);
            click(result->succCancelButton());
        });
    // Returns once the progress window's run ends; the answers above do all the work inside it.
    kit::ModalRun::runModalForWindow(progress.window());
    // The result window runs after the report that ended the run has returned.
    EXPECT_TRUE(testsupport::waitUntil([&] {
        // The WindowManagerClose row shows no result window, so its second answer stays pending.
        return answers.pending() == (GetParam().result.isEmpty() ? 1 : 0);
    })) << "the result window never ran";
    progress.changeProValue(100);  // after everything
    CopySorFWindowController::setOpenFolderForTesting({});

    // However the run ended, the window must end finished, with the window and progress view
    // hidden and the spinner stopped.
    EXPECT_TRUE(progress.isFinished() && !progress.window()->isVisible() && !progress.proView()->isVisible());
    EXPECT_FALSE(progress.proView()->isSpinning());
    EXPECT_EQ(shown, GetParam().result);
    // Only rows that show the folder click the link, so any other row must leave opened empty.
    EXPECT_EQ(opened, GetParam().result == kFolder ? kFolder : QString());
    EXPECT_EQ(cancels.count, GetParam().cancels);
    // The path label keeps the last path even after the late reports.
    EXPECT_EQ(progress.pathLabel()->text(), "/Volumes/USB/Photos/a.jpg");
}

// Cancel and Escape each call cancelCopy once and show the stopped message; a close by the window
// manager also cancels but shows no result window.
INSTANTIATE_TEST_SUITE_P(
    Copy, ProgressEnding,
    ::testing::Values(
        Ending{"Hundred", [](CopyProgreWindowController& p) { p.changeProValue(100); }, kFolder, 0},
        Ending{"HundredWithoutAFileBrowser", [](CopyProgreWindowController& p) { p.changeProValue(100); },
               kFolder, 0, false},
        Ending{"Cancel", [](CopyProgreWindowController& p) { click(p.cancelButton()); },
               QStringLiteral("You have stopped the copying process."), 1},
        Ending{"Escape",
               [](CopyProgreWindowController& p) {
                   QApplication::setActiveWindow(p.window());
                   QTest::keyClick(p.window(), Qt::Key_Escape);
               },
               QStringLiteral("You have stopped the copying process."), 1},
        Ending{"WindowManagerClose", [](CopyProgreWindowController& p) { p.aWindow()->close(); }, {}, 1}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(CopyNames, KeepTheColonWhereTheFileSystemTakesItAndNeverDoubleTheSlash) {
    const QDateTime time = copytest::kCopyTime;
    EXPECT_EQ(sources::datedName(time, QStringLiteral("APFS")), copytest::kFolderName);
    // APFS and Journaled HFS+ keep the colons of kFolderName; each file system listed next expects
    // hyphens in their place.
    EXPECT_EQ(sources::datedName(time, QStringLiteral("Journaled HFS+")), copytest::kFolderName);
    for (const char* refusing : {"ExFAT", "MS-DOS FAT32", "MS-DOS (FAT16)", "NTFS"}) {
        EXPECT_EQ(sources::datedName(time, QLatin1String(refusing)), "Tavrun(2024-05-01 09-30-00)")
            << refusing;
    }
    // Volume and name are joined with a single slash whether or not the volume ends in one: "/"
    // gives "/" plus the name, and "/Volumes/USB/" with "a" gives "/Volumes/USB/a".
    EXPECT_EQ(sources::pathOnVolume(QStringLiteral("/"), copytest::kFolderName), "/" + copytest::kFolderName);
    EXPECT_EQ(sources::pathOnVolume(QStringLiteral("/Volumes/USB/"), QStringLiteral("a")), "/Volumes/USB/a");
}
