// Double clicks on the rows, and open, help, mount, unmount and rename from the selected row, checked in the
// simulated Mac. The commands' rules are tested below the screen, against the simulated diskutil.
#include "tests/app/disk-tool/DiskToolHarness.h"

#include "app/dialogs/ErrorWindowController.h"
#include "app/disk-tool/VolumeRowCard.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/CustomTableView.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTextDocument>

using namespace disktooltest;

namespace {

// A point on the row at the x of its Eject button and `y` below the card's top: on an unselected row, where
// the button will show once the row is selected and has grown; on the selected row, its name line above it.
QPoint underEject(const Harness& h, int row, int y) {
    // Takes the Eject button's x from the row's card geometry, whether or not the button is
    // visible yet.
    disktool::VolumeRowCard* card = h.cell(row);
    return h.pointOnRow(row, y, card->button(disktool::VolumeRowCard::Eject)->geometry().center().x());
}

// No command ran on any volume.
void expectNothingRan(Harness& h) {
    // Waits for the global queue first, so any command already queued by a click has run before
    // the calls are checked.
    ASSERT_TRUE(platform::waitForGlobalQueue(std::chrono::seconds(10)));
    // The four verbs a row's buttons or a double click could send; none may appear in the
    // simulated diskutil's calls.
    for (const char* verb : {"eject", "unmount", "mount", "verifyvolume"}) {
        EXPECT_TRUE(h.diskutilCalls(verb).isEmpty()) << verb;
    }
}

// Runs `between` once, between the two clicks of the double click that the test makes next.
class BetweenTheClicks : public QObject {
public:
    // Filters every event of the application from construction on.
    explicit BetweenTheClicks(std::function<void()> between) : between_(std::move(between)) {
        qApp->installEventFilter(this);
    }
    // between_ is emptied when it runs, so this is true only after the first release.
    bool ran() const { return !between_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The first mouse release delivered to a widget is the end of the first click.
        // std::exchange clears between_ before calling it, so it runs only once.
        if (event->type() == QEvent::MouseButtonRelease && between_ && watched->isWidgetType()) {
            std::exchange(between_, nullptr)();
        }
        // Returning false lets the release go on to its widget, so the double click itself is not
        // altered.
        return false;
    }

private:
    std::function<void()> between_;
};

}  // namespace

TEST(DiskToolActions, TwoClicksAtOnePointOfALowerRowSelectItAndRunNothing) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    h.sim.attach("usb-hfs");
    h.open();
    const int row = h.rowOf("USB HFS");
    // A point 30 below the top of the unselected row, where the Eject button will appear once the
    // row grows; the double click must only select.
    const QPoint point = underEject(h, row, 30);
    h.doubleClick(point);
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "USB HFS");
    const CustomTableView* table = h.screen->parTableView();
    // Selecting resizes the row, and the point must still fall in the same row, so the second
    // click cannot land on a button.
    EXPECT_EQ(table->rowAtPoint(table->documentView()->mapFromGlobal(point)), row)
        << "the row stays under the pointer";
    EXPECT_FALSE(h.screen->isBusy(h.identifierOf("USB HFS")));
    expectNothingRan(h);
}

TEST(DiskToolActions, TheRowUnderThePointerStaysThereWhenADiskAboveItIsUnpluggedAndADoubleClickRunsNothing) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString usb = h.sim.attach("usb-exfat");
    h.sim.attach("usb-hfs");
    h.open();
    ASSERT_TRUE(h.select("USB HFS"));
    const QPoint point = underEject(h, h.rowOf("USB HFS"), 15);
    QCursor::setPos(point);  // the pointer rests on the last row's bar
    // Removes the disk listed above USB HFS, so rows shift while the pointer rests.
    h.sim.detach(usb);
    ASSERT_TRUE(h.waitForListWhere([&] { return !h.names().contains("USB"); }));
    const CustomTableView* table = h.screen->parTableView();
    EXPECT_EQ(table->rowAtPoint(table->documentView()->mapFromGlobal(point)), h.rowOf("USB HFS"))
        << "the row stays under the pointer";
    h.doubleClick(point);
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "USB HFS");
    expectNothingRan(h);
}

TEST(DiskToolActions, AListThatArrivesBetweenTheTwoClicksOfADoubleClickRunsNothing) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString usb = h.sim.attach("usb-exfat");
    h.sim.attach("usb-hfs");
    h.open();
    const QPoint point = underEject(h, h.rowOf("USB HFS"), 15);
    QCursor::setPos(point);
    // Holds the listing, so the unplug's new list stays pending until the gate opens.
    h.holdVerb("list");
    h.sim.detach(usb);
    ASSERT_TRUE(waitFor([&] { return h.screen->isScanning(); })) << "the unplug's list is held";
    // The held list is released and shown between the two clicks, so the second click meets a
    // changed table.
    BetweenTheClicks arrival([&] {
        h.openGate("list");
        ASSERT_TRUE(h.waitForListWhere([&] { return !h.names().contains("USB"); }));
    });
    h.doubleClick(point);
    EXPECT_TRUE(arrival.ran());
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "USB HFS");
    expectNothingRan(h);
}

