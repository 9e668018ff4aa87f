/*
 * Widget tests for the bootable clone questions, the clone result window, the Full Disk Access
 * prompt and the result windows shared with the copy and image jobs, all driven without a running
 * job. Windows are run through kit::ModalRun, and the steps that must happen during a run are
 * queued beforehand on zero-delay timers so they fire from inside the modal loop. Screen stands in
 * for the delegate both questions report to and records what each one said. Platform hooks, such
 * as the workspace's URL opener, are replaced by recording lambdas for one test and reset
 * afterwards. Each window's layout is checked by expectFits and saved as a named screenshot.
 */
#include "app/bootable/CloneSystemEndWindowController.h"
#include "app/bootable/FullDiskAccessViewController.h"
#include "app/bootable/MakeSureCancelCloneSystemVC.h"
#include "app/bootable/MakeSureCancelCloneSystemVCDelegate.h"
#include "app/bootable/MakeSureToCloneSystemVC.h"
#include "app/bootable/MakeSureToCloneSystemVCDelegate.h"
#include "app/copy/CopySorFWindowController.h"
#include "app/dialogs/DialogParts.h"
#include "app/image/ZIPEndWinodwController.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"
#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ImageButtonBase.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowCentering.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using kittest::click;

// Saves a picture of the window under the given name, grouped under "bootable"; no caller here
// uses the returned string.
QString screenshot(QWidget* window, const QString& name) {
    return kittest::saveOnDesktop(window, name, QStringLiteral("bootable"));
}

// Every button is as wide as its drawn image, so that its title is centred on it, and every text fits the
// height of its label.
void expectFits(QWidget* window) {
    // findChildren searches recursively, so buttons inside hidden views are checked as well as
    // visible ones.
    for (const auto* button : window->findChildren<kit::ImageButtonBase*>()) {
        EXPECT_EQ(button->width(), button->normalImage().size().width())
            << button->normalImage().name().toStdString();
    }
    // heightForWidth at the label's current width is the height its wrapped text needs; a value
    // above the label's height means the text is clipped.
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        EXPECT_LE(label->heightForWidth(label->width()), label->height()) << label->text().toStdString();
    }
}

// Runs the window modally and presses `button` (none: the press is made already) from inside the run; true
// when the run ended and the window is closed.
bool runAndPress(QWidget* window, const std::function<QAbstractButton*()>& button) {
    // Queued with the window as context object, so the press fires from inside the modal run
    // started below and is dropped if the window is destroyed first.
    QTimer::singleShot(0, window, [&] {
        // A null from the callback means it has already made its own press, as the key presses in
        // Question do, so nothing more is clicked.
        if (QAbstractButton* pressed = button()) {
            click(pressed);
        }
    });
    kit::ModalRun::runModalForWindow(window);
    // Both conditions are needed: a window that is hidden while its modal run still goes on would
    // also count as a failure.
    return !window->isVisible() && !kit::ModalRun::isRunning(window);
}

// What the questions tell the screen; a start is noted with whether the question still showed.
struct Screen : MakeSureToCloneSystemVCDelegate, MakeSureCancelCloneSystemVCDelegate {
    // Records whether the question was still visible when the start arrived; the test expects
    // false every time, so the start must follow the close.
    void beginToCopySystem() override { begins << question->isVisible(); }
    void cancelToCopySystem() override { ++stops; }
    QWidget* question = nullptr;
    QList<bool> begins;
    int stops = 0;
};

// Return and Escape are sent as key presses to the active window rather than as clicks, which
// checks what the keyboard does by default.
enum class Press { Cancel, Done, CloseButton, Return, Escape };

struct QuestionRow {
    const char* name;
    bool stopQuestion;
    Press press;
    // Expected number of beginToCopySystem calls; the test compares the recorded list with that
    // many false entries.
    int begins;
    int stops;
};

void PrintTo(const QuestionRow& row, std::ostream* out) {
    *out << row.name;
}

class Question : public ::testing::TestWithParam<QuestionRow> {};

