// The First Aid and format dialogs on their own, and the screen's name rules.
#include "tests/app/disk-tool/DiskToolHarness.h"

#include "app/dialogs/DialogParts.h"
#include "app/disk-tool/FormatEndViewController.h"
#include "app/disk-tool/FormatTypeVCDelegate.h"
#include "app/disk-tool/FormatTypeViewController.h"
#include "app/disk-tool/FormatingViewController.h"
#include "app/disk-tool/FristAidVCDelegate.h"
#include "app/disk-tool/FristAidViewController.h"
#include "app/disk-tool/MakeSureFormatVCDelegate.h"
#include "app/disk-tool/MakeSureFormatViewController.h"
#include "app/disk-tool/ShowAidVCDelegate.h"
#include "app/disk-tool/ShowAidViewControllrt.h"
#include "services/jobs/VolumeCommands.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/Labels.h"
#include "ui-kit/controls/AidProgress.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/getColor.h"
#include "ui-kit/tables/TROverlayScroller.h"
#include "ui-kit/windows/RPAAttachedWindow.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <vector>

using namespace disktooltest;

namespace {

// What a dialog told its owner, in order.
struct Recorder : FristAidVCDelegate, ShowAidVCDelegate, MakeSureFormatVCDelegate, FormatTypeVCDelegate {
    // Each override appends one tag to calls, so a test can compare the whole ordered sequence of
    // notifications against one expected list.
    void checkDiskAction() override { calls << "check"; }
    void repairDiskAction() override { calls << "repair"; }
    void closeShowAidWindow() override { calls << "closed"; }
    // Name and type are joined with a bar, so a test sees exactly the strings the dialog passed,
    // with any spaces kept.
    void makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) override {
        calls << "format:" + name + "|" + type;
    }
    void selectFormatbyType(int index) override { calls << "type:" + QString::number(index); }
    // Entering or leaving the type menu is recorded as entered or left.
    void mouseEixtView(bool exited) override { calls << (exited ? "left" : "entered"); }
    QStringList calls;
};

// A shown window standing in for the attached window that hosts a dialog.
struct Host {
    // The window is sized and shown so that a test can check that a dialog closed its host,
    // because isVisible() then turns false.
    Host() {
        window.resize(200, 100);
        window.show();
    }
    QWidget window;
};

// Reads the palette colour a label draws its text in, which is what the hover code changes.
QColor titleColor(const QLabel* label) {
    return label->palette().color(QPalette::WindowText);
}

}  // namespace

TEST(DiskToolFristAidDialog, EachButtonClosesTheWindowAndOnlyTheCheckAndRunButtonsTellTheOwner) {
    // Each way names how the dialog is dismissed, the action that does it, and the delegate calls
    // that action should leave behind. Return counts as Run, and Escape as Cancel.
    struct Way {
        const char* name;
        std::function<void(FristAidViewController&)> press;
        QStringList calls;
    };
    const QList<Way> ways{
        {"check", [](FristAidViewController& d) { clickButton(d.checkBut()); }, {"check"}},
        {"run", [](FristAidViewController& d) { clickButton(d.repairBut()); }, {"repair"}},
        {"cancel", [](FristAidViewController& d) { clickButton(d.cancelBut()); }, {}},
        {"escape", [](FristAidViewController& d) { QTest::keyClick(&d, Qt::Key_Escape); }, {}},
        {"return", [](FristAidViewController& d) { QTest::keyClick(&d, Qt::Key_Return); }, {"repair"}},
    };
    // A fresh host, recorder and dialog are built for each way, so calls from one way cannot leak
    // into the next.
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Host host;
        Recorder owner;
        FristAidViewController dialog;
        dialog.setDelegate(&owner);
        dialog.setSuperDelegate(&host.window);
        dialog.changeAidDiskName("Data");
        // The name is wrapped in the Unicode isolate marks U+2068 and U+2069, so its direction
        // cannot reorder the quoted message.
        EXPECT_EQ(dialog.topLabel()->text(), "Run First Aid on '\u2068Data\u2069'?");
        dialog.show();
        // Key clicks go to the active window, so the dialog is made active before Escape or Return
        // is sent.
        QApplication::setActiveWindow(&dialog);
        way.press(dialog);
        // Every way hides the host, including the ways that notify nobody.
        EXPECT_FALSE(host.window.isVisible());
        EXPECT_EQ(owner.calls, way.calls);
    }
}

