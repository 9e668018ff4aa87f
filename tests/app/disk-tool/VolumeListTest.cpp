// The list of volumes on a simulated Mac: what each row shows and offers, the loading, slow and unreadable
// states, and the screen in the main window. The list's rules are tested in jobs::VolumeList's own suite.
#include "tests/app/disk-tool/DiskToolHarness.h"

#include "app/disk-tool/VolumeRowCard.h"
#include "app/shell/MainWindowController.h"
#include "platform/Dispatch.h"
#include "platform/NotificationCenter.h"
#include "services/disks/WatchMountUnmount.h"
#include "services/jobs/VolumeRules.h"
#include "services/utilities/KVPublicUtilities.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/NamedImage.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/controls/DiskSizeProgress.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/CustomTableView.h"
#include "ui-kit/tables/TROverlayScroller.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QFontMetrics>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

using namespace disktooltest;

namespace {

// Button ids in the order expectOffer collects them; every expected list handed to it must keep
// this order, since the comparison is plain list equality.
const QStringList kRowButtons{"open", "mount", "fristaid", "rename", "format", "eject", "save"};

// The usable buttons of the selected row, and the Mount button's title.
void expectOffer(Harness& h, const QString& name, const QStringList& usable, const QString& mountTitle) {
    // Labels every failure below with the volume's name, as one test calls this helper for several
    // rows.
    SCOPED_TRACE(name.toStdString());
    // An ASSERT in a void helper returns from the helper only; the calling test goes on with its
    // next expectOffer.
    ASSERT_TRUE(h.select(name));
    QStringList offered;
    for (const QString& id : kRowButtons) {
        // Harness::usable takes a C string, so each id is converted to Latin-1 first; only usable
        // buttons are collected, in kRowButtons order.
        if (h.usable(id.toLatin1().constData())) {
            offered << id;
        }
    }
    EXPECT_EQ(offered, usable);
    // The "mount" button toggles its title: a mounted volume shows "Unmount" and an unmounted one
    // "Mount", as the calls below expect.
    EXPECT_EQ(h.title("mount"), mountTitle);
}

}  // namespace

