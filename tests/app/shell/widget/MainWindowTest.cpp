/*
 * Tests the main window controller: the window's size and title bar, the four tab buttons with
 * their screens in containers, tab switching, keyboard focus, and the tip panel that slides
 * between an open frame and a closed strip. The panel stores its state under the "MainTipOpened"
 * user default. Each fixture test builds its controller inside a fresh simulated Mac, so those
 * defaults start empty. The table kTabs ties each tab's button and container accessors to its
 * label and expected frame. selectedTabs and shownContainers report state in that table's order.
 */
#include "tests/support/TestEnv.h"
#include "tests/support/kit/UserInput.h"
#include "tests/support/shell/ShellTestSupport.h"

#include "app/bootable/SelectDrivceViewController.h"
#include "app/copy/DiskCopyViewController.h"
#include "app/disk-tool/RepairDiskViewController.h"
#include "app/image/DmgViewController.h"
#include "app/shell/MainWindowController.h"
#include "platform/UserDefaults.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/backgrounds/MainTipBgView.h"
#include "ui-kit/controls/LeftButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/FocusRing.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::UserDefaults;

// Converts a widget's Qt geometry with kit::cocoaRect and the parent's height, so kTabs can hold
// Cocoa frames; the view must have a parent.
QRectF cocoaFrame(const QWidget* view) {
    return kit::cocoaRect(QRectF(view->geometry()), view->parentWidget()->height());
}

// button and container are pointers to member functions, called as (controller.*tab.button)(), so
// one row reaches both widgets of a tab on any controller.
struct Tab {
    const char* name;
    LeftButton* (MainWindowController::*button)() const;
    QWidget* (MainWindowController::*container)() const;
    const char* text;
    QRectF frame;
};

// The order is that of selectedTabs, shownContainers and the TabSwitching parameter 0 to 3. Frames
// are x, y, width, height; the upper tabs have the larger y, and Create Disk Image is 100 high
// where the others are 86.
const Tab kTabs[] = {
    {"CopyDisk",
     &MainWindowController::tab_diskclone,
     &MainWindowController::diskCopyView,
     "Copy Disk",
     {1, 349, 112, 86}},
    {"CloneOS",
     &MainWindowController::tab_cloneOS,
     &MainWindowController::cloneOSView,
     "Clone OS",
     {1, 270, 112, 86}},
    {"CreateDiskImage",
     &MainWindowController::tab_createImage,
     &MainWindowController::dmgView,
     "Create Disk Image",
     {1, 170, 112, 100}},
    {"DiskTool",
     &MainWindowController::tab_disktool,
     &MainWindowController::diskTool,
     "Disk Tool",
     {1, 82, 112, 86}},
};

class MainWindowTest : public ::testing::Test {
protected:
    // Each test has its own simulated Mac, so its user defaults start empty.
    testsupport::TempSimRoot sim;
    // Declared after sim, so it is built inside that simulated Mac and destroyed before it.
    MainWindowController controller;

    // Waits until the window is exposed, so geometry checks and clicks act on a laid out window.
    TCImageWindow* show() {
        TCImageWindow* window = controller.window();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    // Which of the four tabs are selected and which containers show, in the order of kTabs.
    std::vector<bool> selectedTabs() const {
        std::vector<bool> selected;
        for (const Tab& tab : kTabs) {
            // isAction is read as the selected look of a tab button.
            selected.push_back((controller.*tab.button)()->isAction());
        }
        return selected;
    }
    std::vector<bool> shownContainers() const {
        std::vector<bool> shown;
        for (const Tab& tab : kTabs) {
            // isHidden reads the container's own hidden flag, so the result does not depend on
            // whether the window itself is visible.
            shown.push_back(!(controller.*tab.container)()->isHidden());
        }
        return shown;
    }
};

class TabSwitching : public MainWindowTest, public ::testing::WithParamInterface<size_t> {};

}  // namespace