// How far a check has come is not known: the bar runs without a percentage until the end fills it.
TEST(DiskToolShowAidDialog, TheBarRunsWithoutAPercentageUntilTheEndValueFillsIt) {
    ShowAidViewControllrt view;
    // A new view's bar starts at value 1, which filledWidthFor spreads over the bar's 470 width.
    EXPECT_FLOAT_EQ(view.progress()->filledWidth(), AidProgress::filledWidthFor(470, 1.0f)) << "starts at 1";
    // An empty cancel flag is still enough to start a run and set the bar running.
    view.setCancelFlag({});
    EXPECT_TRUE(view.progress()->isRunning()) << "a run runs from its start";
    // Intermediate values leave the bar running with no fill and Complete unusable, whether they
    // are small or large.
    for (const float pieces : {1.0f, 4.0f, 20.0f, 100.0f}) {
        view.setProgressValue(pieces);
        EXPECT_TRUE(view.progress()->isRunning()) << pieces;
        EXPECT_FLOAT_EQ(view.progress()->filledWidth(), 0.0f) << pieces;
        EXPECT_FALSE(view.completeBut()->isUsable());
    }
    // Only kEndValue stops the sweep and fills the full 470 width.
    view.setProgressValue(ShowAidViewControllrt::kEndValue);
    EXPECT_FALSE(view.progress()->isRunning());
    EXPECT_FLOAT_EQ(view.progress()->filledWidth(), 470.0f);
    EXPECT_TRUE(view.completeBut()->isUsable()) << "only the end value enables Complete";
    // The sweep is a quarter of the bar wide and is clipped to the bar. At phase 0.5 it spans
    // 176.25 to 293.75. At 0.9 it would reach past 470, so it is cut to 58.75. At 0 it lies wholly
    // left of the bar, so its width is 0.
    for (const auto& [phase, sweep] : {std::pair{0.0, QRectF(0, 0, 0, 8)},
                                       {0.5, QRectF(176.25, 0, 117.5, 8)},
                                       {0.9, QRectF(411.25, 0, 58.75, 8)}}) {
        EXPECT_EQ(AidProgress::sweepRect({470, 8}, phase), sweep) << phase;
    }
}

