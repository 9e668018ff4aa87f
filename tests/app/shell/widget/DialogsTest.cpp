#include "tests/support/TestEnv.h"
#include "tests/support/shell/ShellTestSupport.h"

#include "app/bootable/MakeSureToCloneSystemVC.h"
#include "app/copy/CopyProgreWindowController.h"
#include "app/dialogs/ErrorWindowController.h"
#include "app/image/ZIPEndWinodwController.h"
#include "ui-kit/NamedImage.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

int distance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The colour a button's title is drawn in, read from a picture of the button: of the title's pixels, the one
// that stands out most from the button's own image there.
QColor titleColor(kit::ImageButtonBase* button, const QLabel* title) {
    const QImage shown = button->grab().toImage();
    const QImage image = button->normalImage().pixmap().toImage();
    QColor most;
    int farthest = -1;
    for (int x = title->x(); x < title->geometry().right(); ++x) {
        for (int y = title->y(); y < title->geometry().bottom(); ++y) {
            const int away = distance(shown.pixelColor(x, y), image.pixelColor(x, y));
            if (away > farthest) {
                farthest = away;
                most = shown.pixelColor(x, y);
            }
        }
    }
    return most;
}

}  // namespace

// The clone's erase question has "Cancel" as its safe default, drawn as the primary button: its title is in
// the primary family's white, as "Clone Now"'s is in the secondary family's blue.
TEST(Dialogs, EachButtonsTitleTakesTheColourOfTheImagesItIsDrawnWith) {
    MakeSureToCloneSystemVC question(QStringLiteral("'Backup' (32 GB)"));
    TCImageWindow* window = question.window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    shelltest::saveScreenshot(window, "clone-question");
    EXPECT_EQ(question.cancelButton()->normalImage().name(), "btn_pri") << "Cancel stays the drawn default";
    EXPECT_LT(distance(titleColor(question.cancelButton(), question.cancelButton()->textField()), Qt::white),
              60)
        << "white on blue";
    EXPECT_EQ(question.doneButton()->normalImage().name(), "btn_sec");
    EXPECT_LT(
        distance(titleColor(question.doneButton(), question.doneButton()->textField()), QColor(65, 98, 255)),
        60)
        << "blue on white";
}

// Over the white panels a white dialog needs an edge of its own, left and below as all round.
TEST(Dialogs, ConfirmationProgressResultAndErrorStandOffTheWindowBehindByAnEdge) {
    MakeSureToCloneSystemVC question;
    CopyProgreWindowController progress;
    ZIPEndWinodwController result;
    ErrorWindowController error;
    const QColor edge(0xC4, 0xCA, 0xD8);
    for (TCImageWindow* window : {question.window(), progress.window(), result.window(), error.window()}) {
        const QImage shown = window->grab().toImage();
        EXPECT_LT(distance(shown.pixelColor(0, shown.height() / 2), edge), 40) << shown.width();
        EXPECT_LT(distance(shown.pixelColor(shown.width() / 2, shown.height() - 1), edge), 40)
            << shown.width();
    }
}

struct ReasonRow {
    const char* name;
    QString message;
    QString reason;
    int lines;  // shown
    bool cut;   // its end left out
};

void PrintTo(const ReasonRow& row, std::ostream* out) {
    *out << row.name;
}

class FailureReasonLines : public ::testing::TestWithParam<ReasonRow> {};

const QString kPipe = QStringLiteral(
    "hdiutil: create failed - /private/tmp/com.Belmora.clone/pipe: no space left on device while writing "
    "the image's last segment");

QString withoutSpaces(QString text) {
    return text.remove(QLatin1Char(' ')).remove(QLatin1Char('\n'));
}

// A job's reason takes the lines it needs, up to three, and is cut at its end only where even these do not
// hold it, so that what says why is shown; the message and the reason stay clear of each other and of the
// button.
TEST_P(FailureReasonLines, TakesTheLinesItNeedsAndIsCutAtItsEnd) {
    const ReasonRow& row = GetParam();
    ZIPEndWinodwController result;
    result.showFailure(row.message, row.reason);
    const QLabel* reason = result.reasonLabel();
    EXPECT_EQ(reason->text().count(QLatin1Char('\n')) + 1, row.lines) << reason->text().toStdString();
    EXPECT_EQ(reason->text().endsWith(QChar(0x2026)), row.cut);
    QString shown = withoutSpaces(reason->text());
    shown.chop(row.cut ? 1 : 0);
    EXPECT_TRUE(withoutSpaces(row.reason).startsWith(shown))
        << "the reason's words, in order, from its start";
    EXPECT_EQ(shown.size() == withoutSpaces(row.reason).size(), !row.cut);
    const QRect message = result.messageLabel()->geometry();
    EXPECT_GE(message.height(), result.messageLabel()->heightForWidth(message.width()))
        << "the whole message";
    EXPECT_GE(reason->geometry().top(), message.bottom());
    EXPECT_GE(reason->height(), reason->sizeHint().height()) << "every line of the reason";
    EXPECT_LT(reason->geometry().bottom(), result.failCancelButton()->geometry().top());
    result.window()->show();
    shelltest::saveScreenshot(result.window(), QStringLiteral("reason-lines-%1").arg(row.name));
}

INSTANTIATE_TEST_SUITE_P(
    Table, FailureReasonLines,
    ::testing::Values(
        ReasonRow{"OneLine", "The disk image could not be created.", "No space left on device", 1, false},
        ReasonRow{"AToolsSentence", "The disk image could not be created.", kPipe, 3, false},
        ReasonRow{"MoreThanThreeLinesHold", "The disk image could not be created.", kPipe + " " + kPipe, 3,
                  true},
        ReasonRow{"UnderATwoLineMessage",
                  "The disk image could not be created because the destination drive was removed while it "
                  "was written.",
                  kPipe, 2, true}),
    [](const auto& row) { return std::string(row.param.name); });