TEST(DiskToolList, RowsShowTheirVolumeAndTheSelectedRowAloneIsTallWithTheButtonsItsVolumeOffers) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    // Three USB presets after the root volume; the rows come back in this order, as the ASSERT on
    // names shows.
    h.sim.attach("usb-exfat");
    // A name on two lines, and too long for its place.
    const QString longName = "Photos\n" + QString(80, u'W') + "2023";
    h.sim.attach("usb-hfs", {"--name", longName});
    h.sim.attach("usb-apfs");
    // Unmounting the APFS volume through the simulated diskutil yields one unmounted row, whose
    // size text and offered buttons are checked below.
    ASSERT_EQ(h.sim.run("/usr/sbin/diskutil", {"unmount", h.identifierOf("USB APFS")}).exitCode, 0);
    h.open();
    ASSERT_EQ(h.names(), (QStringList{"Macintosh HD", "USB", longName, "USB APFS"}));
    screenshot(h.screen->window(), "screen-intel-10.12-hfs");
    const QLabel* elided = h.cell(2)->nameLabel();
    // The label shows the newline as a visible character, drops characters from the middle with an
    // ellipsis and keeps both ends of the name.
    EXPECT_TRUE(elided->text().startsWith(QStringLiteral("Photos\u2424")) && elided->text().contains(u'…') &&
                elided->text().endsWith("2023"))
        << elided->text().toStdString() << " on one line";
    // The elided text must fit in the label's width when measured in the label's own font.
    EXPECT_LE(QFontMetrics(elided->font()).horizontalAdvance(elided->text()), elided->width());
    // The tooltip carries the whole name, passed through kit::visibleText and turned into
    // non-wrapping rich text.
    EXPECT_EQ(elided->toolTip(), Qt::convertFromPlainText(kit::visibleText(longName), Qt::WhiteSpaceNoWrap));
    CustomTableView* table = h.screen->parTableView();
    // Row 0 is selected after a load, so it alone is tall: 88 pixels against 48 for the others,
    // each plus the table's intercell height.
    EXPECT_EQ(table->rectOfRow(0).height(), 88 + CustomTableView::kIntercellHeight);
    EXPECT_EQ(table->rectOfRow(1).height(), 48 + CustomTableView::kIntercellHeight);
    EXPECT_EQ(table->rowNum(), 0) << "the first row is highlighted after a load";

    disktool::VolumeRowCard* usbCell = h.cell(1);
    EXPECT_EQ(usbCell->typeLabel()->text(), "ExFAT");
    EXPECT_TRUE(usbCell->sizeLabel()->text().endsWith("/31.79 GB"));
    // The root volume's bar must be filled by the same filledWidthFor computation with 220 and
    // that volume's used percent.
    EXPECT_FLOAT_EQ(h.cell(0)->capacityBar()->filledWidth(),
                    DiskSizeProgress::filledWidthFor(220, jobs::usedPercent(*h.volume("Macintosh HD"))));
    // An unmounted volume's size label is "Not mounted, " followed by the volume's total size
    // text.
    EXPECT_EQ(h.cell(3)->sizeLabel()->text(), "Not mounted, " + h.volume("USB APFS")->volumeTotalSize);
    // Casting each index to the Button enum covers every button up to kButtonCount; row 1 is not
    // selected here, so none may be visible.
    for (int button = 0; button < disktool::VolumeRowCard::kButtonCount; ++button) {
        EXPECT_FALSE(usbCell->button(static_cast<disktool::VolumeRowCard::Button>(button))->isVisible())
            << button << " on an unselected row";
    }
    // Icons are compared as images, the USB volume against "ic_repair_usb" and the root volume
    // against "ic_repair_os".
    EXPECT_EQ(h.cell(1)->iconView()->pixmap().toImage(),
              kit::NamedImage::imageNamed("ic_repair_usb").pixmap().toImage());
    EXPECT_EQ(h.cell(0)->iconView()->pixmap().toImage(),
              kit::NamedImage::imageNamed("ic_repair_os").pixmap().toImage());

    // The root volume offers only Open and First Aid; a mounted volume's Mount button reads
    // "Unmount".
    expectOffer(h, "Macintosh HD", {"open", "fristaid"}, "Unmount");
    expectOffer(h, "USB APFS", {"mount", "rename", "format", "eject"}, "Mount");
    expectOffer(h, "USB", {"open", "mount", "fristaid", "rename", "format", "eject"}, "Unmount");
    // The last expectOffer selected "USB" in row 1, so the tall height has moved from row 0 to row
    // 1.
    EXPECT_EQ(table->rectOfRow(0).height(), 48 + CustomTableView::kIntercellHeight);
    EXPECT_EQ(table->rectOfRow(1).height(), 88 + CustomTableView::kIntercellHeight);
    EXPECT_EQ(table->rowNum(), 1);
    // Up from row 1 selects row 0.
    QTest::keyClick(h.screen->parTableView(), Qt::Key_Up);
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "Macintosh HD") << "the arrow keys select";
}

// A right-to-left name starts where every name does, beside its icon, not at the far end of its label.
TEST(DiskToolList, ARightToLeftNameStartsBesideItsIcon) {
    // A card with no parent, sized as an unselected row, shows one volume outside any table.
    disktool::VolumeRowCard card(nullptr);
    card.resize(700, 48);
    VolumeObj volume;
    volume.volumeName = QStringLiteral("\u05D2\u05D9\u05D1\u05D5\u05D9 2");
    volume.diskType = QStringLiteral("ExFAT");
    card.showVolume(volume, false, {});
    const QImage shown = card.nameLabel()->grab().toImage();
    // first starts at the image width, meaning no ink found yet; the outer loop stops at the first
    // column that sets it.
    int first = shown.width();
    for (int x = 0; x < shown.width() && first == shown.width(); ++x) {
        for (int y = 0; y < shown.height(); ++y) {
            // A pixel counts as ink when it is mostly opaque (alpha above 128) and dark (lightness
            // below 160).
            first =
                shown.pixelColor(x, y).alpha() > 128 && shown.pixelColor(x, y).lightness() < 160 ? x : first;
        }
    }
    // The leftmost ink must lie within 20 pixels of the label's left edge; a name drawn at the far
    // end of a 700-pixel card would start far to the right.
    EXPECT_LT(first, 20);
}