TEST(DiskToolShowAidDialog, OnePieceIsOneRowWithoutItsLastLineFeedAndRowsAreAtLeast20High) {
    // A row is never under 20. Heights of 30 and 48 are kept, but 31 up to 35.9 all give 36, so
    // rows in that band snap up to 36.
    for (const auto& [text, height] : {std::pair{14.0, 20.0},
                                       {20.0, 20.0},
                                       {30.0, 30.0},
                                       {31.0, 36.0},
                                       {33.0, 36.0},
                                       {35.9, 36.0},
                                       {36.0, 36.0},
                                       {48.0, 48.0}}) {
        EXPECT_DOUBLE_EQ(ShowAidViewControllrt::rowHeightForTextHeight(text), height) << text;
    }
    ShowAidViewControllrt view;
    EXPECT_TRUE(qobject_cast<TROverlayScroller*>(view.showTableView()->verticalScrollBar()));
    // At most one trailing line feed is dropped from each piece, and inner line feeds stay, so one
    // multi-line piece becomes one row. The piece "two line feeds" followed by two line feeds
    // keeps one of them.
    view.changeShowOutPut("Checking volume\n");
    view.changeShowOutPut("one\ntwo\nthree\n");
    view.changeShowOutPut("no line feed");
    view.changeShowOutPut("two line feeds\n\n");
    ASSERT_EQ(view.numberOfRowsInTableView(), 4);
    EXPECT_EQ(view.objectValueForRow(0), "Checking volume");
    EXPECT_EQ(view.objectValueForRow(1), "one\ntwo\nthree");
    EXPECT_EQ(view.objectValueForRow(2), "no line feed");
    EXPECT_EQ(view.objectValueForRow(3), "two line feeds\n");
    // A huge piece, or one of many lines, becomes a row of bounded size.
    view.changeShowOutPut(QString(5000, u'x'));
    view.changeShowOutPut(QStringLiteral("line\n").repeated(100));
    // The 5000-character piece is cut to its first 600 characters plus an ellipsis. The 100-line
    // piece is cut to eleven full lines, the text of a twelfth, and an ellipsis.
    EXPECT_EQ(view.objectValueForRow(4), QString(600, u'x') + u'…');
    EXPECT_EQ(view.objectValueForRow(5), QStringLiteral("line\n").repeated(11) + QStringLiteral("line…"));
    view.changeShowOutPut(
        QStringLiteral("Started file system verification on disk4s1 (\u202Eexe.live\x1b)\n"));
    // In the tool's output the right-to-left override shows as a visible arrow and the escape
    // character as its control picture, so neither acts on the line.
    EXPECT_EQ(view.objectValueForRow(6),
              QStringLiteral("Started file system verification on disk4s1 (\u21C4exe.live\u241B)"))
        << "the volume's name in the tool's lines";
    EXPECT_DOUBLE_EQ(view.heightOfRow(0), 20.0);
    // The expected height measures the text in the 12-point system font at width 450, then passes
    // it through rowHeightForTextHeight, and the view must agree.
    const double threeLines =
        ShowAidViewControllrt::sizeofString("one\ntwo\nthree", kit::systemFont(12), 450).height();
    EXPECT_DOUBLE_EQ(view.heightOfRow(1), ShowAidViewControllrt::rowHeightForTextHeight(threeLines));
    EXPECT_GT(view.heightOfRow(1), 36.0);
    // Two 400-character words joined by a space measure taller than one character, which shows
    // that sizeofString wraps at the width.
    const QString longLine(400, u'x');
    EXPECT_GT(
        ShowAidViewControllrt::sizeofString(longLine + " " + longLine, kit::systemFont(12), 450).height(),
        ShowAidViewControllrt::sizeofString("x", kit::systemFont(12), 450).height())
        << "a long line wraps at the width";
}

TEST(DiskToolShowAidDialog, CompleteClosesThenTellsTheOwnerAndStopAsksTheRunToEnd) {
    Host host;
    Recorder owner;
    ShowAidViewControllrt view;
    view.setDelegate(&owner);
    view.setSuperDelegate(&host.window);
    // Stop needs a cancel flag to act on, so it starts unusable.
    EXPECT_FALSE(view.stopBut()->isUsable()) << "no run to stop";
    const platform::CancelFlag stop;
    view.setCancelFlag(stop);
    EXPECT_TRUE(view.stopBut()->isUsable());
    // Before kEndValue the Complete click reaches nobody.
    clickButton(view.completeBut());
    EXPECT_TRUE(owner.calls.isEmpty()) << "Complete is not usable before the end";
    // Stop sets the shared flag and then disables itself, so the stop is requested once.
    clickButton(view.stopBut());
    EXPECT_TRUE(stop.isRequested());
    EXPECT_FALSE(view.stopBut()->isUsable());
    view.setProgressValue(ShowAidViewControllrt::kEndValue);
    clickButton(view.completeBut());
    EXPECT_FALSE(host.window.isVisible());
    EXPECT_EQ(owner.calls, QStringList{"closed"});
}

