/*
 * Drives the about window and the main menu's window items through real modal runs. Each test
 * queues its checks on a zero-delay timer, so they run inside the modal loop that the following
 * runModalForWindow or menu trigger starts. The queued code then closes the window, the run
 * returns, and the outer assertions inspect what was recorded. The address opener and the network
 * probe address are replaced for the test. The menu test also waits for the global dispatch queue
 * to drain before it ends.
 */
#include "app/shell/AppDelegate.h"
#include "app/shell/TCPreferenceWindowController.h"
#include "platform/Dispatch.h"
#include "platform/Workspace.h"
#include "services/utilities/KVPublicUtilities.h"
#include "tests/support/TestEnv.h"
#include "tests/support/kit/UserInput.h"
#include "tests/support/shell/ShellTestSupport.h"
#include "ui-kit/controls/KVHandButton.h"
#include "ui-kit/getColor.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void click(QAbstractButton* button) {
    // Presses at the button's centre so the click lands inside the button's own rectangle rather
    // than at its corner.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// One menu entry: the text matched against each action's iconText, and the title the window it
// opens must carry.
struct MenuWindow {
    const char* item;
    const char* title;
};

class MenuWindows : public ::testing::TestWithParam<MenuWindow> {};

}  // namespace

TEST(AboutWindow, TheLinkOpensItsAddressAndTheWindowStaysOpenUntilClosed) {
    QList<QUrl> opened;
    // The comma operator records the address and then reports success, so nothing is really opened
    // while the test runs.
    platform::Workspace::setOpenURLForTesting([&](const QUrl& url) { return opened.append(url), true; });
    TCPreferenceWindowController about;
    // Builds the window, so the link button exists before its font and palette are read.
    about.window();
    const QFont link = about.linkButton()->font();
    EXPECT_EQ(link.family(), "Helvetica Light");
    EXPECT_EQ(link.pixelSize(), 14);
    EXPECT_TRUE(link.underline());
    EXPECT_EQ(about.linkButton()->palette().color(QPalette::ButtonText), getColor(65, 98, 255, 1));
    bool openAfterLink = false;
    // A zero-delay single shot fires only once the modal run below has started its event loop, so
    // everything here happens while the window is modal.
    QTimer::singleShot(0, [&] {
        shelltest::saveScreenshot(about.window(), "about-window");
        click(about.linkButton());
        // Read here because once the run has returned, the window is no longer modal and this
        // state can no longer be observed.
        openAfterLink = about.window()->isVisible() && kit::ModalRun::isRunning(about.window());
        // Clicking standard button 0 is what the test expects to end the run with kResponseStop.
        click(about.window()->standardWindowButton(0));
    });
    EXPECT_EQ(kit::ModalRun::runModalForWindow(about.window()), kit::ModalRun::kResponseStop);
    // Restored before the assertions, so that later tests use the normal opener.
    platform::Workspace::setOpenURLForTesting({});
    EXPECT_EQ(opened, QList<QUrl>{TCPreferenceWindowController::kProductURL});
    EXPECT_TRUE(openAfterLink);
    EXPECT_FALSE(about.window()->isVisible());
}

TEST(AboutWindow, TabShowsWhereTheFocusIsAndEscapeCloses) {
    TCPreferenceWindowController about;
    QList<QWidget*> chain;
    QTimer::singleShot(0, [&] {
        chain = kittest::tabChain(about.window());
        for (QWidget* control : chain) {
            EXPECT_TRUE(kittest::showsFocus(control)) << control->metaObject()->className();
        }
        QTest::keyClick(about.window(), Qt::Key_Escape);
    });
    EXPECT_EQ(kit::ModalRun::runModalForWindow(about.window()), kit::ModalRun::kResponseStop);
    // The chain was collected inside the run; an empty one would mean that nothing in the window
    // takes the focus.
    EXPECT_FALSE(chain.isEmpty()) << "the link takes the focus";
    EXPECT_FALSE(about.window()->isVisible());
}

TEST_P(MenuWindows, OpenCentredAndModalAndTheMenuActionReturnsWhenTheyClose) {
    testsupport::TempSimRoot sim;
    // Listening first obtains a free loopback port. Closing it straight after leaves an address
    // where connections are refused, so the probe fails at once.
    QTcpServer closed;  // nobody answers the network probe
    closed.listen(QHostAddress::LocalHost);
    KVPublicUtilities::setNetworkProbeURLForTesting(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort())));
    closed.close();
    AppDelegate delegate;
    // Looks through the actions of the first submenu found under the main menu.
    const QList<QAction*> items = delegate.mainMenu()->findChildren<QMenu*>().value(0)->actions();
    // Compares the parameter's item text with QAction::iconText of each action.
    const auto item = std::ranges::find(items, QString(GetParam().item), &QAction::iconText);
    ASSERT_NE(item, items.end());
    QWidget* modal = nullptr;
    QTimer::singleShot(0, [&] {
        modal = QApplication::activeModalWidget();
        // An ASSERT inside the lambda only returns from the lambda, so the outer test goes on and
        // checks that modal was set.
        ASSERT_TRUE(qobject_cast<TCImageWindow*>(modal));
        EXPECT_EQ(modal->windowTitle(), GetParam().title);
        // The window must sit at the frame centred in the primary screen's available geometry, for
        // the window's own size.
        EXPECT_EQ(modal->pos(),
                  kit::centeredFrame(QGuiApplication::primaryScreen()->availableGeometry(), modal->size())
                      .topLeft());
        click(qobject_cast<TCImageWindow*>(modal)->standardWindowButton(0));
    });
    (*item)->trigger();
    EXPECT_NE(modal, nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Waits until the background queue is empty, so that work started by the probe does not
    // outlive the test.
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return platform::waitForGlobalQueue(std::chrono::milliseconds::zero()); }));
}

// gtest names allow only letters, digits and underscores, so spaces are removed: "Check for
// Updates" becomes "CheckforUpdates".
INSTANTIATE_TEST_SUITE_P(Menu, MenuWindows,
                         ::testing::Values(MenuWindow{"About Tavrun", "About Tavrun"},
                                           MenuWindow{"Check for Updates…", "Check for Updates"}),
                         [](const auto& row) { return QString(row.param.title).remove(' ').toStdString(); });