TEST(DiskToolList, ALongListScrollsUnderItsOverlayScrollerAndAReloadKeepsItsRowsAndPlace) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    // Eight volumes plus the root volume make nine rows, more than the table shows at once.
    for (int disk = 1; disk <= 8; ++disk) {
        h.sim.attach("usb-hfs", {"--name", QStringLiteral("Disk %1").arg(disk)});
    }
    h.open();
    ASSERT_EQ(h.names().size(), 9);
    const CustomTableView* table = h.screen->parTableView();
    // qobject_cast yields null unless the vertical bar is a TROverlayScroller, which stops the
    // test at the ASSERT below.
    auto* scroller = qobject_cast<TROverlayScroller*>(table->scrollView()->verticalScrollBar());
    ASSERT_TRUE(scroller);
    EXPECT_EQ(table->documentView()->width(), 712) << "the rows keep the full width under the scroller";
    for (int row = 0; row < 9; ++row) {
        // Each row's size text ends left of the scroller, so the overlay never covers it.
        EXPECT_LT(h.cell(row)->sizeLabel()->geometry().right(), scroller->geometry().left()) << row;
    }
    screenshot(h.screen.get(), "long-list");

    // Scrolling to the end first makes the saved place nonzero, so keeping it across the reload is
    // a real check.
    scroller->setValue(scroller->maximum());
    ASSERT_TRUE(h.select("Disk 8"));
    // The rename edit started here must survive the reload, as checked at the end.
    h.click("rename");
    const int place = scroller->value();
    ASSERT_GT(place, 0);
    // holdVerb stops the simulated "list" read at a gate, keeping the screen mid-scan until
    // openGate.
    h.holdVerb("list");
    // A mount notification makes the screen read the list again, as the wait for isScanning
    // confirms.
    platform::NotificationCenter::defaultCenter().post(RZVolumeMountNotification);
    ASSERT_TRUE(waitFor([&] { return h.screen->isScanning(); }));
    EXPECT_EQ(table->numberOfRows(), 9) << "the rows stay while the list is read";
    EXPECT_FALSE(h.screen->loadProView()->isVisible());
    h.openGate("list");
    ASSERT_TRUE(h.waitForList());
    EXPECT_EQ(scroller->value(), place) << "the list keeps its place";
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "Disk 8");
    EXPECT_TRUE(h.screen->isRenameEdit()) << "an unchanged list changes nothing";
}