TEST(DiskToolFormatTypeMenu, RowsReportTheirIndexAndTheHoveredTitleTurnsWhite) {
    Recorder owner;
    FormatTypeViewController menu;
    menu.setDelegate(&owner);
    // Hovered titles turn white, and all other titles use this grey.
    const QColor white = getColor(255, 255, 255, 1);
    const QColor grey = getColor(79, 79, 98, 1);
    QStringList titles;
    // Each of the four rows carries its index as its view identifier.
    for (int i = 0; i < 4; ++i) {
        titles << menu.label(i)->text();
        EXPECT_EQ(menu.view(i)->identifier(), QString::number(i));
    }
    EXPECT_EQ(titles, (QStringList{"ExFAT", "MS-DOS FAT32", "Journaled HFS+", "APFS"}));
    menu.mouseInView(true, 1);
    EXPECT_EQ(titleColor(menu.label(1)), white);
    EXPECT_EQ(titleColor(menu.label(0)), grey);
    menu.mouseInView(true, 7);  // outside the menu's rows: nothing changes
    EXPECT_EQ(titleColor(menu.label(1)), white);
    // Leaving row 1 turns every title grey again.
    menu.mouseInView(false, 1);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(titleColor(menu.label(i)), grey);
    }
    menu.show();
    // A click on row 2 reports type:2. Entering and leaving the whole menu reach the owner through
    // mouseEixtView.
    QTest::mouseClick(menu.view(2), Qt::LeftButton);
    menu.mouseEntered();
    menu.mouseExited();
    EXPECT_EQ(owner.calls, (QStringList{"type:2", "entered", "left"}));
    // Index 4 is past the four types and gives an empty string.
    EXPECT_EQ(FormatTypeViewController::typeText(4), QString());
}

namespace {

// A format confirmation in a window that hosts it, as the screen shows it.
struct Confirmation {
    // The host gets the dialog's kViewSize and is shown, so a test can see the dialog hide it. The
    // delegate and host are set before setName.
    explicit Confirmation(const QString& name = "USB", const QString& type = "ExFAT") {
        host.resize(MakeSureFormatViewController::kViewSize.toSize());
        host.show();
        dialog.setDelegate(&owner);
        dialog.setSuperDelegate(&host);
        dialog.setName(name, type);
    }
    // The menu window exists only while it is open and is dropped when it closes, so open means it
    // exists and is visible.
    bool menuOpen() const { return dialog.sortAttachedWindow() && dialog.sortAttachedWindow()->isVisible(); }
    QWidget host;
    Recorder owner;
    MakeSureFormatViewController dialog;
};

}  // namespace

TEST(DiskToolFormatConfirmation, ContinueHandsOverTheNameAndTypeAsShownAndCancelNothing) {
    {
        Confirmation c("Photos", "MS-DOS FAT32");
        // Shell-like text with spaces and quotes around it reaches the owner exactly as typed.
        c.dialog.nameTextFiled()->setText("  $(rm -rf ~) \"x\"  ");
        clickButton(c.dialog.okButton());
        EXPECT_EQ(c.owner.calls, QStringList{"format:  $(rm -rf ~) \"x\"  |MS-DOS FAT32"})
            << "unchecked, unchanged";
        EXPECT_FALSE(c.host.isVisible());
    }
    {
        Confirmation c;
        clickButton(c.dialog.noButton());
        EXPECT_TRUE(c.owner.calls.isEmpty());
        EXPECT_FALSE(c.host.isVisible());
    }
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        Confirmation c;
        c.dialog.show();
        QApplication::setActiveWindow(&c.dialog);
        // The keys go to the name field, not to the dialog itself.
        QTest::keyClick(c.dialog.nameTextFiled(), key);
        EXPECT_TRUE(c.owner.calls.isEmpty()) << key;
        EXPECT_FALSE(c.host.isVisible()) << "Escape cancels, and so does Return: Cancel is the default";
        EXPECT_EQ(c.dialog.noButton()->normalImage().name(), "btn_pri") << "and drawn so";
    }
    // An APFS type, in any case and with a prefix, disables the type selector and hides
    // openImageV.
    for (const char* apfs : {"APFS", "apfs", "Case-sensitive APFS"}) {
        Confirmation c("Data", apfs);
        EXPECT_FALSE(c.dialog.typeSelectBut()->isEnabled()) << apfs;
        EXPECT_TRUE(c.dialog.openImageV()->isHidden()) << apfs;
    }
}

