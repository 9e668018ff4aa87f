// Formatting from the selected row: the confirmation, the type menu, the two roads (APFS volumes are renamed
// and reformatted, the others erased to the chosen type), the formatting and result views, Stop, and the
// volume the user chose staying the one that is erased. The format's own rules are tested below the screen.
#include "tests/app/disk-tool/DiskToolHarness.h"

#include "app/disk-tool/FormatEndViewController.h"
#include "app/disk-tool/FormatTypeViewController.h"
#include "app/disk-tool/FormatingViewController.h"
#include "app/disk-tool/MakeSureFormatViewController.h"
#include "platform/Dispatch.h"
#include "platform/FileSystem.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/RPAAttachedWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace disktooltest;

namespace {

// A file on the volume, which an erase removes.
QString putFile(const QString& mountPoint) {
    // The file stands for the volume's data: the road test checks at its end that this path no
    // longer exists.
    const QString path = mountPoint + QStringLiteral("/keep.txt");
    EXPECT_TRUE(platform::FileSystem::writeAtomically(path, "kept\n"));
    return path;
}

// Sets what the user types and, when `menu` is a row, chooses that type in the menu, then continues.
void confirm(MakeSureFormatViewController& dialog, const QString& name, int menu = -1) {
    // The default of -1 leaves the dialog's type as it is, so only the typed name changes.
    if (menu >= 0) {
        clickButton(dialog.typeSelectBut());
        // An ASSERT returns from this helper only: with no menu, the name is never set and OK is
        // never pressed, so the dialog stays up.
        ASSERT_TRUE(dialog.formatTypeVC()) << "the type menu opens";
        // `menu` is a row of the type menu; on the road table, row 1 goes with the erase type
        // "MS-DOS FAT32".
        QTest::mouseClick(dialog.formatTypeVC()->view(menu), Qt::LeftButton);
    }
    // setText replaces the suggested name wholly, as a user typing over it would.
    dialog.nameTextFiled()->setText(name);
    clickButton(dialog.okButton());
}

// The result view's title, once it has been dismissed with "OK".
void collectResult(Harness& h, QString& title, const QString& screenshotName = {}) {
    // `title` is captured by reference and written later, inside the result view's modal run, so
    // the caller's string must live until its wait ends.
    h.answers.when<FormatEndViewController>([&title, screenshotName](FormatEndViewController& end) {
        title = end.titleLabel()->text();
        if (!screenshotName.isEmpty()) {
            screenshot(end.window(), screenshotName);
        }
        // Dismissing ends the result view's modal run; until then the title stays empty.
        clickButton(end.closeButton());
    });
}

// One road: the device the simulated Mac attaches, the name it is listed under, what the user
// chooses and types, and what diskutil and the list should show afterwards.
struct Road {
    const char* label;
    const char* device;
    const char* listed;
    int menu;  // the type chosen in the menu
    const char* typed;
    const char* type;        // the file-system argument of the erase (none on the APFS road)
    // FAT32 gets the typed name in capitals ("my stick" is sent as "MY STICK"); on the APFS road
    // it goes as typed.
    const char* sent;        // the name the erase gets
    const char* fileSystem;  // what the list shows afterwards
};

// gtest finds this printer by argument lookup, so a failing road is reported by its label.
void PrintTo(const Road& road, std::ostream* out) {
    *out << road.label;
}

// TEST_P needs a fixture class; this one adds nothing to TestWithParam.
class DiskToolFormatRoad : public ::testing::TestWithParam<Road> {};

}  // namespace