TEST(DiskToolList, SaysWhenTheListIsSlowUnreadableOrCouldNotBeRefreshedAndKeepsItsRows) {
    Harness h(QStringLiteral("intel-10.12-hfs"));
    h.sim.attach("usb-exfat");
    h.holdVerb("list");
    // The screen is built and loaded by hand while the list is held, so its first load stays
    // pending.
    h.screen = std::make_unique<RepairDiskViewController>();
    h.screen->show();
    h.screen->loadData();
    // With no rows yet, the loading view shows over an empty table.
    EXPECT_TRUE(h.screen->loadProView()->isVisible());
    EXPECT_EQ(h.screen->parTableView()->numberOfRows(), 0);
    // The status line shows only after the read has stayed held a while, so the test waits for it.
    ASSERT_TRUE(waitFor([&] { return h.screen->listStatus()->isVisible(); }))
        << "a slow list says it is still being read";
    EXPECT_EQ(h.screen->listStatus()->text(), "Still reading the list of volumes…");
    screenshot(h.screen.get(), "screen-loading");
    h.openGate("list");
    ASSERT_TRUE(h.waitForListWhere([&] { return !h.names().isEmpty(); }));
    EXPECT_FALSE(h.screen->loadProView()->isVisible());
    EXPECT_FALSE(h.screen->listStatus()->isVisible());

    // A first list that cannot be read: the screen says so and offers to try again.
    h.sim.addFault({{"Tool", "diskutil"}, {"Verb", "list"}, {"Action", "exit"}, {"Times", 1}});
    // Replacing h.screen destroys the earlier screen; the new screen's first load meets the fault.
    h.screen = std::make_unique<RepairDiskViewController>();
    h.screen->show();
    h.screen->loadData();
    ASSERT_TRUE(h.waitForListWhere([&] { return h.screen->unreadableView()->isVisible(); }));
    EXPECT_FALSE(h.screen->loadProView()->isVisible());
    screenshot(h.screen.get(), "list-unreadable");
    clickButton(h.screen->tryAgainButton());
    ASSERT_TRUE(h.waitForListWhere([&] { return !h.names().isEmpty(); }));
    EXPECT_EQ(h.names(), (QStringList{"Macintosh HD", "USB"}));
    EXPECT_FALSE(h.screen->unreadableView()->isVisible());

    // A later list that cannot be read keeps the rows and says the list could not be refreshed.
    ASSERT_TRUE(h.select("USB"));
    // A second one-time fault, now for a reload of a list that already has rows.
    h.sim.addFault({{"Tool", "diskutil"}, {"Verb", "list"}, {"Action", "exit"}, {"Times", 1}});
    // Waiting for the count of list reads to grow proves the faulted reload ran before the rows
    // are checked.
    const int reads = h.enumerations();
    platform::NotificationCenter::defaultCenter().post(RZVolumeMountNotification);
    ASSERT_TRUE(h.waitForListWhere([&] { return h.enumerations() > reads; }));
    EXPECT_EQ(h.names(), (QStringList{"Macintosh HD", "USB"}));
    EXPECT_EQ(h.screen->selectedVolume()->volumeName, "USB");
    EXPECT_FALSE(h.screen->unreadableView()->isVisible());
    EXPECT_TRUE(h.screen->listStatus()->isVisible());
    EXPECT_EQ(h.screen->listStatus()->text(), "The list of volumes could not be refreshed.");
    screenshot(h.screen.get(), "list-not-refreshed");
    // A new disk triggers a reload that succeeds, and a successful read clears the status line.
    h.sim.attach("usb-fat32-mbr");
    ASSERT_TRUE(h.waitForListWhere([&] { return h.names().contains("NO NAME"); }));
    EXPECT_FALSE(h.screen->listStatus()->isVisible());
}

TEST(DiskToolInMainWindow, TheDiskToolTabShowsTheScreenWithItsListLoadedAtStart) {
    // A simulated Mac built directly, since this test drives the whole main window rather than the
    // Harness.
    testsupport::SimMac sim("intel-10.12-hfs");
    sim.attach("usb-exfat", {"--name", "MyUSB"});
    StatusAttachedWindow::setSystemVersionFunction(&KVPublicUtilities::getSystemVersion);
    // Short delays for every RepairDiskViewController; they are reset to defaults at the test's
    // end.
    RepairDiskViewController::setDelaysForTesting(fastDelays());
    {
        // The controller lives in this block, so it is destroyed before the wait on the global
        // queue.
        MainWindowController controller;
        TCImageWindow* window = controller.window();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        RepairDiskViewController* screen = controller.repairDiskVC();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->parentWidget(), controller.diskTool());
        ASSERT_TRUE(waitFor(
            [&] {
                // Loaded means no scan running, no reload pending and at least one volume, within
                // kListLoadMs.
                return !screen->isScanning() && !screen->isReloadPending() && !screen->allVolumes().empty();
            },
            kListLoadMs))
            << "the list loads at start, before the tab is shown";
        controller.TopDiskToolButtonAction();
        EXPECT_TRUE(screen->isVisible());
        const QSize size = window->size();
        // The window's standard button with index 2 is clicked; the fixed layout must neither
        // maximize nor change size.
        clickButton(window->standardWindowButton(2));
        EXPECT_FALSE(window->isMaximized()) << "a fixed layout keeps its size";
        EXPECT_EQ(window->size(), size);
        screenshot(window, "main-window-disk-tool");
    }
    // Waits up to a minute for the global queue to go idle, so no background work from the closed
    // window outlives the test.
    EXPECT_TRUE(platform::waitForGlobalQueue(std::chrono::minutes(1)));
    RepairDiskViewController::setDelaysForTesting({});
}