TEST_P(Question, ClosesAndTellsTheScreenOnlyWhatWasChosen) {
    const QuestionRow& row = GetParam();
    Screen screen;
    // Both questions are held through their shared base dialogs::ConfirmWindow, so one set of
    // checks and presses covers them.
    std::unique_ptr<dialogs::ConfirmWindow> question;
    if (row.stopQuestion) {
        auto stop = std::make_unique<MakeSureCancelCloneSystemVC>();
        stop->setDelegate(&screen);
        question = std::move(stop);
    } else {
        auto clone = std::make_unique<MakeSureToCloneSystemVC>();
        clone->setDelegate(&screen);
        question = std::move(clone);
    }
    // Set before the run so that beginToCopySystem can read the window's visibility at the moment
    // it is called.
    screen.question = question->window();
    // The answer that leaves the disks alone is the default.
    EXPECT_EQ(question->cancelButton()->textField()->text(), "Cancel");
    // The primary image follows the answer that is kept as the default: Cancel wears btn_pri in
    // the clone question, while in the stop question Continue does and Cancel is secondary.
    EXPECT_EQ(question->cancelButton()->normalImage().name(), row.stopQuestion ? "btn_sec" : "btn_pri");
    EXPECT_EQ(question->doneButton()->textField()->text(), row.stopQuestion ? "Continue" : "Clone Now");
    EXPECT_EQ(question->doneButton()->normalImage().name(), row.stopQuestion ? "btn_pri" : "btn_sec");
    screenshot(question->window(), row.stopQuestion ? "question-stop" : "question-clone");
    expectFits(question->window());

    EXPECT_TRUE(runAndPress(question->window(), [&]() -> QAbstractButton* {
        switch (row.press) {
            case Press::Cancel:
                return question->cancelButton();
            case Press::Done:
                return question->doneButton();
            case Press::CloseButton:
                // Button 0 of the window's standard buttons is pressed as its close button; those
                // rows expect neither a start nor a stop.
                return question->window()->standardWindowButton(0);
            case Press::Return:
            case Press::Escape:
                // A key event reaches the question only when it is the active window, so it is
                // made active first.
                QApplication::setActiveWindow(question->window());
                QTest::keyClick(question->window(),
                                row.press == Press::Return ? Qt::Key_Return : Qt::Key_Escape);
                break;
        }
        // Key presses fall through to here and return null, so runAndPress clicks nothing more.
        return nullptr;
    }));
    // QList(n, false) holds n entries, all false: one for cloneNow and none for any other row.
    EXPECT_EQ(screen.begins, QList<bool>(row.begins, false)) << "a start comes after the question has closed";
    EXPECT_EQ(screen.stops, row.stops);
}

// Only Done in the clone question starts a clone, and only Cancel in the stop question stops one;
// Return, Escape and the close button close either question without telling the screen anything.
INSTANTIATE_TEST_SUITE_P(Clone, Question,
                         ::testing::Values(QuestionRow{"cloneCancel", false, Press::Cancel, 0, 0},
                                           QuestionRow{"cloneNow", false, Press::Done, 1, 0},
                                           QuestionRow{"cloneClosed", false, Press::CloseButton, 0, 0},
                                           QuestionRow{"cloneReturn", false, Press::Return, 0, 0},
                                           QuestionRow{"cloneEscape", false, Press::Escape, 0, 0},
                                           QuestionRow{"stopCancel", true, Press::Cancel, 0, 1},
                                           QuestionRow{"stopContinue", true, Press::Done, 0, 0},
                                           QuestionRow{"stopClosed", true, Press::CloseButton, 0, 0},
                                           QuestionRow{"stopReturn", true, Press::Return, 0, 0},
                                           QuestionRow{"stopEscape", true, Press::Escape, 0, 0}),
                         [](const auto& row) { return row.param.name; });

// Wherever the lines of the question break, the drive's size keeps its number and unit on one line; a name
// too long for the question is shortened.
TEST(CloneQuestion, TheDrivesSizeStaysWholeAndALongNameIsShortened) {
    // A fixed prefix plus 0 to 48 filler characters shifts where the message wraps, so the size is
    // tried at many positions within the lines.
    for (int length = 0; length <= 48; ++length) {
        const QString name = QStringLiteral("SanDisk ") + QString(length, u'x');
        MakeSureToCloneSystemVC question(MakeSureToCloneSystemVC::driveText(name, "disk10", "256.00 GB"));
        // The result is unused; the call only makes sure the window exists before its label is
        // read and measured.
        question.window();
        const QLabel* message = question.messageLabel();
        // Rewraps the label's text with its own font and width to get the lines as shown.
        const QStringList lines =
            dialogs::wrappedLines(message->text(), message->font(), message->width(), 9);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& line) {
            return line.contains(u"256.00\u00A0GB");
        })) << lines.join(u'|').toStdString();
    }
    // A 300-character name is far too long for the question and is expected to come back with an
    // ellipsis.
    MakeSureToCloneSystemVC question(
        MakeSureToCloneSystemVC::driveText(QString(300, u'x'), "disk10", "256.00 GB"));
    screenshot(question.window(), "question-clone-long-name");
    EXPECT_TRUE(question.messageLabel()->text().contains(u'…'));
    expectFits(question.window());
}

