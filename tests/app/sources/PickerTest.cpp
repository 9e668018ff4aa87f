#include "app/sources/DiskListViewController.h"
#include "app/sources/DiskPickerPopover.h"
#include "app/sources/NameLabel.h"
#include "app/sources/PanelSteps.h"
#include "app/sources/SelectDiskViewController.h"
#include "app/sources/SelectValueView.h"
#include "platform/Dispatch.h"
#include "tests/app/sources/SourcesTestSupport.h"
#include "tests/support/SimMac.h"
#include "tests/support/kit/KitTestSupport.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/controls/DiskSizeProgress.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/tables/TROverlayScroller.h"
#include "ui-kit/windows/PopoverGeometry.h"
#include "ui-kit/windows/QNPopoverController.h"
#include "ui-kit/windows/QNPopoverWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using sourcestest::Screen;
using sourcestest::waitFor;

QStringList texts(const QList<QLabel*>& labels) {
    QStringList list;
    for (const QLabel* label : labels) {
        list << label->text();
    }
    return list;
}

QStringList names(const SelectDiskViewController& picker) {
    QStringList list;
    for (const DiskListViewController* tile : picker.tiles()) {
        list << tile->nameLabel()->text();
    }
    return list;
}

// The list waits for every drive, however busy the machine: it shows in the order of the enumeration.
void waitForEveryDrive() {
    SelectDiskViewController::setLateAfterForTesting(std::chrono::minutes(1));
}

void load(SelectDiskViewController& picker) {
    picker.show();
    ASSERT_TRUE(picker.isLoading());
    ASSERT_TRUE(waitFor([&] { return !picker.isLoading(); }));
}

using ListRun = SelectDiskViewController::Run;

struct LayoutRow {
    QList<ListRun> runs;
    bool onlyShowEx;
    qreal height;
    QList<qreal> headingYs;
    qreal lastTileY;  // -1: no tile
};

TEST(PickerLayout, HeightsHeadingsAndTilesFollowTheRunsAndTheMode) {
    const LayoutRow rows[] = {
        {{{false, 2}, {true, 1}}, false, 400, {380, 229}, 165},  // three volumes: the least height
        {{{false, 3}, {true, 4}}, false, 498, {478, 263}, 7},    // seven: 64 x 7 + 50
        {{{true, 2}}, false, 400, {357}, 229},                   // no internal drive: its heading's room
        {{{true, 2}}, true, 400, {380}, 254},                    // external whole disks: compact offsets
        {{}, false, 400, {}, -1},                                // nothing found: no headings
        // Late runs go below, under a heading of their own.
        {{{false, 1}, {true, 2}, {false, 1}}, false, 400, {380, 293, 149}, 78},
        {{{true, 1}, {false, 1}}, false, 400, {357, 277}, 206},
        {{{false, 6}, {true, 1}, {false, 1}}, false, 578, {558, 151, 71}, 0},  // taller than 64 x 8 + 50
    };
    for (const LayoutRow& row : rows) {
        SCOPED_TRACE(testing::Message() << row.runs.size() << " runs, " << row.height);
        const auto layout = SelectDiskViewController::layoutFor(row.runs, row.onlyShowEx);
        EXPECT_EQ(layout.height, row.height);
        QList<qreal> headingYs;
        for (const QRectF& heading : layout.headings) {
            headingYs.append(heading.y());
        }
        EXPECT_EQ(headingYs, row.headingYs);
        qsizetype count = 0;
        for (const ListRun& run : row.runs) {
            count += run.count;
        }
        EXPECT_EQ(layout.tiles.size(), count);
        EXPECT_EQ(layout.tiles.isEmpty() ? -1 : layout.tiles.last().y(), row.lastTileY);
    }
}