TEST(DiskToolFormatConfirmation, ChoosingATypeShowsItAndClosesTheMenu) {
    Confirmation c;
    clickButton(c.dialog.typeSelectBut());
    ASSERT_TRUE(c.menuOpen());
    // isPopSortWin is true while the open menu has not yet been entered by the pointer.
    EXPECT_TRUE(c.dialog.isPopSortWin());
    RPAAttachedWindow* first = c.dialog.sortAttachedWindow();
    clickButton(c.dialog.typeSelectBut());
    EXPECT_EQ(c.dialog.sortAttachedWindow(), first) << "a click while the menu waits does nothing";
    // Row 1 of the menu is MS-DOS FAT32.
    QTest::mouseClick(c.dialog.formatTypeVC()->view(1), Qt::LeftButton);
    EXPECT_EQ(c.dialog.typeLabel()->text(), "MS-DOS FAT32");
    // After a choice the menu goes away later, not during the click, so the test waits up to a
    // second for its window to disappear.
    ASSERT_TRUE(waitFor([&] { return !c.dialog.sortAttachedWindow(); }, 1000));
    clickButton(c.dialog.okButton());
    EXPECT_EQ(c.owner.calls, QStringList{"format:USB|MS-DOS FAT32"});
}

TEST(DiskToolFormatConfirmation, TheMenuClosesAfterThreeSecondsUnlessThePointerHoldsIt) {
    Confirmation waiting;
    // Started before the menu opens and shorter than its wait: it fires first however slow the machine.
    QTimer mark;
    mark.setSingleShot(true);
    mark.setTimerType(Qt::PreciseTimer);
    bool openAtTheMark = false;
    QObject::connect(&mark, &QTimer::timeout, [&] { openAtTheMark = waiting.menuOpen(); });
    // The mark fires 500 ms before kMenuWait runs out, when the untouched menu must still be open.
    mark.start(MakeSureFormatViewController::kMenuWait - std::chrono::milliseconds(500));
    clickButton(waiting.dialog.typeSelectBut());
    // The pointer enters this second menu, which clears isPopSortWin and keeps the menu open past
    // the wait.
    Confirmation held;
    clickButton(held.dialog.typeSelectBut());
    held.dialog.formatTypeVC()->mouseEntered();
    EXPECT_FALSE(held.dialog.isPopSortWin());
    ASSERT_TRUE(waitFor([&] { return !mark.isActive(); }, 10000)) << "the mark before the menu's wait";
    EXPECT_TRUE(openAtTheMark);
    // Once the wait has passed, the untouched menu closes within two more seconds.
    ASSERT_TRUE(waitFor([&] { return !waiting.dialog.sortAttachedWindow(); }, 2000));
    EXPECT_TRUE(held.menuOpen()) << "the pointer holds it";
    // Holding the menu chose nothing, so the type stays the default, ExFAT.
    EXPECT_EQ(held.dialog.typeLabel()->text(), "ExFAT");
    held.dialog.formatTypeVC()->mouseExited();
    ASSERT_TRUE(waitFor([&] { return !held.dialog.sortAttachedWindow(); }, 1000))
        << "leaving it closes it at once";
}