TEST_P(DiskToolFormatRoad, ErasesTheChosenVolumeAndTheListShowsIt) {
    const Road& road = GetParam();
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach(QLatin1String(road.device));
    h.open();
    const QString listed = QLatin1String(road.listed);
    ASSERT_TRUE(h.volume(listed));
    // A copy, so the volume's path, type and mount point stay as they were before the erase,
    // whatever the reload does to the list's entries.
    const VolumeObj before = *h.volume(listed);
    const QString file = putFile(before.volumeMountPoint);
    const QString sent = QString::fromUtf8(road.sent);

    ASSERT_TRUE(h.select(listed));
    QString shownType;
    // The answer is queued before the click, because the dialog runs modally inside the click and
    // only a waiting answer can act in it.
    h.answers.when<MakeSureFormatViewController>([&](MakeSureFormatViewController& dialog) {
        shownType = dialog.typeLabel()->text();
        // A null erase type marks the APFS road.
        if (road.type) {
            confirm(dialog, QString::fromUtf8(road.typed), road.menu);
        } else {
            dialog.selectFormatbyType(road.menu);  // as if it could be chosen: the type plays no part
            confirm(dialog, QString::fromUtf8(road.typed));
        }
    });
    QString result;
    collectResult(h, result);
    h.click("format");
    // Both are needed: a non-empty result means the result view was dismissed, and the sent name
    // in the list means the reload after the erase has ended.
    ASSERT_TRUE(h.waitForListWhere([&] { return !result.isEmpty() && h.names().contains(sent); }));
    EXPECT_EQ(result, "Format completed");
    // `shownType` was read before confirm touched the menu, so it is the type the dialog opened
    // with.
    EXPECT_EQ(shownType, before.diskType) << "the volume's own type unless the menu changes it";
    EXPECT_FALSE(runningDialog<FormatingViewController>());
    if (road.type) {
        // The erase gets the file system, the name and the device path, in that order.
        EXPECT_EQ(h.diskutilCalls("eraseVolume"),
                  (Calls{{"eraseVolume", QLatin1String(road.type), sent, "/dev/" + before.volumePath}}));
    } else {
        // On the APFS road, the volume is renamed and then reformatted, with no erase at all.
        EXPECT_EQ(h.diskutilCalls("rename"), (Calls{{"rename", before.volumePath, sent}}));
        EXPECT_EQ(h.diskutilCalls("reformat"), (Calls{{"reformat", before.volumePath}}));
        EXPECT_TRUE(h.diskutilCalls("eraseVolume").isEmpty());
    }
    EXPECT_EQ(h.volume(sent)->diskType, QLatin1String(road.fileSystem));
    EXPECT_FALSE(platform::FileSystem::exists(file));
}

// The third argument names each case by its label, giving suite names such as
// Roads/DiskToolFormatRoad.ErasesTheChosenVolumeAndTheListShowsIt/ExFatToFat32.
INSTANTIATE_TEST_SUITE_P(Roads, DiskToolFormatRoad,
                         ::testing::Values(Road{"ExFatToFat32", "usb-exfat", "USB", 1, "my stick",
                                                "MS-DOS FAT32", "MY STICK", "MS-DOS FAT32"},
                                           Road{"ApfsWithFat32Chosen", "usb-apfs", "USB APFS", 1,
                                                "Time Machine", nullptr, "Time Machine", "APFS"}),
                         [](const auto& param) { return std::string(param.param.label); });

// An exFAT volume, whose type the menu can change, and an APFS one, which keeps its type.
TEST(DiskToolFormat, TheConfirmationShowsTheVolumeAndCancelChangesNothing) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    h.sim.attach("usb-apfs");
    h.open();
    ASSERT_TRUE(h.select("USB"));
    h.answers.when<MakeSureFormatViewController>([&h](MakeSureFormatViewController& dialog) {
        EXPECT_EQ(dialog.nameLabel()->text(), "Format '\u2068USB\u2069'?");
        EXPECT_EQ(dialog.nodeLabel()->text(),
                  "All data on '\u2068USB\u2069' will be deleted after format, do you want to format it?");
        EXPECT_EQ(dialog.nameTextFiled()->text(), "USB");
        EXPECT_FALSE(dialog.nameTextFiled()->isReadOnly()) << "editable once the dialog is up";
        EXPECT_EQ(dialog.typeLabel()->text(), "ExFAT");
        EXPECT_TRUE(dialog.openImageV()->isVisible());
        EXPECT_TRUE(dialog.typeSelectBut()->isEnabled());
        screenshot(dialog.window(), "format-confirm");
        screenshotOver(h.screen.get(), dialog.window(), "format-confirm-over-list");
        clickButton(dialog.typeSelectBut());
        ASSERT_TRUE(dialog.sortAttachedWindow());
        screenshot(dialog.sortAttachedWindow(), "format-type-menu");
        // The menu as it lies over the confirmation, a window of its own.
        QWidget* menu = dialog.sortAttachedWindow();
        // The united frame holds both windows, and each grab is drawn relative to its top left: a
        // dialog at (100,100) and a menu at (150,180) give (0,0) and (50,80) in the picture.
        const QRect area = dialog.window()->frameGeometry().united(menu->frameGeometry());
        QImage both(area.size(), QImage::Format_ARGB32_Premultiplied);
        // A transparent fill keeps the gaps outside both windows empty, so the desktop grey shows
        // through them.
        both.fill(Qt::transparent);
        QPainter painter(&both);
        painter.drawImage(dialog.window()->pos() - area.topLeft(), dialog.window()->grab().toImage());
        painter.drawImage(menu->pos() - area.topLeft(), menu->grab().toImage());
        painter.end();
        // The screenshot helper takes a widget, so the composite picture is put in a label of its
        // own size.
        QLabel picture;
        picture.setPixmap(QPixmap::fromImage(both));
        picture.resize(both.size());
        screenshot(&picture, "format-confirm-menu-open");
        // "No" cancels, which should leave every diskutil verb unrun.
        clickButton(dialog.noButton());
    });
    h.click("format");
    ASSERT_TRUE(h.select("USB APFS"));
    h.answers.when<MakeSureFormatViewController>([](MakeSureFormatViewController& dialog) {
        EXPECT_EQ(dialog.typeLabel()->text(), "APFS");
        EXPECT_FALSE(dialog.openImageV()->isVisible());
        EXPECT_FALSE(dialog.typeSelectBut()->isEnabled()) << "an APFS volume keeps its type";
        // The type is drawn in black at 60% opacity, the dimmed look of a type that cannot change.
        EXPECT_EQ(dialog.typeLabel()->palette().color(QPalette::WindowText), QColor::fromRgbF(0, 0, 0, 0.6f));
        screenshot(dialog.window(), "format-confirm-apfs");
        clickButton(dialog.noButton());
    });
    h.click("format");
    // Both answers were taken, so both dialogs ran and were cancelled.
    EXPECT_EQ(h.answers.pending(), 0);
    // Twice the wait for the formatting view, started after any such wait: a view would be up by its end.
    QCoreApplication::sendPostedEvents();
    QTimer passed;
    passed.setSingleShot(true);
    passed.start(fastDelays().formatingView * 2);
    ASSERT_TRUE(waitFor([&] { return !passed.isActive(); }, 10000)) << "the wait for the formatting view";
    EXPECT_FALSE(runningDialog<FormatingViewController>());
    EXPECT_FALSE(runningDialog<FormatEndViewController>());
    // None of the three roads' verbs ran.
    for (const char* verb : {"eraseVolume", "reformat", "rename"}) {
        EXPECT_TRUE(h.diskutilCalls(verb).isEmpty()) << verb;
    }
}