TEST(ResultWindow, ShowsTheChosenViewAndOpensTheFullDiskAccessPrompt) {
    testsupport::TempSimRoot root;
    CloneSystemEndWindowController result;
    kit::centerWindow(result.window());
    // Neither view shows until showFaile picks one.
    EXPECT_TRUE(result.failView()->isHidden() && result.sucView()->isHidden()) << "nothing chosen yet";
    EXPECT_EQ(result.failCancelButton()->textField()->text(), "Cancel");
    EXPECT_EQ(result.succCancelButton()->textField()->text(), "Done");
    EXPECT_EQ(result.checkFullButton()->textField()->text(), "Check");
    EXPECT_EQ(result.checkFullButton()->normalImage().name(), "btn_pri");

    // false shows the success view and true the failure view; isVisibleTo the window is used
    // because the window itself has not been shown.
    result.showFaile(false);
    EXPECT_TRUE(result.sucView()->isVisibleTo(result.window()));
    EXPECT_FALSE(result.failView()->isVisibleTo(result.window()));
    // Long real messages are set so that expectFits measures the failure layout with text that
    // actually wraps.
    result.errorLable()->setText(
        QStringLiteral("USB device unplugged, Please reconnect the device and try again."));
    result.showFaile(true);
    EXPECT_FALSE(result.sucView()->isVisibleTo(result.window()));
    EXPECT_TRUE(result.failView()->isVisibleTo(result.window()));
    result.errorLable()->setText(QStringLiteral(
        "An error occurred when erasing data. Please make sure that the device is not being used "
        "or you have enough permissions."));
    expectFits(result.window());

    // "Check" runs the prompt on top; its close button ends only the prompt.
    bool promptRan = false;
    // The outer timer fires inside the result's modal run and clicks Check, which starts the
    // prompt's run; the inner timer, queued before that click, fires inside the prompt's run to
    // inspect the prompt and close it.
    QTimer::singleShot(0, result.window(), [&] {
        QTimer::singleShot(0, result.window(), [&] {
            FullDiskAccessViewController* prompt = result.fullDiskAccessWC();
            promptRan = prompt != nullptr && kit::ModalRun::isRunning(prompt->window());
            screenshot(prompt->window(), QStringLiteral("full-disk-access"));
            expectFits(prompt->window());
            click(prompt->window()->standardWindowButton(0));
        });
        click(result.checkFullButton());
        // Reached only once the prompt's run has ended; the result must still be running, so
        // closing the prompt did not close it.
        EXPECT_TRUE(kit::ModalRun::isRunning(result.window()));
        // Cancel of the failure view ends the result's run, letting runModalForWindow below
        // return.
        click(result.failCancelButton());
    });
    kit::ModalRun::runModalForWindow(result.window());
    EXPECT_TRUE(promptRan);
    EXPECT_FALSE(result.window()->isVisible());
}

// A failure names the job's reason on a line of its own below the message, in every result window.
struct ReasonRow {
    const char* name;
    // Builds a fresh window of one of the three kinds behind the shared dialogs::ResultWindow
    // type.
    std::function<std::unique_ptr<dialogs::ResultWindow>()> make;
    QString reason;
    // Whether the reason is expected to overflow its lines and be cut with an ellipsis.
    bool elided;
};

void PrintTo(const ReasonRow& row, std::ostream* out) {
    *out << row.name;
}

class FailureReason : public ::testing::TestWithParam<ReasonRow> {};