TEST(PickerTile, IconsAndBarsFollowTheVolume) {
    const struct {
        bool ejectable;
        const char* mountPoint;
        const char* icon;
    } icons[] = {{false, "/", "ic_os"},
                 {true, "/Volumes/USB", "ic_usb"},
                 {true, "/", "ic_usb"},
                 {false, "/Volumes/Data", "ic_disk"}};
    for (const auto& row : icons) {
        VolumeObj volume;
        volume.bCanEject = row.ejectable;
        volume.volumeMountPoint = QLatin1String(row.mountPoint);
        EXPECT_EQ(DiskListViewController::iconName(volume, false), QLatin1String(row.icon));
        EXPECT_EQ(DiskListViewController::iconName(volume, true),
                  QLatin1String(row.icon) + QStringLiteral("_sel"));
    }
    const struct {
        qint64 total;
        qint64 free;
        float value;
    } bars[] = {{100, 25, 75}, {100, 100, 0}, {3, 1, 67}, {100, 150, 100}, {0, 500, 0}, {0, 0, 0}};
    for (const auto& row : bars) {
        EXPECT_EQ(DiskListViewController::usageValue(row.total, row.free), row.value)
            << row.total << " " << row.free;
    }
    DiskListViewController tile;  // a volume of no size draws an empty bar
    VolumeObj empty;
    empty.volumeFreeSizeNum = 4096;
    tile.setVolumeObj(empty);
    tile.refreshaView();
    EXPECT_EQ(tile.sizeProgress()->filledWidth(), 0);
    for (const char* name : {"USB", "<b>Bold</b>", "a<img src=\"x.png\">b", "Tom & Jerry"}) {
        empty.volumeName = QString::fromUtf8(name);  // the tool tip shows the name as it is
        tile.setVolumeObj(empty);
        tile.refreshaView();
        QTextDocument tip;
        tip.setHtml(tile.nameLabel()->toolTip());
        EXPECT_EQ(tip.toPlainText(), empty.volumeName);
    }
}

QString shown(const QLabel* label) {
    const auto* name = qobject_cast<const sources::NameLabel*>(label);
    return name ? name->shownText() : QStringLiteral("(not a name label)");
}

// A name shows on one line, in the order it is stored, and a long one keeps both ends; the tile's tool tip
// shows the whole name the same way. The labels keep the name as it was set.
TEST(PickerNames, TilesAndTheSourceCardShowAnyNameSafely) {
    const QString longName = QStringLiteral("Begin ") + QString(120, u'x') + QStringLiteral(" End");
    const struct {
        QString name;
        QString shown;
    } rows[] = {{QStringLiteral("USB\nBackup"), QStringLiteral("USB\u2424Backup")},
                {QStringLiteral("\u202Etxt.exe abc"), QStringLiteral("\u21C4txt.exe abc")},
                {QStringLiteral("Tom & Jerry"), QStringLiteral("Tom & Jerry")}};
    DiskListViewController tile;
    kittest::Shown<SelectValueView> card(SelectValueView::kViewSize.toSize());
    VolumeObj volume;
    for (const auto& row : rows) {
        volume.volumeName = row.name;
        tile.setVolumeObj(volume);
        tile.refreshaView();
        sources::showVolumeOnPanel(card.view, volume, QStringLiteral("1 GB"));
        EXPECT_EQ(shown(tile.nameLabel()), row.shown);
        EXPECT_EQ(shown(card.view->nameLabel()), row.shown);
        EXPECT_EQ(card.view->nameLabel()->text(), row.name);
        QTextDocument tip;
        tip.setHtml(tile.nameLabel()->toolTip());
        EXPECT_EQ(tip.toPlainText(), row.shown);
    }
    volume.volumeName = longName;
    tile.setVolumeObj(volume);
    tile.refreshaView();
    sources::showVolumeOnPanel(card.view, volume, QStringLiteral("1 GB"));
    for (const QLabel* label : {tile.nameLabel(), card.view->nameLabel()}) {
        const QString text = shown(label);
        EXPECT_TRUE(text.startsWith(u"Begin x") && text.endsWith(u"x End") && text.contains(u'\u2026'))
            << text.toStdString();
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->contentsRect().width());
    }
    sourcestest::screenshot(&card.window, QStringLiteral("chooser-long-name"));
}

