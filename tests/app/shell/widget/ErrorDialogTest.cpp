/*
 * Exercises the error dialog: its text and button images, a fixed layout under long or empty text,
 * every way of closing it, the modal run it starts, clicks that must not fall through, the release
 * of an earlier dialog, timers during the run, and its centring. Most tests go through
 * showErrorAnd, which queues a single-shot callback and then calls
 * ErrorWindowController::showError. The callback fires from the event loop of the dialog's modal
 * run and must close the dialog, or the call never returns. The unique_ptr passed in is shared
 * state: showError fills it, and the closed dialog stays there until the next error.
 */
#include "tests/support/TestEnv.h"
#include "tests/support/kit/UserInput.h"
#include "tests/support/shell/ShellTestSupport.h"

#include "app/dialogs/ErrorWindowController.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Runs `whileModal` once the dialog's modal run has started, then shows the error as a screen does; true
// when the run ended and the caller went on.
bool showErrorAnd(std::unique_ptr<ErrorWindowController>& errorWC, const QString& message,
                  const std::function<void(ErrorWindowController&)>& whileModal) {
    // Read only after showError returns; it stays false if the callback found no modal run for the
    // window.
    bool ran = false;
    // Queued before showError so that it fires inside the run showError starts, with errorWC
    // already holding the shown dialog.
    QTimer::singleShot(0, [&] {
        ran = kit::ModalRun::isRunning(errorWC->window());
        whileModal(*errorWC);
    });
    // Returns once whileModal's action has ended the modal run.
    ErrorWindowController::showError(errorWC, message);
    return ran;
}

// Pressing and releasing at the centre keeps both events inside the button, so they count as a
// click.
void click(QAbstractButton* button) {
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// A key pressed in the dialog, the active window as it is on a desktop.
void pressKey(ErrorWindowController& dialog, Qt::Key key) {
    QApplication::setActiveWindow(dialog.window());
    QTest::keyClick(dialog.window(), key);
}

// A named way of closing the dialog; the instantiation below turns the name into the test's
// suffix.
struct CloseWay {
    const char* name;
    std::function<void(ErrorWindowController&)> close;
};

class ErrorDialogClosing : public ::testing::TestWithParam<CloseWay> {};

}  // namespace

TEST(ErrorDialog, ShowsTheCallersTextAndADoneButton) {
    ErrorWindowController dialog;
    TCImageWindow* window = dialog.window();
    dialog.changeErrorLabelStr("The source and the destination cannot be the same volume.");
    EXPECT_EQ(dialog.errorLabel()->text(), "The source and the destination cannot be the same volume.");
    EXPECT_EQ(dialog.okButton()->textField()->text(), "Done");
    EXPECT_TRUE(dialog.okButton()->isUsable());
    // The Done button draws with the secondary family, one named image per state; the non-null
    // normal image shows the name resolved to a picture.
    EXPECT_EQ(dialog.okButton()->normalImage().name(), "btn_sec");
    EXPECT_EQ(dialog.okButton()->activeImage().name(), "btn_sec_press");
    EXPECT_EQ(dialog.okButton()->hoverImage().name(), "btn_sec_hover");
    EXPECT_EQ(dialog.okButton()->disableImage().name(), "btn_sec_disable");
    EXPECT_FALSE(dialog.okButton()->normalImage().isNull());
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground)) << "a clear window";
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shelltest::saveScreenshot(window, "error-dialog");
}

TEST(ErrorDialog, LongTextWrapsInsideTheLabelAndTheDialogKeepsItsSize) {
    ErrorWindowController dialog;
    TCImageWindow* window = dialog.window();
    const QSize size = window->size();
    // Taken before the text changes, so the equalities below show the long text wraps inside the
    // same label instead of growing it or the window.
    const QRect label = dialog.errorLabel()->geometry();
    dialog.changeErrorLabelStr(
        "There is not enough free space on the destination volume for the files you chose. Choose fewer "
        "files "
        "or another destination, then try again.");
    EXPECT_TRUE(dialog.errorLabel()->wordWrap());
    EXPECT_EQ(window->size(), size);
    EXPECT_EQ(dialog.errorLabel()->geometry(), label);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shelltest::saveScreenshot(window, "error-dialog-long-text");

    dialog.changeErrorLabelStr(QString());
    EXPECT_TRUE(dialog.errorLabel()->text().isEmpty()) << "an empty text leaves the label empty";
}

TEST_P(ErrorDialogClosing, EndsTheModalRunAndTheCallerGoesOn) {
    std::unique_ptr<ErrorWindowController> errorWC;
    const bool ranModally = showErrorAnd(errorWC, "Please choose a destination.", GetParam().close);
    EXPECT_TRUE(ranModally);
    ASSERT_TRUE(errorWC) << "the screen keeps the closed dialog until its next error";
    EXPECT_FALSE(errorWC->window()->isVisible());
    EXPECT_FALSE(kit::ModalRun::isRunning(errorWC->window()));
    // No application-modal widget remains once the run has ended.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ErrorDialogClosing,
    ::testing::Values(CloseWay{"Done", [](ErrorWindowController& d) { click(d.okButton()); }},
                      CloseWay{"CloseButton",
                               [](ErrorWindowController& d) { click(d.window()->standardWindowButton(0)); }},
                      CloseWay{"WindowClosed", [](ErrorWindowController& d) { d.window()->close(); }},
                      CloseWay{"Escape", [](ErrorWindowController& d) { pressKey(d, Qt::Key_Escape); }},
                      CloseWay{"Return", [](ErrorWindowController& d) { pressKey(d, Qt::Key_Return); }},
                      CloseWay{"CloseTwice",
                               [](ErrorWindowController& d) {
                                   // The second close reaches a dialog that is already closed; the
                                   // run must still have ended and the caller gone on.
                                   d.closeWindow();
                                   d.okButtonAction();
                               }}),
    [](const auto& row) { return std::string(row.param.name); });