TEST(DiskToolDialogs, ALongNameIsElidedInTheMiddleNeverClippedAndShowsItsControlsAsMarks) {
    // At 302 characters the name is far wider than any label, and its distinct first and last
    // letters show whether both ends survive elision.
    const QString name = "A" + QString(300, u'x') + "Z";
    FristAidViewController aid;
    aid.changeAidDiskName(name);
    Confirmation c(name);
    // Each label keeps the start and the end of the name inside the quotes and isolate marks, with
    // an ellipsis between them.
    for (const QLabel* label : {aid.topLabel(), c.dialog.nameLabel(), c.dialog.nodeLabel()}) {
        EXPECT_TRUE(label->text().contains(QStringLiteral("'\u2068Axx")) &&
                    label->text().contains(QStringLiteral("xxZ\u2069'")))
            << label->text().toStdString();
        EXPECT_TRUE(label->text().contains(u'…'));
    }
    const QLabel* title = c.dialog.nameLabel();
    // Elision is measured in the label's own font, so the text fits the label's width on a single
    // line.
    EXPECT_LE(QFontMetrics(title->font()).horizontalAdvance(title->text()), title->width()) << "on one line";
    // A short name is not elided and is only wrapped in isolate marks.
    EXPECT_EQ(dialogs::elidedName(QStringLiteral("USB")), "\u2068USB\u2069");
    const QString hostileName = QStringLiteral("Two\nLines \u202Etxt.exe");
    Confirmation hostile(hostileName);
    // No line feed or direction override reaches the title.
    EXPECT_EQ(hostile.dialog.nameLabel()->text().count(u'\n'), 0);
    EXPECT_FALSE(hostile.dialog.nameLabel()->text().contains(QChar(0x202E)));
    // The editable field shows the line feed and the override as visible symbols instead of acting
    // on them.
    EXPECT_EQ(hostile.dialog.nameTextFiled()->text(), QStringLiteral("Two\u2424Lines \u21C4txt.exe"));
    // The field still holds the shown text unchanged, so Continue hands over the original name,
    // with its real line feed and override, not the symbols.
    clickButton(hostile.dialog.okButton());
    EXPECT_EQ(hostile.owner.calls, QStringList{"format:" + hostileName + "|ExFAT"})
        << "the name left as shown is the volume's own";
}

namespace {

// Where each of `parts`, taken in the text's own order, lies on one line of the text as a label lays it
// out: further right each when the text reads in order.
std::vector<qreal> partPlaces(const QString& text, const QStringList& parts) {
    // The text is laid out in the 13-point system font, and cursorToX gives the on-screen x of a
    // logical position in it.
    QTextLayout layout(text, kit::systemFont(13));
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    std::vector<qreal> places;
    qsizetype at = 0;
    for (const QString& part : parts) {
        // Each search starts after the previous part, so a word that repeats, such as the quote
        // mark, is found in text order.
        at = text.indexOf(part, at);
        // If bidirectional reordering moved a later part to the left, its x would be smaller, and
        // the vector would not be sorted.
        places.push_back(line.cursorToX(static_cast<int>(at)));
        at += part.size();
    }
    return places;
}

}  // namespace

// A right-to-left name, or one with direction controls, leaves the message round it as it reads.
TEST(DiskToolDialogs, AMessageReadsInOrderWhateverTheNameInIt) {
    // The names are two right-to-left names followed by digits, a name that starts with a
    // direction override, and a plain Latin name.
    const QString names[] = {QStringLiteral("\u05D2\u05D9\u05D1\u05D5\u05D9 2"),
                             QStringLiteral("\u0646\u0633\u062E\u0629 12"), QStringLiteral("\u202Eexe.live"),
                             QStringLiteral("USB")};
    const struct {
        const char* pattern;
        QStringList parts;
    } messages[] = {
        {"'%1' could not be unmounted.", {"'", "could", "unmounted"}},
        {"'%1' was renamed to '%1'.", {"'", "was", "to"}},
        {"Format '%1'?", {"Format", "?"}},
        {"All data on '%1' will be deleted after format", {"All", "on", "will", "after"}},
    };
    for (const QString& name : names) {
        for (const auto& message : messages) {
            // Each name goes through elidedName as the dialogs do, and each listed part must then
            // lie to the right of the part before it.
            const QString text = QString::fromUtf8(message.pattern).arg(dialogs::elidedName(name));
            const std::vector<qreal> places = partPlaces(text, message.parts);
            EXPECT_TRUE(std::is_sorted(places.begin(), places.end()))
                << text.toStdString() << testing::PrintToString(places);
        }
    }
}