TEST(Picker, AllVolumesMacShowsInternalAndExternalGroups) {
    waitForEveryDrive();
    testsupport::SimMac sim;
    sim.attach(QStringLiteral("usb-exfat"));
    QFile junk(sim.host(QStringLiteral("/Volumes/.DS_Store")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.close();
    Screen screen;
    SelectDiskViewController picker;
    picker.setSelectDiskVCDelegate(&screen);
    load(picker);

    EXPECT_EQ(texts(picker.headings()), QStringList({"Internal Drives", "External Drives"}));
    EXPECT_EQ(names(picker), QStringList({"Macintosh HD", "USB"}));
    const auto layout = SelectDiskViewController::layoutFor({{false, 1}, {true, 1}}, false);
    ASSERT_EQ(picker.tiles().size(), 2);
    DiskListViewController* root = picker.tiles()[0];
    DiskListViewController* usb = picker.tiles()[1];
    EXPECT_EQ(picker.documentView()->height(), 400);
    EXPECT_EQ(root->geometry(), kit::cocoaRect(layout.tiles[0], 400).toRect());
    EXPECT_EQ(usb->geometry(), kit::cocoaRect(layout.tiles[1], 400).toRect());
    EXPECT_EQ(root->diskIconImageView()->imageName(), QStringLiteral("ic_os"));
    EXPECT_EQ(usb->diskIconImageView()->imageName(), QStringLiteral("ic_usb"));

    // Records: the mount point as the path; an APFS volume's free space is its container's.
    const QVariantMap rootInfo = sim.info(QStringLiteral("/"));
    const VolumeObj& rootVolume = root->volumeObj();
    EXPECT_EQ(rootVolume.volumePath, QStringLiteral("/"));
    EXPECT_FALSE(rootVolume.bCanEject);
    EXPECT_EQ(rootVolume.volumeTotalSizeNum, rootInfo.value("TotalSize").toLongLong());
    EXPECT_EQ(rootVolume.volumeFreeSizeNum, rootInfo.value("APFSContainerFree").toLongLong());
    const QVariantMap usbInfo = sim.info(QStringLiteral("/Volumes/USB"));
    const VolumeObj& usbVolume = usb->volumeObj();
    EXPECT_EQ(usbVolume.volumePath, QStringLiteral("/Volumes/USB"));
    EXPECT_EQ(usbVolume.volumeMountPoint, QStringLiteral("/Volumes/USB"));
    EXPECT_EQ(usbVolume.volumeType, QStringLiteral("ExFAT"));
    EXPECT_EQ(usbVolume.volumeFreeSizeNum, usbInfo.value("FreeSpace").toLongLong());
    EXPECT_EQ(usb->sizeProgress()->filledWidth(),
              kit::DrawnProgressBar::filledWidthFor(
                  240, DiskListViewController::usageValue(usbVolume.volumeTotalSizeNum,
                                                          usbVolume.volumeFreeSizeNum)));

    // Hover swaps in the "_sel" icon and back; a click hands the tile's record to the screen.
    kittest::hover(usb->aView(), true);
    EXPECT_EQ(usb->diskIconImageView()->imageName(), QStringLiteral("ic_usb_sel"));
    sourcestest::screenshot(&picker, QStringLiteral("picker-all-volumes"));
    kittest::hover(usb->aView(), false);
    EXPECT_EQ(usb->diskIconImageView()->imageName(), QStringLiteral("ic_usb"));
    QTest::mouseClick(usb->aView(), Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_EQ(screen.chosen.size(), 1);
    EXPECT_EQ(screen.chosen[0].volumePath, QStringLiteral("/Volumes/USB"));
    EXPECT_EQ(screen.chosen[0].volumeName, QStringLiteral("USB"));
}

struct FilterRow {
    const char* what;
    std::function<QString(const testsupport::SimMac&)> disk;
    bool listed;
    const char* shownName;
};

QString attached(const testsupport::SimMac& sim, const char* preset, const QStringList& set = {}) {
    const QString disk = sim.attach(QLatin1String(preset));
    if (!set.isEmpty()) {
        sim.simctl(QStringList{QStringLiteral("set"), disk} + set);
    }
    return disk;
}

TEST(Picker, ExternalDisksMacListsWhatPassesTheFilter) {
    testsupport::SimMac sim;
    const FilterRow rows[] = {
        {"USB", [](const auto& s) { return attached(s, "usb-exfat"); }, true, "SanDisk Ultra Media"},
        {"SATA", [](const auto& s) { return attached(s, "sata-internal"); }, true, "WDC WD20EZRZ Media"},
        {"ejectable PCI-Express", [](const auto& s) { return attached(s, "tb-ssd"); }, true,
         "Samsung X5 Media"},
        {"internal PCI-Express",
         [](const auto& s) {
             return attached(s, "tb-ssd", {"Ejectable", "false"});
         },
         false, ""},
        {"Apple Fabric", [](const auto&) { return QStringLiteral("disk0"); }, false, ""},
        {"virtual", [](const auto& s) { return testsupport::attachImage(s, QStringLiteral("Img")); }, false,
         ""},
        {"RAID", [](const auto& s) { return attached(s, "usb-raid"); }, false, ""},
        {"encrypted", [](const auto& s) { return attached(s, "usb-cs-encrypted"); }, false, ""},
        {"HFSX", [](const auto& s) { return attached(s, "usb-hfsx"); }, false, ""},
        {"no name",
         [](const auto& s) {
             return attached(s, "usb-exfat", {"IORegistryEntryName", ""});
         },
         true, "Unknown"},
    };
    QStringList disks;
    for (const FilterRow& row : rows) {
        disks << row.disk(sim);
    }
    Screen screen;
    SelectDiskViewController picker;
    picker.setSelectDiskVCDelegate(&screen);
    picker.setIsOnlyShowEx(true);
    load(picker);

    int listed = 0;
    for (qsizetype i = 0; i < disks.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        const auto found = std::find_if(picker.allVolumeArr().begin(), picker.allVolumeArr().end(),
                                        [&](const VolumeObj& v) { return v.volumePath == disks[i]; });
        ASSERT_EQ(found != picker.allVolumeArr().end(), rows[i].listed) << disks[i].toStdString();
        if (rows[i].listed) {
            ++listed;
            EXPECT_EQ(found->volumeName, QLatin1String(rows[i].shownName));
            EXPECT_TRUE(found->bCanEject);
            EXPECT_EQ(found->volumeTotalSizeNum, sim.info(disks[i]).value("TotalSize").toLongLong());
        }
    }
    EXPECT_EQ(picker.allVolumeArr().size(), listed);  // the Mac's own containers are virtual too
    EXPECT_EQ(texts(picker.headings()), QStringList({"External Drives"}));
    for (DiskListViewController* tile : picker.tiles()) {
        EXPECT_EQ(tile->sizeLabel()->text(), tile->volumeObj().volumeTotalSize);
        EXPECT_EQ(tile->nameLabel()->size(), QSize(180, 14));
        EXPECT_EQ(tile->sizeProgress()->filledWidth(), kit::DrawnProgressBar::filledWidthFor(240, 0.1F));
        EXPECT_EQ(tile->diskIconImageView()->imageName(), QStringLiteral("ic_usb"));
    }
    sourcestest::screenshot(&picker, QStringLiteral("picker-external-disks"));
    QTest::mouseClick(picker.tiles()[1]->aView(), Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_EQ(screen.chosen.size(), 1);
    EXPECT_EQ(screen.chosen[0].volumePath, picker.tiles()[1]->volumeObj().volumePath);
}

struct SlowCase {
    const char* name;
    const char* action;
    const char* slowMount;
    QStringList early;     // the names shown while the slow lookup runs, in any order
    const char* late;      // the slow volume's name once it has answered; empty when it never does
    QStringList headings;  // at the end; empty: not looked at
    friend void PrintTo(const SlowCase& row, std::ostream* out) { *out << row.name; }
};

class SlowVolume : public testing::TestWithParam<SlowCase> {};

// A volume whose `diskutil info` hangs or is slow holds back no other: the volumes that answered show, and
// the slow one joins them below when it answers, moving none of them, so that a click where a tile was
// shown still chooses that tile. The test holds the slow lookup until it has seen the others, then ends it
// (hang) or lets it go on (delay: stopped in its sleep, then continued).
TEST_P(SlowVolume, HoldsBackNoOtherAndMovesNone) {
    testsupport::SimMac sim;
    sim.attach(QStringLiteral("usb-exfat"), {"--name", "Alpha"});
    sim.attach(QStringLiteral("usb-exfat"), {"--name", "Quick"});
    const QString slow = sim.info(QLatin1String(GetParam().slowMount)).value("DeviceIdentifier").toString();
    const bool hang = QLatin1String(GetParam().action) == QLatin1String("hang");
    sim.addFault({{"Verb", "info"},
                  {"ArgsContain", slow},
                  {"Action", QLatin1String(GetParam().action)},
                  {"DelayMs", 8000}});
    SelectDiskViewController::setLateAfterForTesting(std::chrono::milliseconds::zero());
    Screen screen;
    SelectDiskViewController picker;
    picker.setSelectDiskVCDelegate(&screen);
    picker.show();
    pid_t tool = 0;
    ASSERT_TRUE(waitFor([&] {
        for (const QJsonObject& call : sim.calls()) {
            if (call.value("argv").toVariant().toStringList().join(u' ').contains(slow)) {
                tool = static_cast<pid_t>(call.value("pid").toInteger());
            }
        }
        // Stopped only while it sleeps: stopped holding the simulated Mac's lock, it would hold every tool.
        QFile wchan(QStringLiteral("/proc/%1/wchan").arg(tool));
        return tool > 0 && (hang || (wchan.open(QIODevice::ReadOnly) &&
                                     wchan.readAll().contains("nanosleep") && ::kill(tool, SIGSTOP) == 0));
    })) << "the slow lookup's sleep";
    ASSERT_TRUE(waitFor([&] {
        QStringList shown = names(picker);
        shown.sort();
        return shown == GetParam().early;
    })) << "the others' tiles";
    EXPECT_TRUE(picker.isLoading());
    const QStringList early = names(picker);
    const auto places = [&] {
        QMap<QString, QRect> place;
        for (const DiskListViewController* tile : picker.tiles()) {
            place.insert(tile->volumeObj().volumeName, tile->geometry());
        }
        return place;
    };
    const QMap<QString, QRect> earlyPlaces = places();
    const QPoint aim = picker.tiles().last()->mapTo(&picker, QPoint(40, 30));

    ::kill(tool, hang ? SIGKILL : SIGCONT);
    ASSERT_TRUE(waitFor([&] { return !picker.isLoading(); }));
    EXPECT_EQ(names(picker), hang ? early : early + QStringList(QLatin1String(GetParam().late)));
    const QMap<QString, QRect> lastPlaces = places();
    for (auto tile = earlyPlaces.begin(); tile != earlyPlaces.end(); ++tile) {
        EXPECT_TRUE(lastPlaces.value(tile.key()) == tile.value()) << tile.key().toStdString();
    }
    if (!GetParam().headings.isEmpty()) {
        EXPECT_EQ(texts(picker.headings()), GetParam().headings);
    }
    QWidget* under = picker.childAt(aim);
    ASSERT_TRUE(under);
    QTest::mouseClick(under, Qt::LeftButton, {}, under->mapFrom(&picker, aim));
    ASSERT_EQ(screen.chosen.size(), 1);
    EXPECT_EQ(screen.chosen[0].volumeName, early.last());
}

INSTANTIATE_TEST_SUITE_P(
    Picker, SlowVolume,
    testing::Values(SlowCase{"hang", "hang", "/Volumes/Alpha", {"Macintosh HD", "Quick"}, "", {}},
                    SlowCase{"delay", "delay", "/Volumes/Alpha", {"Macintosh HD", "Quick"}, "Alpha", {}},
                    // A late internal volume goes below the external ones, under a heading of its own.
                    SlowCase{"delayedInternal",
                             "delay",
                             "/",
                             {"Alpha", "Quick"},
                             "Macintosh HD",
                             {"External Drives", "Internal Drives"}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Picker, ReopeningDuringAnEnumerationKeepsEachPickersOwnList) {
    waitForEveryDrive();
    testsupport::SimMac sim;
    sim.attach(QStringLiteral("usb-exfat"));
    Screen gone;
    auto first = std::make_unique<SelectDiskViewController>();
    first->setSelectDiskVCDelegate(&gone);
    first->show();
    ASSERT_TRUE(first->isLoading());
    first.reset();  // closed while its enumeration runs

    SelectDiskViewController external;
    external.setIsOnlyShowEx(true);
    external.show();
    SelectDiskViewController all;
    all.show();
    ASSERT_TRUE(waitFor([&] { return !external.isLoading() && !all.isLoading(); }));
    EXPECT_EQ(names(external), QStringList({"SanDisk Ultra Media"}));
    EXPECT_EQ(names(all), QStringList({"Macintosh HD", "USB"}));
    EXPECT_TRUE(waitFor([] {
        return platform::waitForGlobalQueue(std::chrono::milliseconds::zero());
    }));  // serving workers that report
    QCoreApplication::sendPostedEvents();
    QTimer passed;  // started after the layout delay of the picker that went, and longer
    passed.setSingleShot(true);
    passed.start(SelectDiskViewController::kShowDelay * 2);
    ASSERT_TRUE(waitFor([&] { return !passed.isActive(); }, 10000)) << "past the layout delay";
    EXPECT_TRUE(gone.chosen.isEmpty());
}

}  // namespace

namespace {

// A source panel's drive icon in a window placed so that a popover fits beside it on the offscreen screen.
struct PanelWindow {
    PanelWindow() {
        window.setGeometry(0, 150, 360, 240);
        icon = new QWidget(&window);
        icon->setGeometry(156, 60, 48, 48);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QWidget window;
    QWidget* icon = nullptr;
};

TEST(PickerPopover, EachOpeningMakesANewPickerBesideThePressedPanel) {
    waitForEveryDrive();
    testsupport::SimMac sim;
    sim.attach(QStringLiteral("usb-exfat"));
    PanelWindow panel;
    Screen screen;
    sources::DiskPickerPopover popover;
    const sources::DiskPickerPopover::Style imageScreen{.borderWidth = 4, .animates = false};

    // Opened, closed by a second press while it enumerates, opened anew: the first picker goes unheard.
    ASSERT_TRUE(popover.selectDiskButton(1, panel.icon, {}, &screen));
    const QPointer<SelectDiskViewController> first = popover.selectDiskVC();
    EXPECT_TRUE(first->isLoading());
    EXPECT_FALSE(popover.selectDiskButton(1, panel.icon, {}, &screen));
    ASSERT_TRUE(waitFor([&] { return !popover.isVisible(); }));
    panel.window.move(420, 150);  // room on the left, where a destination's popover goes
    ASSERT_TRUE(popover.selectDiskButton(2, panel.icon, imageScreen, &screen));
    EXPECT_TRUE(first.isNull());
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.popoverController()->borderWidth(), 4);
    EXPECT_EQ(popover.popoverController()->arrowDirection(), QNPopoverArrowDirectionRight);
    SelectDiskViewController* picker = popover.selectDiskVC();
    ASSERT_TRUE(waitFor([&] { return !picker->isLoading(); }));
    EXPECT_EQ(names(*picker), QStringList({"Macintosh HD", "USB"}));
    EXPECT_TRUE(qobject_cast<TROverlayScroller*>(picker->listScrollView()->verticalScrollBar()));
    sourcestest::screenshot(popover.popoverController()->popoverWindow(), QStringLiteral("picker-popover"));
    // The edge in the screens' dark colour, on three sides of the body (12 points in: the arrow's room).
    QNPopoverWindow* shown = popover.popoverController()->popoverWindow();
    const QImage drawn = shown->grab().toImage();
    for (const QPoint at :
         {QPoint(shown->width() / 2, 13), QPoint(13, 100), QPoint(100, shown->height() - 14)}) {
        EXPECT_TRUE(kittest::sameColor(kittest::pixel(drawn, at.x(), at.y()), QColor(66, 66, 88), 40))
            << at.x();
    }

    // The screen closes the popover from the tile's click; the picker stays until the next opening.
    screen.onChosen = [&] { popover.close(); };
    QTest::mouseClick(picker->tiles()[1]->aView(), Qt::LeftButton, {}, QPoint(40, 30));
    ASSERT_EQ(screen.chosen.size(), 1);
    EXPECT_EQ(screen.chosen[0].volumeName, QStringLiteral("USB"));
    EXPECT_FALSE(popover.isVisible());
    EXPECT_EQ(popover.selectDiskVC(), picker);
    panel.window.move(0, 150);
    ASSERT_TRUE(popover.selectDiskButton(1, panel.icon, {.isOnlyShowEx = true}, &screen));
    EXPECT_TRUE(popover.selectDiskVC()->isOnlyShowEx());
    EXPECT_EQ(popover.popoverController()->arrowDirection(), QNPopoverArrowDirectionLeft);
    EXPECT_TRUE(waitFor([&] { return !popover.selectDiskVC()->isLoading(); }));
}

}  // namespace

namespace {

// The keys reach the picker as soon as its popover opens. One tile at a time is current and shows it as a
// tile under the pointer does; the arrows move it (from none: the first or the last tile), the pointer
// takes it, Return chooses it, and Esc still closes the popover.
TEST(PickerKeys, ArrowsMoveTheCurrentTileAndReturnChoosesIt) {
    waitForEveryDrive();
    testsupport::SimMac sim;
    for (const char* name : {"Alpha", "Bravo", "Charlie", "Delta", "Quick"}) {  // one more than fits
        sim.attach(QStringLiteral("usb-exfat"), {"--name", name});
    }
    PanelWindow panel;
    Screen screen;
    sources::DiskPickerPopover popover;
    ASSERT_TRUE(popover.selectDiskButton(1, panel.icon, {}, &screen));
    SelectDiskViewController* picker = popover.selectDiskVC();
    ASSERT_TRUE(waitFor([&] { return !picker->isLoading(); }));
    ASSERT_EQ(names(*picker), QStringList({"Macintosh HD", "Alpha", "Bravo", "Charlie", "Delta", "Quick"}));
    ASSERT_TRUE(waitFor([&] { return QApplication::focusWidget() == picker; })) << "the picker's focus";
    const auto marked = [&] {  // lit as under the pointer
        QStringList lit;
        for (const DiskListViewController* tile : picker->tiles()) {
            if (tile->aView()->mouseIn()) {
                lit << tile->volumeObj().volumeName;
            }
        }
        return lit;
    };
    const struct {
        int key;  // 0: the pointer moves onto the tile Alpha (and stays there)
        const char* current;
        int scrolled;  // -1: either way; 1: down the list; 0: at the top
    } steps[] = {{Qt::Key_Return, "", -1},  {Qt::Key_Up, "Quick", 1},        {Qt::Key_Down, "Quick", 1},
                 {0, "Alpha", -1},          {Qt::Key_Up, "Macintosh HD", 0}, {Qt::Key_Up, "Macintosh HD", 0},
                 {Qt::Key_Down, "Alpha", 0}};
    for (const auto& step : steps) {
        if (step.key == 0) {
            kittest::hover(picker->tiles()[1]->aView(), true);
        } else {
            QTest::keyClick(QApplication::focusWidget(), static_cast<Qt::Key>(step.key));
        }
        SCOPED_TRACE(step.current);
        const QString current = QLatin1String(step.current);
        EXPECT_EQ(picker->currentTile() ? picker->currentTile()->volumeObj().volumeName : QString(), current);
        EXPECT_EQ(marked(), current.isEmpty() ? QStringList() : QStringList({current}));
        if (step.scrolled >= 0) {
            EXPECT_EQ(picker->listScrollView()->verticalScrollBar()->value() > 0, step.scrolled == 1);
        }
    }
    EXPECT_TRUE(screen.chosen.isEmpty());
    sourcestest::screenshot(popover.popoverController()->popoverWindow(), QStringLiteral("picker-keys"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(screen.chosen.size(), 1);
    EXPECT_EQ(screen.chosen[0].volumeName, QStringLiteral("Alpha"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !popover.isVisible(); }));
}

}  // namespace