TEST(DiskToolActions, OpenShowsTheMountPointInTheFileBrowserAndHelpOpensTheSupportPage) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    QTemporaryDir bin;
    const QString record = bin.filePath("opened");
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + QFile::encodeName(record) + "'\n");
    script.close();
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const testsupport::ScopedEnv path("PATH", bin.path() + ':' + qEnvironmentVariable("PATH"));
    QList<QUrl> addresses;
    // URL opens are collected here instead of leaving the process.
    platform::Workspace::setOpenURLForTesting([&](const QUrl& url) {
        addresses << url;
        return true;
    });
    platform::Bundle::setResourcesFolderForTesting(QStringLiteral(TAVRUN_APP_RESOURCES));
    h.open();

    ASSERT_TRUE(h.select("USB"));
    h.click("open");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(record); }));
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // Open must pass the volume's host path, the simulated /Volumes/USB, to the file browser.
    EXPECT_EQ(QString::fromUtf8(opened.readAll()).trimmed(), h.sim.host("/Volumes/USB"));

    clickButton(h.screen->helpButton());
    EXPECT_EQ(addresses, (QList<QUrl>{QUrl("https://tavrun.example/support/contact/")}));
    // Both test hooks are cleared again so later tests do not inherit them.
    platform::Workspace::setOpenURLForTesting({});
    platform::Bundle::setResourcesFolderForTesting({});
}

TEST(DiskToolActions, UnmountThenMountTheSelectedVolumeByItsIdentifier) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    // The volume's node is the attached disk's identifier with s2 appended; every diskutil call
    // below names it.
    const QString node = h.sim.attach("usb-exfat") + "s2";
    h.open();
    ASSERT_TRUE(h.select("USB"));
    ASSERT_EQ(h.title("mount"), "Unmount");
    // Holding the unmount lets the test inspect the row while the command is still running.
    h.holdVerb("unmount");
    h.click("mount");
    // While it runs the row offers nothing, and a second click sends no command of its own.
    EXPECT_TRUE(h.screen->isBusy(node));
    EXPECT_EQ(h.screen->activityText(node), "Unmounting…");
    for (const char* id : {"open", "mount", "fristaid", "rename", "format", "eject"}) {
        EXPECT_FALSE(h.usable(id)) << id << " while the command runs";
    }
    // A second action while busy; the call list below must still hold exactly one unmount.
    h.screen->mountButtonAction();
    // The list is held before the unmount is released, so the gap between the command ending and
    // the new list can be checked.
    h.holdVerb("list");
    h.openGate("unmount");
    // More than one enumeration means a listing started after the one made on open.
    ASSERT_TRUE(waitFor([&] { return h.screen->isScanning() && h.enumerations() > 1; }));
    EXPECT_FALSE(h.usable("mount")) << "nothing is offered before the list shows the new state";
    h.openGate("list");
    ASSERT_TRUE(h.waitForListWhere([&] {
        return !h.screen->isBusy(node) && h.volume("USB") && h.volume("USB")->volumeMountPoint.isEmpty();
    }));
    EXPECT_EQ(h.title("mount"), "Mount");
    EXPECT_EQ(h.node(node).value("MountPoint"), "");
    EXPECT_EQ(h.diskutilCalls("unmount"), (Calls{{"unmount", node}}));
    EXPECT_TRUE(h.diskutilCalls("mount").isEmpty());
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "USB") << "the volume acted on stays selected";

    // Open and First Aid stay off for an unmounted volume.
    EXPECT_FALSE(h.usable("open"));
    EXPECT_FALSE(h.usable("fristaid"));
    h.click("mount");
    ASSERT_TRUE(
        h.waitForListWhere([&] { return h.volume("USB") && !h.volume("USB")->volumeMountPoint.isEmpty(); }));
    EXPECT_EQ(h.node(node).value("MountPoint"), "/Volumes/USB");
    EXPECT_EQ(h.diskutilCalls("mount"), (Calls{{"mount", node}}));
}

TEST(DiskToolActions, ABusyVolumeThatCannotBeUnmountedSaysWhy) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString node = h.sim.attach("usb-exfat") + "s2";
    // The simulated diskutil refuses to unmount this node.
    h.sim.simctl({"set", node, "Busy", "true"});
    h.open();
    ASSERT_TRUE(h.select("USB"));
    QString message;
    // Captures the text of the error window raised under the "unmount-failed" key.
    h.answers.whenError([&](const QString& text) { message = text; }, h.screen.get(), "unmount-failed");
    h.click("mount");
    ASSERT_TRUE(waitFor([&] { return !message.isEmpty(); }));
    // The name is wrapped in Unicode directional isolates, followed by diskutil's own reason.
    EXPECT_EQ(message, "'\u2068USB\u2069' could not be unmounted.\nVolume USB on " + node +
                           " failed to unmount: dissented by PID 4242 (simbusy)");
    ASSERT_TRUE(h.waitForList());
    // The volume stays mounted after the refusal.
    EXPECT_EQ(h.volume("USB")->volumeMountPoint, "/Volumes/USB");
    EXPECT_TRUE(h.usable("mount")) << "usable again once the command has ended";
}