TEST(DiskToolFormatEndDialog, SaysWhetherItWorkedWhyNotOrThatItWasStoppedAndWhetherTheVolumeWasErased) {
    using jobs::CommandResult;
    // A success with checkTrouble still says Format completed, but the message swaps "ready to
    // use" for the trouble text.
    CommandResult checked = CommandResult::succeeded();
    checked.checkTrouble = "The volume could not be read afterwards to confirm it.";
    // failed with true marks a stopped run, and erased then chooses between "format again" and
    // "its data is unchanged".
    CommandResult stoppedErased = CommandResult::failed("Stopped before diskutil had finished.", true);
    stoppedErased.erased = true;
    CommandResult stoppedNamed = CommandResult::failed("Stopped before diskutil had finished.", true);
    stoppedNamed.nameNotPutBack = "USB APFS";
    CommandResult failedNamed = CommandResult::failed("Error: -69888: Couldn't unmount disk");
    // The long old name is elided the same way as in the other dialogs.
    failedNamed.nameNotPutBack = "A" + QString(300, u'x') + "Z";
    const struct {
        CommandResult result;
        const char* title;
        QString message;
    } rows[] = {
        {CommandResult::succeeded(), "Format completed",
         "The volume has been formatted and is ready to use."},
        {checked, "Format completed",
         "The volume has been formatted.\nThe volume could not be read afterwards to confirm it."},
        {CommandResult::failed("Error: -69888: Couldn't unmount disk"), "Format failed",
         "The volume could not be formatted.\nError: -69888: Couldn't unmount disk"},
        {stoppedErased, "Format stopped",
         "The format was stopped before it had finished. Format the volume again before you use it."},
        {stoppedNamed, "Format stopped",
         "The format was stopped before the volume was erased: its data is unchanged.\nIts old name "
         "'\u2068USB APFS\u2069' could not be put back."},
        {failedNamed, "Format failed",
         "The volume could not be formatted.\nError: -69888: Couldn't unmount disk\nIts old name '" +
             dialogs::elidedName(*failedNamed.nameNotPutBack) + "' could not be put back."},
    };
    for (const auto& row : rows) {
        // A fresh dialog per row means nothing carries over from the previous result.
        FormatEndViewController end;
        end.changeResult(row.result);
        EXPECT_EQ(end.titleLabel()->text(), row.title);
        EXPECT_EQ(end.messageLabel()->text(), row.message);
    }
}

TEST(DiskToolFormatingDialog, EscapeStopsTheFormatOnceAndReturnPressesNothing) {
    FormatingViewController view;
    view.show();
    QApplication::setActiveWindow(&view);
    EXPECT_FALSE(view.stopBut()->isUsable()) << "nothing to stop yet";
    const platform::CancelFlag stop;
    view.setCancelFlag(stop);
    // Return is not bound to Stop, so the flag stays unset.
    QTest::keyClick(&view, Qt::Key_Return);
    EXPECT_FALSE(stop.isRequested());
    // Escape requests the stop and disables the button, so a second Escape has nothing to press.
    QTest::keyClick(&view, Qt::Key_Escape);
    EXPECT_TRUE(stop.isRequested());
    EXPECT_FALSE(view.stopBut()->isUsable());
}