TEST_F(MainWindowTest, WindowHasTheTitleBarColumnAndFourScreensAtStart) {
    TCImageWindow* window = show();
    EXPECT_EQ(window->size(), QSize(888, 583));
    EXPECT_EQ(window->titleBarHeight(), 25);
    EXPECT_EQ(window->trafficLightButtonsLeftMargin(), 28);
    EXPECT_EQ(window->topButtonMoveUp(), -5);
    // 558 is the window's 583 less the 25 of the title bar.
    EXPECT_EQ(window->contentView()->size(), QSize(888, 558));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground)) << "a clear window background";

    // The four screens exist from the start, each in its own container.
    EXPECT_EQ(controller.diskCopyVC()->parentWidget(), controller.diskCopyView());
    EXPECT_EQ(controller.cloneOSVC()->parentWidget(), controller.cloneOSView());
    EXPECT_EQ(controller.dmgVC()->parentWidget(), controller.dmgView());
    EXPECT_EQ(controller.repairDiskVC()->parentWidget(), controller.diskTool());
    for (const Tab& tab : kTabs) {
        LeftButton* button = (controller.*tab.button)();
        EXPECT_EQ(button->textField()->text(), tab.text);
        EXPECT_EQ(cocoaFrame(button), tab.frame) << tab.name;
        EXPECT_TRUE(button->isUsable()) << tab.name;
    }
    // At start only Copy Disk is selected and only its container shows.
    EXPECT_EQ(selectedTabs(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shownContainers(), (std::vector<bool>{true, false, false, false}));

    // The title bar carries the "top" strip, 888 x 25 at its origin.
    const auto strips = window->titleBarView()->findChildren<QLabel*>();
    // The top strip is found by its geometry and a non-null pixmap, not by name.
    const bool hasTop = std::any_of(strips.begin(), strips.end(), [](QLabel* label) {
        return label->geometry() == QRect(0, 0, 888, 25) && !label->pixmap().isNull();
    });
    EXPECT_TRUE(hasTop);
    shelltest::saveScreenshot(window, "main-window-copy-disk");
}

TEST_P(TabSwitching, EachTabShowsExactlyItsOwnScreen) {
    TCImageWindow* window = show();
    const std::vector<QWidget*> screens{controller.diskCopyVC(), controller.cloneOSVC(), controller.dmgVC(),
                                        controller.repairDiskVC()};
    const Tab& tab = kTabs[GetParam()];
    LeftButton* button = (controller.*tab.button)();
    // Twice: clicking the tab that is already selected changes nothing.
    for (int click = 0; click < 2; ++click) {
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        // true only at this tab's index; for CreateDiskImage, index 2, {false, false, true,
        // false}.
        std::vector<bool> expected(4, false);
        expected[GetParam()] = true;
        EXPECT_EQ(selectedTabs(), expected) << tab.name << " click " << click;
        EXPECT_EQ(shownContainers(), expected) << tab.name << " click " << click;
        EXPECT_EQ((controller.*tab.container)()->isVisible(), true);
    }
    // Switching neither makes nor drops a screen.
    EXPECT_EQ((std::vector<QWidget*>{controller.diskCopyVC(), controller.cloneOSVC(), controller.dmgVC(),
                                     controller.repairDiskVC()}),
              screens);
    shelltest::saveScreenshot(window, QStringLiteral("main-window-tab-%1").arg(tab.name));
}

// The range covers the four rows of kTabs, and each generated test takes its row's name.
INSTANTIATE_TEST_SUITE_P(Tabs, TabSwitching, ::testing::Range<size_t>(0, 4),
                         [](const auto& row) { return std::string(kTabs[row.param].name); });

// Tab goes round the shown screen's controls and the window shows where the focus is at each; a greyed
// button is passed over.
TEST_P(TabSwitching, TabShowsWhereTheFocusIsAndPassesGreyedButtonsOver) {
    TCImageWindow* window = show();
    const Tab& tab = kTabs[GetParam()];
    QTest::mouseClick((controller.*tab.button)(), Qt::LeftButton, {},
                      (controller.*tab.button)()->rect().center());
    const QList<QWidget*> chain = kittest::tabChain(window);
    // The four tab buttons come first in the chain, so index 4 below is the screen's first
    // control; value() falls back to the window when the chain is shorter.
    EXPECT_GE(chain.size(), 5) << "the four tabs and the screen's own controls";
    for (QWidget* control : chain) {
        const auto* button = qobject_cast<kit::ImageButtonBase*>(control);
        // Any image button in the chain must be usable: a greyed one may not be in the Tab order
        // at all.
        EXPECT_TRUE(!button || button->isUsable()) << "greyed: " << control->metaObject()->className();
        EXPECT_TRUE(kittest::showsFocus(control)) << control->metaObject()->className();
    }
    chain.value(4, window)->setFocus(Qt::TabFocusReason);  // the screen's first control
    shelltest::saveScreenshot(window, QStringLiteral("main-window-focus-%1").arg(tab.name));
}