TEST(DiskToolRename, RenameModeThenSaveRenamesTheVolumeAndTheListFollowsItsMountPoint) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString node = h.sim.attach("usb-exfat") + "s2";
    h.sim.attach("usb-hfs");
    h.open();
    ASSERT_TRUE(h.select("USB"));
    h.typeNewName("Photos");
    EXPECT_EQ(h.screen->focusWidget(), h.renameField()) << "rename mode takes the keyboard";
    EXPECT_FALSE(h.cell(h.screen->selectedIndex())->nameLabel()->isVisible())
        << "the field stands in for the name";
    EXPECT_TRUE(h.usable("save"));
    for (const char* id : {"open", "mount", "fristaid", "rename", "format", "eject"}) {
        EXPECT_FALSE(h.usable(id)) << id << " in rename mode";
    }
    screenshot(h.screen.get(), "screen-renaming");

    // The rename command is held, to show that saving returns at once and leaves the row busy.
    h.holdVerb("rename");
    h.click("save");  // returns while diskutil is held: it runs in the background
    EXPECT_FALSE(h.screen->isRenameEdit());
    EXPECT_TRUE(h.screen->isBusy(node));
    EXPECT_FALSE(h.usable("rename"));
    h.openGate("rename");
    // The list must pick up the new name, along with the mount point that follows it.
    ASSERT_TRUE(h.waitForListWhere([&] { return h.names().contains("Photos"); }));
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "Photos") << "the renamed volume stays selected";
    EXPECT_EQ(h.diskutilCalls("rename"), (Calls{{"rename", node, "Photos"}}));
    EXPECT_EQ(h.volume("Photos")->volumeMountPoint, "/Volumes/Photos")
        << "the list shows the new mount point";
}

TEST(DiskToolRename, TheFieldShowsTheNameTheVolumeWillGetAndTheRowShowsItAsPlainText) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString fat = h.sim.attach("usb-fat32-mbr") + "s1";
    const QString node = h.sim.attach("usb-hfs") + "s2";
    h.open();
    ASSERT_TRUE(h.select("NO NAME"));
    h.typeNewName("my disk");
    // A FAT32 volume takes upper-case names, so the field shows the name already converted.
    EXPECT_EQ(h.renameField()->text(), "MY DISK") << "as a FAT32 volume takes it";
    h.click("save");
    ASSERT_TRUE(h.waitForListWhere([&] { return h.names().contains("MY DISK"); }));
    EXPECT_EQ(h.diskutilCalls("rename"), (Calls{{"rename", fat, "MY DISK"}}));

    // A name full of shell and markup characters. It must reach diskutil as one argument and show
    // as plain text.
    const QString hostile = QStringLiteral("$(touch pwned) `id` \"a\" 'b' \\ ; | & > <b>x</b>");
    ASSERT_TRUE(h.select("USB HFS"));
    h.typeNewName(hostile);
    QTest::keyClick(h.renameField(), Qt::Key_Return);  // Return saves
    ASSERT_TRUE(h.waitForListWhere([&] { return h.names().contains(hostile); }));
    // The whole name is one argument after the node, unchanged.
    EXPECT_EQ(h.diskutilCalls("rename").last(), (QStringList{"rename", node, hostile}));
    // Shown as it is, never as markup.
    const QLabel* label = h.cell(h.rowOf(hostile))->nameLabel();
    EXPECT_EQ(label->text(), hostile);
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // The tooltip, too, holds the name converted from plain text, with no wrapping.
    EXPECT_EQ(label->toolTip(), Qt::convertFromPlainText(hostile, Qt::WhiteSpaceNoWrap));
}

TEST(DiskToolRename, EscapeAnEmptyOrBlankNameOrAnotherRowEndsRenameModeWithoutACommand) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    h.open();
    ASSERT_TRUE(h.select("USB"));
    // Four ways to leave rename mode. Each must drop the typed name without a rename call.
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"Escape", [&] { QTest::keyClick(h.renameField(), Qt::Key_Escape); }},
        {"empty",
         [&] {
             h.renameField()->selectAll();
             QTest::keyClick(h.renameField(), Qt::Key_Backspace);
             h.click("save");
         }},
        {"blank",
         [&] {
             h.typeNewName(" ");
             h.click("save");
         }},
        {"another row", [&] { ASSERT_TRUE(h.select("Macintosh HD")); }},
    };
    // Each way starts from USB selected with "Dropped" typed in.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ASSERT_TRUE(h.select("USB"));
        h.typeNewName("Dropped");
        way.end();
        EXPECT_FALSE(h.screen->isRenameEdit());
        EXPECT_FALSE(h.button("save")->isVisible());
        // After reselecting, the field must show the volume's real name, not the dropped one.
        ASSERT_TRUE(h.select("USB"));
        EXPECT_EQ(h.renameField()->text(), "USB") << "the field shows the name again";
        // Saving the unchanged name sends no command either, as the final check requires.
        h.click("rename");
        h.click("save");
    }
    EXPECT_TRUE(h.diskutilCalls("rename").isEmpty()) << "every typed name was dropped with rename mode";
}