TEST(DiskToolFormat, AListReloadDuringTheConfirmationKeepsTheVolumeTheUserChose) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    const QString node = h.sim.attach("usb-exfat") + "s2";
    h.open();
    ASSERT_TRUE(h.select("USB"));
    h.answers.when<MakeSureFormatViewController>([&](MakeSureFormatViewController& dialog) {
        // A new device while the confirmation is up makes the list reload under the open dialog.
        h.sim.attach("usb-hfs");
        ASSERT_TRUE(h.waitForListWhere([&] { return h.names().contains("USB HFS"); }));
        ASSERT_EQ(h.screen->selectedVolume()->volumeName, "USB") << "the reload keeps the selection";
        // A different row is chosen after the reload, yet the erase checked below still goes to
        // the USB volume the confirmation was opened for.
        ASSERT_TRUE(h.select("Macintosh HD"));
        confirm(dialog, "Wiped");
    });
    QString result;
    collectResult(h, result);
    h.click("format");
    ASSERT_TRUE(h.waitForListWhere([&] { return !result.isEmpty() && h.names().contains("Wiped"); }));
    EXPECT_EQ(result, "Format completed");
    // No menu row was chosen, so the volume's own type, ExFAT, is the erase's file system.
    EXPECT_EQ(h.diskutilCalls("eraseVolume"), (Calls{{"eraseVolume", "ExFAT", "Wiped", "/dev/" + node}}));
    EXPECT_EQ(h.names(), (QStringList{"Macintosh HD", "Wiped", "USB HFS"}));
}

TEST(DiskToolFormat, TheFormattingViewShowsWhileTheEraseRunsAndClosesWhenItEnds) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    // The erase is held, so the formatting view has time to come up while it runs.
    h.holdVerb("eraseVolume");
    h.open();
    ASSERT_TRUE(h.select("USB"));
    h.answers.when<MakeSureFormatViewController>(
        [](MakeSureFormatViewController& dialog) { confirm(dialog, "Slow"); });
    bool seen = false;
    h.answers.when<FormatingViewController>([&](FormatingViewController& view) {
        seen = true;
        screenshot(view.window(), "format-formatting");
        // The gate is opened from inside the view's run; while it stays shut, the erase cannot end
        // and the list wait times out.
        h.openGate("eraseVolume");
    });
    QString result;
    // Only this test saves a picture of the result view, under "format-completed".
    collectResult(h, result, "format-completed");
    h.click("format");
    ASSERT_TRUE(h.waitForListWhere([&] { return !result.isEmpty() && h.names().contains("Slow"); }));
    EXPECT_TRUE(seen);
    EXPECT_EQ(result, "Format completed");
    EXPECT_FALSE(runningDialog<FormatingViewController>());
}