TEST_P(FailureReason, StandsBelowTheMessageClearOfEverythingElse) {
    const ReasonRow& row = GetParam();
    const auto result = row.make();
    // An empty reason is expected to leave the reason label hidden, as checked next.
    result->showFailure(QStringLiteral("Some files copy failed!"), row.reason);
    EXPECT_TRUE(result->failView()->isVisibleTo(result->window()) && result->sucView()->isHidden());
    EXPECT_EQ(result->messageLabel()->text(), "Some files copy failed!");
    const QLabel* reason = result->reasonLabel();
    EXPECT_EQ(reason->isVisibleTo(result->window()), !row.reason.isEmpty());
    // Lines break at blanks, which they drop, or inside a word: compare what the words hold.
    const auto words = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
    const QString shown = words(reason->text());
    // Identical words mean the whole reason is shown; an elided reason must differ and end in
    // U+2026.
    EXPECT_EQ(shown == words(row.reason), !row.elided);
    EXPECT_EQ(shown.endsWith(QChar(0x2026)), row.elided)
        << "a reason wraps over the lines it needs and only one longer than they hold is cut, at its end";
    // The tooltip is checked by the reason's last space-separated word, which an elided label
    // would have dropped; an empty reason must leave the tooltip empty.
    EXPECT_EQ(
        !reason->toolTip().isEmpty() && reason->toolTip().contains(row.reason.section(QLatin1Char(' '), -1)),
        !row.reason.isEmpty())
        << "and whole in its tip";
    // A top at or below the message's bottom keeps the reason under the message.
    EXPECT_GE(reason->geometry().top(), result->messageLabel()->geometry().bottom());
    // Only direct children of the failure view are compared, and the reason label itself is
    // skipped.
    for (const QWidget* other : result->failView()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        EXPECT_TRUE(other == reason || !other->geometry().intersects(reason->geometry()))
            << other->metaObject()->className();
    }
    expectFits(result->window());
    screenshot(result->window(), QStringLiteral("reason-") + row.name);
}

// Long enough to wrap but expected to fit the lines in both the image and the clone result
// windows; three copies joined by spaces make the row that must be cut.
const QString kLongReason = QStringLiteral(
    "diskutil: Unable to unmount disk4s1 because a process still has "
    "files open on it: mds_stores, Finder and a shell in /Volumes/USB");

INSTANTIATE_TEST_SUITE_P(
    Results, FailureReason,
    ::testing::Values(
        ReasonRow{"copyWithout", [] { return std::make_unique<CopySorFWindowController>(); }, {}, false},
        ReasonRow{"copyShort", [] { return std::make_unique<CopySorFWindowController>(); },
                  QStringLiteral("Resource busy"), false},
        ReasonRow{"imageLong", [] { return std::make_unique<ZIPEndWinodwController>(); }, kLongReason, false},
        ReasonRow{"cloneShort", [] { return std::make_unique<CloneSystemEndWindowController>(); },
                  QStringLiteral("asr: Couldn't set up partitions"), false},
        ReasonRow{"cloneLong", [] { return std::make_unique<CloneSystemEndWindowController>(); }, kLongReason,
                  false},
        ReasonRow{"cloneLongerThanItsLines",
                  [] { return std::make_unique<CloneSystemEndWindowController>(); },
                  kLongReason + QLatin1Char(' ') + kLongReason + QLatin1Char(' ') + kLongReason, true}),
    [](const auto& row) { return std::string(row.param.name); });

// The prompt's button opens the privacy settings where the system has a Full Disk Access list.
struct SettingsRow {
    const char* version;
    // URLs the button is expected to open, in order; empty for a system without the list.
    QList<QUrl> opened;
};

void PrintTo(const SettingsRow& row, std::ostream* out) {
    *out << row.version;
}

class SettingsButton : public ::testing::TestWithParam<SettingsRow> {};

TEST_P(SettingsButton, OpensTheListWhereThereIsOneAndCloses) {
    testsupport::TempSimRoot root;
    // Writes the product version the prompt is expected to read when deciding what to open.
    root.writeFile(QStringLiteral("/System/Library/CoreServices/SystemVersion.plist"),
                   platform::PropertyList::toXml(QVariantMap{{"ProductVersion", GetParam().version}}));
    QList<QUrl> opened;
    // Stands in for opening URLs: it records each one and reports success, so no settings window
    // really opens; it is reset once the run ends.
    platform::Workspace::setOpenURLForTesting([&](const QUrl& url) {
        opened << url;
        return true;
    });
    FullDiskAccessViewController prompt;
    // The button must close the prompt whether or not it opened anything; runAndPress checks the
    // close.
    EXPECT_TRUE(runAndPress(prompt.window(), [&] { return prompt.openButton(); }));
    platform::Workspace::setOpenURLForTesting({});
    EXPECT_EQ(opened, GetParam().opened);
}

// 10.13.6 expects nothing opened, 10.14 and 13.4 the Full Disk Access URL; the name lambda drops
// the dots, so "10.13.6" names the test 10136.
INSTANTIATE_TEST_SUITE_P(
    Clone, SettingsButton,
    ::testing::Values(SettingsRow{"10.13.6", {}},
                      SettingsRow{"10.14", {QUrl(FullDiskAccessViewController::kFullDiskAccessURL)}},
                      SettingsRow{"13.4", {QUrl(FullDiskAccessViewController::kFullDiskAccessURL)}}),
    [](const auto& row) { return QString::fromLatin1(row.param.version).remove('.').toStdString(); });

}  // namespace