// At launch no control holds the focus (the tip's button showed a ring nobody asked for); Tab starts at the
// tabs, goes through the screen and reaches the tip's button last.
TEST_F(MainWindowTest, NoControlHasTheFocusAtLaunchAndTabStartsAtTheTabs) {
    TCImageWindow* window = show();
    QApplication::setActiveWindow(window);
    EXPECT_EQ(kit::FocusRing::shown(), nullptr);
    // The window itself holds the focus, so no control shows a ring.
    EXPECT_EQ(QApplication::focusWidget(), window);
    const QList<QWidget*> chain = kittest::tabChain(window);
    ASSERT_FALSE(chain.isEmpty());
    EXPECT_EQ(chain.first(), controller.tab_diskclone());
    EXPECT_EQ(chain.last(), controller.tipBut());
}

TEST_F(MainWindowTest, SwitchingBackAndForthKeepsOneScreenShown) {
    show();
    // Four switches ending on Copy Disk must leave exactly one tab and one container on, not
    // several left from earlier switches.
    controller.TopDiskToolButtonAction();
    controller.cloneOSButtonAction();
    controller.TopDmgButtonAction();
    controller.TopCloneButtonAction();
    EXPECT_EQ(selectedTabs(), (std::vector<bool>{true, false, false, false}));
    EXPECT_EQ(shownContainers(), (std::vector<bool>{true, false, false, false}));
}

TEST_F(MainWindowTest, FirstStartStoresOpenAndKeepsTheLaidOutPanel) {
    // Nothing stored yet, so show() is a first start and must write "Open".
    ASSERT_FALSE(UserDefaults::objectForKey("MainTipOpened").isValid());
    show();
    EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Open");
    EXPECT_EQ(controller.animatedViewFrame(), MainWindowController::kTipOpenFrame);
    EXPECT_TRUE(controller.tipBut()->isUsable());
    EXPECT_TRUE(controller.animatedView()->isVisible());
}

TEST_F(MainWindowTest, ClosedPanelOpensOverOneSecondWithItsRightEdgeFixed) {
    // Stored before the window is built, so the panel starts as the closed strip.
    UserDefaults::setObject("Close", "MainTipOpened");
    show();
    const QRectF closed = controller.animatedViewFrame();
    // The strip is 12 wide at x 855, so its right edge is 867, the same as the open frame's 449 +
    // 418.
    EXPECT_EQ(closed, QRectF(855, MainWindowController::kTipOpenFrame.y(), 12, 24));
    EXPECT_TRUE(controller.animatedView()->isVisible()) << "a closed panel stays as a strip";

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(controller.tipBut(), Qt::LeftButton, {}, controller.tipBut()->rect().center());
    EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Open");
    // A look at the middle of the slide, which then goes on from where it was.
    auto* slide = controller.findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(slide);
    // Paused and put back at its own time, so the look at half time neither shortens nor lengthens
    // the slide the clock measures.
    slide->pause();
    const int was = slide->currentTime();
    slide->setCurrentTime(MainWindowController::kTipAnimationMs / 2);
    const QRectF halfway = controller.animatedViewFrame();
    slide->setCurrentTime(was);
    slide->resume();
    // Halfway the width lies between the closed 12 and the open 418, and the right edge stays at
    // 867 within a pixel.
    EXPECT_GT(halfway.width(), 12);
    EXPECT_LT(halfway.width(), 418);
    EXPECT_NEAR(halfway.right(), 867, 1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.animatedViewFrame().width() == 418; }, 3000));
    // 900 ms leaves slack under the second the slide is meant to take.
    EXPECT_GE(clock.elapsed(), 900) << "the slide takes a second";
    EXPECT_EQ(controller.animatedViewFrame(), QRectF(449, closed.y(), 418, 24));
    shelltest::saveScreenshot(controller.window(), "main-window-tip-open");

    // And closes again the same way.
    controller.performShrinkAnimation();
    EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Close");
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.animatedViewFrame().width() == 12; }, 3000));
    EXPECT_EQ(controller.animatedViewFrame(), closed);
    shelltest::saveScreenshot(controller.window(), "main-window-tip-closed");
}