TEST(DiskToolFormat, EscapeInTheFormattingViewStopsAHungStepAndTheResultSaysTheVolumeWasNotErased) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-apfs");
    // The identifier is looked up before the screen opens; the header counts this lookup among the
    // list runs.
    const QString node = h.identifierOf("USB APFS");
    h.sim.addFault({{"Tool", "diskutil"}, {"Verb", "reformat"}, {"Action", "hang"}, {"IgnoreSigterm", true}});
    h.open();
    ASSERT_TRUE(h.select("USB APFS"));
    h.answers.when<MakeSureFormatViewController>(
        [](MakeSureFormatViewController& dialog) { confirm(dialog, "Wiped"); });
    h.answers.when<FormatingViewController>([&](FormatingViewController& view) {
        // The test waits until the reformat is running, so Escape meets a step that is in
        // progress.
        ASSERT_TRUE(waitFor([&] { return !h.diskutilCalls("reformat").isEmpty(); }));
        EXPECT_EQ(h.screen->activityText(node), "Formatting…");
        screenshot(view.window(), "format-hung");
        // Key clicks go to the active window, so the view's window is made active first.
        QApplication::setActiveWindow(view.window());
        QTest::keyClick(&view, Qt::Key_Return);
        EXPECT_TRUE(view.stopBut()->isUsable()) << "Return presses nothing: nothing is drawn as the default";
        QTest::keyClick(&view, Qt::Key_Escape);
        EXPECT_FALSE(view.stopBut()->isUsable()) << "Escape stops";
        // If Escape did not stop it, the button ends the hung run, so the waits below still
        // finish.
        if (view.stopBut()->isUsable()) {
            clickButton(view.stopBut());  // the format must end all the same
        }
    });
    QString result;
    QString message;
    h.answers.when<FormatEndViewController>([&](FormatEndViewController& end) {
        result = end.titleLabel()->text();
        message = end.messageLabel()->text();
        screenshot(end.window(), "format-stopped");
        clickButton(end.closeButton());
    });
    h.click("format");
    ASSERT_TRUE(h.waitForListWhere([&] { return !result.isEmpty(); }));
    EXPECT_EQ(result, "Format stopped");
    EXPECT_EQ(message, "The format was stopped before the volume was erased: its data is unchanged.");
    EXPECT_EQ(h.screen->activityText(node), "Format stopped");
    // The name is read from the simulated Mac's inventory, not from the screen's list.
    EXPECT_EQ(h.node(node).value("VolumeName"), "USB APFS") << "the volume keeps its name";
    EXPECT_TRUE(h.usable("format")) << "the volume stays selected and usable again";
}

TEST(DiskToolFormat, TheFormattingViewNeverOpensForAnEraseThatEndedBeforeIt) {
    RepairDiskViewController::Delays delays = fastDelays();
    // With a delay of zero, the formatting view's start is due at once, which is the closest it
    // can come to the erase's end.
    delays.formatingView = std::chrono::milliseconds(0);
    Harness h(QStringLiteral("intel-10.12-hfs"), delays);
    h.sim.attach("usb-exfat");
    h.open();
    ASSERT_TRUE(h.select("USB"));
    h.answers.when<MakeSureFormatViewController>([&](MakeSureFormatViewController& dialog) {
        confirm(dialog, "Quick");
        // The gate: the main thread serves nothing until the erase has ended and queued its end, so the
        // end is handled before the view's delayed start.
        ASSERT_TRUE(platform::waitForGlobalQueue(std::chrono::minutes(1))) << "waited for the erase to end";
        // Exactly one erase ran while the main thread was held.
        ASSERT_EQ(h.diskutilCalls("eraseVolume").size(), 1) << "the erase ran behind the gate";
    });
    bool formattingRan = false;
    h.answers.when<FormatingViewController>([&](FormatingViewController& view) {
        formattingRan = true;
        // Closing the view ends its modal run, so if it ever opens, the test fails on the flag
        // instead of hanging.
        view.closeWindow();
    });
    QString result;
    collectResult(h, result);
    h.click("format");
    ASSERT_TRUE(h.waitForListWhere([&] { return !result.isEmpty() && h.names().contains("Quick"); }))
        << "waited for the result and the erased volume in the list";
    EXPECT_EQ(result, "Format completed");
    // The result still came in even though no formatting view was shown.
    EXPECT_FALSE(formattingRan);
}