// The second click of a double-click on "Done" lands where the dialog was: it presses nothing there.
TEST(ErrorDialog, ADoubleClickOnDoneDoesNotReachWhatLayBehindIt) {
    TCImageWindow main(QSizeF(600, 400));
    TextImageButton* behind =
        kit::addImageButton(main.contentView(), {240, 180, 120, 36}, "btn_tool", "Unmount");
    int unmounts = 0;
    QObject::connect(behind, &QAbstractButton::clicked, [&] { ++unmounts; });
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    std::unique_ptr<ErrorWindowController> errorWC;
    QPoint done;
    showErrorAnd(errorWC, "The volume could not be unmounted.", [&](ErrorWindowController& d) {
        done = d.okButton()->mapToGlobal(d.okButton()->rect().center());
        // Shifts the main window by Done's centre minus Unmount's centre, putting Unmount under
        // Done: with Done at (700, 400) and Unmount at (540, 300), the window moves by (160, 100).
        main.move(main.pos() + done - behind->mapToGlobal(behind->rect().center()));
        // The first click closes the dialog; the second lands on the spot now taken by Unmount.
        kittest::doubleClickAt(done);
    });
    EXPECT_FALSE(errorWC->window()->isVisible());
    EXPECT_EQ(unmounts, 0);
    // The same point clicked afterwards reaches Unmount, which shows the button really lay under
    // it.
    kittest::clickAt(done);
    EXPECT_EQ(unmounts, 1) << "a later click presses it";
}

TEST(ErrorDialog, ASecondErrorReleasesTheFirstDialogBeforeMakingItsOwn) {
    std::unique_ptr<ErrorWindowController> errorWC;
    showErrorAnd(errorWC, "first", [](ErrorWindowController& d) { click(d.okButton()); });
    // A QPointer turns null once its widget is deleted, which is what the second run checks.
    QPointer<QWidget> first = errorWC->window();
    int dialogsDuringSecond = -1;
    showErrorAnd(errorWC, "second", [&](ErrorWindowController& d) {
        EXPECT_TRUE(first.isNull()) << "the first dialog is gone before the second shows";
        EXPECT_EQ(d.errorLabel()->text(), "second");
        dialogsDuringSecond = 0;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Counts visible image windows; 1 means only the second dialog is up.
            dialogsDuringSecond += window->isVisible() && dynamic_cast<TCImageWindow*>(window) ? 1 : 0;
        }
        click(d.okButton());
    });
    EXPECT_EQ(dialogsDuringSecond, 1);
}

TEST(ErrorDialog, TimersKeepFiringWhileTheDialogIsModal) {
    std::unique_ptr<ErrorWindowController> errorWC;
    int ticks = 0;
    bool closedByTimer = false;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Only ticks that arrive during the modal run can close the dialog.
        if (errorWC && kit::ModalRun::isRunning(errorWC->window()) && ++ticks == 5) {
            closedByTimer = true;
            click(errorWC->okButton());
        }
    });
    // A 5 ms interval; the fifth tick seen during the run clicks Done.
    timer.start(5);
    showErrorAnd(errorWC, "wait", [&](ErrorWindowController& d) {
        // With the button as context, the fallback is dropped if the button is destroyed first.
        QTimer::singleShot(10000, d.okButton(), [&] { d.closeWindow(); });  // a way out if ticks stop
    });
    EXPECT_TRUE(closedByTimer);
    // Exactly five, because ticks that arrive after the run ends no longer count.
    EXPECT_EQ(ticks, 5);
}

TEST(ErrorDialog, IsCentredOnTheScreen) {
    std::unique_ptr<ErrorWindowController> errorWC;
    QRect frame;
    bool zoom = true;
    bool miniaturize = true;
    showErrorAnd(errorWC, "centred", [&](ErrorWindowController& d) {
        frame = d.window()->geometry();
        // A modal dialog of a fixed layout: no minimise, no zoom, and its size stays.
        zoom = d.window()->standardWindowButton(2)->isEnabled();
        miniaturize = d.window()->standardWindowButton(1)->isEnabled();
        // A zoom attempt after the buttons are read; the frame compared at the end must not have
        // changed.
        d.window()->performZoom();
        d.closeWindow();
    });
    EXPECT_FALSE(zoom);
    EXPECT_FALSE(miniaturize);
    EXPECT_EQ(errorWC->window()->geometry(), frame);
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(frame, kit::centeredFrame(available, frame.size()));
}

TEST(CenterWindow, LeavesAThirdOfTheFreeHeightAboveAndCentresAcross) {
    // Free width 1280 - 888 = 392, half of it 196 on the left; free height 800 - 583 = 217, a
    // third of it (integer) 72 above.
    EXPECT_EQ(kit::centeredFrame({0, 0, 1280, 800}, {888, 583}), QRect(196, 72, 888, 583));
    // x = 100 + (1000 - 400) / 2 = 400 and y = 30 + (700 - 100) / 3 = 230, offsets from the
    // available area's own corner.
    EXPECT_EQ(kit::centeredFrame({100, 30, 1000, 700}, {400, 100}), QRect(400, 230, 400, 100));
    EXPECT_EQ(kit::centeredFrame({0, 0, 800, 500}, {888, 583}), QRect(0, 0, 888, 583))
        << "too large: top left";
}