TEST_F(MainWindowTest, ToggleDuringASlideTurnsBackFromWhereThePanelIs) {
    show();
    controller.performShrinkAnimation();  // closing
    auto* slide = controller.findChild<QPropertyAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(slide);
    // At 30 percent of the close the panel is partly shrunk; the second toggle must open from this
    // frame and still end at kTipOpenFrame.
    slide->setCurrentTime(MainWindowController::kTipAnimationMs * 3 / 10);
    const QRectF midway = controller.animatedViewFrame();
    ASSERT_LT(midway.width(), 418);
    controller.performShrinkAnimation();  // opening again from midway
    EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Open");
    ASSERT_TRUE(testsupport::waitUntil([&] { return controller.animatedViewFrame().width() == 418; }, 3000));
    EXPECT_EQ(controller.animatedViewFrame(), MainWindowController::kTipOpenFrame);
}

TEST(TipPanelGeometry, TargetFrameKeepsTheRightEdge) {
    // The right edge, y and height are kept and only the width changes: 855 + 12 = 867, so width
    // 418 gives x 449; 600 + 267 is also 867, so the third case gives 449 with height 30 kept.
    EXPECT_EQ(MainWindowController::tipPanelFrame({855, 524, 12, 24}, 418), QRectF(449, 524, 418, 24));
    EXPECT_EQ(MainWindowController::tipPanelFrame({449, 524, 418, 24}, 12), QRectF(855, 524, 12, 24));
    EXPECT_EQ(MainWindowController::tipPanelFrame({600, 10, 267, 30}, 418), QRectF(449, 10, 418, 30));
}

// The inner block's controller and simulated Mac are gone before the second root is made; that
// root has its own defaults file, so its tip starts open.
TEST(MainTipDefault, TwoSimulatedMacsKeepTheirOwnState) {
    QString first;
    {
        testsupport::TempSimRoot sim;
        MainWindowController controller;
        controller.window();
        controller.performShrinkAnimation();
        EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Close");
        first = UserDefaults::domainFile(UserDefaults::applicationDomain);
    }
    testsupport::TempSimRoot other;
    EXPECT_NE(UserDefaults::domainFile(UserDefaults::applicationDomain), first);
    MainWindowController controller;
    controller.window();
    EXPECT_EQ(UserDefaults::objectForKey("MainTipOpened").toString(), "Open") << "a first start on this Mac";
    EXPECT_EQ(controller.animatedViewFrame(), MainWindowController::kTipOpenFrame);
}

TEST(MainWindowDeathTest, CloseButtonEndsTheProcessAtOnceWithZero) {
    // The threadsafe style starts the test program again in the child, which runs this test from
    // its first line.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The dying process runs this test again from the start: it takes the parent's simulated Mac, which the
    // parent removes (an exiting process removes nothing).
    constexpr const char* kShared = "APP_SHELL_DEATH_SIM_ROOT";
    std::optional<QTemporaryDir> folder;
    // Only the parent, where the variable is unset, makes the temporary folder; the child reads
    // the path from its environment, owns no folder and so removes nothing.
    if (!qEnvironmentVariableIsSet(kShared)) {
        folder.emplace();
    }
    const testsupport::ScopedEnv shared(kShared, folder ? folder->path() : qEnvironmentVariable(kShared));
    // Points the simulated Mac at the shared folder in both the parent and the child.
    const testsupport::ScopedEnv sim("TAVRUN_SIM_ROOT", qEnvironmentVariable(kShared));
    // If the click returns, the child exits with 3; the test passes only when the close button
    // ends the child with code 0.
    EXPECT_EXIT(
        {
            MainWindowController controller;
            TCImageWindow* window = controller.window();
            window->show();
            QAbstractButton* close = window->standardWindowButton(0);
            QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
            std::_Exit(3);  // not reached when the button ends the process
        },
        ::testing::ExitedWithCode(0), "");
}
