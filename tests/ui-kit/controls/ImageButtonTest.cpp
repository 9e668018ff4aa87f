/*
 * Exercises the three image buttons through static tables for the title's colour, font and frame
 * by image family and state. It also checks the single plain-text title label, which lets clicks
 * through to its button, and the state images, drawn unscaled from the top-left corner. Finally it
 * covers setButtonEnabled(false), which puts the button in SwitchedOff and blocks every tested way
 * of clicking it while QWidget::isEnabled stays true. Most tests start from secondaryButton, a
 * shown btn_sec button 44 high with 36-point images, so a transparent pixel under the image shows
 * where drawing starts.
 */
#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"

#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/TCImageButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/getColor.h"

#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using State = kit::ImageButtonBase::State;

namespace {

// A "btn_sec" button 120 x 44, taller than its 36-point images.
std::unique_ptr<kittest::Shown<TextImageButton>> secondaryButton() {
    // The drawing tests below read the four names back as the Normal, Pressed, Hover and
    // SwitchedOff images, in that order.
    auto holder = std::make_unique<kittest::Shown<TextImageButton>>(QSize(120, 44));
    holder->view->setImageFromFileNormalName("btn_sec", "btn_sec_press", "btn_sec_hover", "btn_sec_disable");
    holder->view->setTextWithName("Cancel");
    return holder;
}

}  // namespace

// --- label colours, fonts and frames
// ------------------------------------------------------------------------

struct LabelColorRow {
    State state;
    const char* family;
    // The switched-off image name only matters in the SwitchedOff rows. For btn_tool, naming the
    // family itself gives grey at 0.8 alpha, while btn_cancel_disable gives opaque grey.
    const char* disableName;
    QColor expected;
};

// Lets googletest name a failing table row by its family and numeric state instead of dumping the
// struct's bytes.
void PrintTo(const LabelColorRow& row, std::ostream* out) {
    *out << row.family << " state " << static_cast<int>(row.state);
}

class TextImageButtonLabelColor : public ::testing::TestWithParam<LabelColorRow> {};

TEST_P(TextImageButtonLabelColor, FollowsFamilyAndState) {
    const LabelColorRow& row = GetParam();
    EXPECT_EQ(TextImageButton::labelColor(row.state, row.family, row.disableName), row.expected);
}

// Normal colours differ by family, and btn_pri stays white when pressed. btn_sec and btn_pri share
// the same 0.64-alpha white when switched off.
INSTANTIATE_TEST_SUITE_P(
    Table, TextImageButtonLabelColor,
    ::testing::Values(
        LabelColorRow{State::Normal, "btn_pri", "btn_pri_disable", Qt::white},
        LabelColorRow{State::Normal, "btn_sec", "", getColor(65, 98, 255, 1)},
        LabelColorRow{State::Normal, "btn_tool", "", getColor(79, 79, 98, 1)},
        LabelColorRow{State::Normal, "btn_cancel", "", getColor(211, 211, 215, 1)},
        LabelColorRow{State::Pressed, "btn_sec", "", getColor(59, 89, 233, 1)},
        LabelColorRow{State::Pressed, "btn_tool", "", getColor(59, 89, 233, 1)},
        LabelColorRow{State::Pressed, "btn_pri", "", Qt::white},
        LabelColorRow{State::Hover, "btn_tool", "", getColor(65, 98, 255, 1)},
        LabelColorRow{State::Hover, "btn_sec", "", getColor(98, 141, 255, 1)},
        LabelColorRow{State::Hover, "btn_main", "", Qt::white},
        LabelColorRow{State::SwitchedOff, "btn_sec", "btn_sec_disable", getColor(255, 255, 255, 0.64f)},
        LabelColorRow{State::SwitchedOff, "btn_pri", "btn_pri_disable", getColor(255, 255, 255, 0.64f)},
        LabelColorRow{State::SwitchedOff, "btn_tool", "btn_tool", getColor(148, 148, 160, 0.8f)},
        LabelColorRow{State::SwitchedOff, "btn_tool", "btn_cancel_disable", getColor(148, 148, 160, 1)}));

TEST(TextImageButtonLabel, FontAndPlaceFollowTheFamily) {
    EXPECT_EQ(TextImageButton::labelFont("btn_main").pixelSize(), 14);
    EXPECT_TRUE(TextImageButton::labelFont("btn_main").bold());
    EXPECT_EQ(TextImageButton::labelFont("btn_tool").pixelSize(), 12);
    EXPECT_EQ(TextImageButton::labelFont("btn_pri").pixelSize(), 13);
    EXPECT_FALSE(TextImageButton::labelFont("btn_pri").bold());
    // A 36-point button: 17 points high, 9.5 from the top, one point higher than a "btn_tool" label.
    EXPECT_EQ(TextImageButton::labelFrame({120, 36}, "btn_pri"), QRectF(0, 8.5, 120, 17));
    EXPECT_EQ(TextImageButton::labelFrame({72, 36}, "btn_tool"), QRectF(0, 9.5, 72, 17));
    // A 48-point btn_main label is 20 high and starts 14.5 down, leaving 13.5 under it.
    EXPECT_EQ(TextImageButton::labelFrame({200, 48}, "btn_main"), QRectF(0, 14.5, 200, 20));
}

// A second setTextWithName must reuse the first QLabel, which is checked both by pointer and by
// there being only one QLabel child, so titles never stack.
TEST(TextImageButtonLabel, SecondTitleOnlyChangesTheText) {
    TextImageButton button;
    button.resize(120, 36);
    button.setImageFromFileNormalName("btn_pri", "btn_pri_press", "btn_pri_hover", "btn_pri_disable");
    button.setTextWithName("Done");
    QLabel* first = button.textField();
    button.setTextWithName("Copy Now");
    EXPECT_EQ(button.textField(), first);
    EXPECT_EQ(button.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(first->text(), "Copy Now");
}

TEST(TextImageButtonLabel, TheTitleIsPaintedInTheLabelColour) {
    auto holder = std::make_unique<kittest::Shown<TextImageButton>>(QSize(120, 44));
    holder->view->setImageFromFileNormalName("btn_pri", "btn_pri_press", "btn_pri_hover", "btn_pri_disable");
    holder->view->setTextWithName("MMMMMMMM");
    // Counts pixels of lightness above 230 in an 80 x 16 box across the middle of eight wide
    // letters. More than 20 means the title is drawn in btn_pri's white label colour.
    const QImage image = kittest::render(holder->view);
    int white = 0;
    for (int x = 20; x < 100; ++x) {
        for (int y = 10; y < 26; ++y) {
            white += image.pixelColor(x, y).lightness() > 230 ? 1 : 0;
        }
    }
    EXPECT_GT(white, 20) << "white letters on the blue image";
}

TEST(TextImageButtonLabel, TitleIsPlainTextAndLetsClicksThrough) {
    auto holder = secondaryButton();
    // The text looks like markup, and the PlainText format shows it exactly as typed.
    holder->view->setTextWithName("<b>$(reboot)</b>");
    EXPECT_EQ(holder->view->textField()->textFormat(), Qt::PlainText);
    QSignalSpy clicked(holder->view, &QAbstractButton::clicked);
    // The press lands on the label at (5, 5), yet the button emits clicked exactly once, so the
    // label passes the mouse events on to the button.
    QTest::mouseClick(holder->view->textField(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(clicked.size(), 1);
}

TEST(CancelTextImageButtonLabel, BlueByStateAndKeepsBlueWithoutTheStateImage) {
    // Setting the second argument turns Pressed back into the Normal blue. Without family names,
    // the cancel button's own blues and grey apply.
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Normal, false), getColor(65, 98, 255, 1));
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Hover, false), getColor(77, 151, 252, 1));
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Pressed, false), getColor(77, 151, 252, 1));
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Pressed, true), getColor(65, 98, 255, 1));
    EXPECT_EQ(CancelTextImageButton::labelColor(State::SwitchedOff, false), getColor(148, 148, 160, 1));
    // btn_sec still gets the cancel hover blue, but btn_pri switches to the primary table: white,
    // and 0.64-alpha white when switched off.
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Hover, false, "btn_sec", "btn_sec_disable"),
              getColor(77, 151, 252, 1));
    // Drawn as the primary button, it takes the primary family's white titles.
    EXPECT_EQ(CancelTextImageButton::labelColor(State::Normal, false, "btn_pri", "btn_pri_disable"),
              QColor(Qt::white));
    EXPECT_EQ(CancelTextImageButton::labelColor(State::SwitchedOff, false, "btn_pri", "btn_pri_disable"),
              getColor(255, 255, 255, 0.64f));
}

TEST(CancelTextImageButtonLabel, ASecondTitleReplacesTheFirstInsteadOfStacking) {
    CancelTextImageButton button;
    button.resize(120, 36);
    button.setTextWithName("Cancel");
    button.setTextWithName("Stop");
    ASSERT_EQ(button.findChildren<QLabel*>().size(), 1);
    EXPECT_EQ(button.textField()->text(), "Stop");
    EXPECT_EQ(button.textField()->geometry(), QRect(0, 10, 120, 17));  // (36 - 17) / 2 rounds to 10
}

// The TC button's titles are plain white, or a 50% grey when switched off.
TEST(TCImageButtonLabel, WhiteOrGreyAndTheImageShrinksToTheFrame) {
    EXPECT_EQ(TCImageButton::labelColor(State::Normal), QColor(Qt::white));
    EXPECT_EQ(TCImageButton::labelColor(State::SwitchedOff), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    TCImageButton button;
    button.resize(40, 20);
    button.setImageFromFileNormalName("ic_close", "ic_close_press", "ic_close_hover", "ic_close");
    // ic_close is cut as a 16 x 16 source even on a 40 x 20 button.
    EXPECT_EQ(button.srcRect(), QRectF(0, 0, 16, 16));
    button.setTextWithName("x", QRectF(100, 100, 30, 20));
    // The destination is the 30 x 20 frame with 4 taken off its width, giving 26 x 20 at the
    // origin.
    EXPECT_EQ(button.dstRect(), QRectF(0, 0, 26, 20));  // the frame's origin is not used
    // The title label spans the whole 40-point width and starts 2 points down.
    EXPECT_EQ(button.textField()->geometry(), QRect(0, 2, 40, 20));
}

// --- drawing
// ------------------------------------------------------------------------------------------------

TEST(TextImageButtonDrawing, EachStateDrawsItsImageFromTheTopLeft) {
    auto holder = secondaryButton();
    TextImageButton* button = holder->view;
    const QPoint inside(60, 30);  // in the image's lower part, still inside its 36 points
    const QPoint below(60, 40);   // under the image: the button is 44 high

    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec"));
    // Alpha 0 at y 40 means the 36-point image is neither stretched nor centred over the 44-point
    // height.
    EXPECT_EQ(kittest::pixel(kittest::render(button), below.x(), below.y()).alpha(), 0)
        << "image not drawn from the top left";

    kittest::hover(button, true);
    ASSERT_EQ(button->state(), State::Hover);
    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec_hover"));
    // The hover colour reaches the label through its palette's WindowText, matching the btn_sec
    // Hover row of the table.
    EXPECT_EQ(button->textField()->palette().color(QPalette::WindowText), getColor(98, 141, 255, 1));

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(button->state(), State::Pressed);
    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec_press"));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(20, 20));

    // setButtonEnabled(false) alone moves the state to SwitchedOff, swaps the image and dims the
    // label to 0.64-alpha white.
    button->setButtonEnabled(false);
    ASSERT_EQ(button->state(), State::SwitchedOff);
    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec_disable"));
    EXPECT_EQ(button->textField()->palette().color(QPalette::WindowText), getColor(255, 255, 255, 0.64f));
    EXPECT_TRUE(button->isEnabled()) << "the control's own enabled state is left alone";
}

TEST(TextImageButtonDrawing, HoverEnterAndLeaveSwapTheImage) {
    auto holder = secondaryButton();
    TextImageButton* button = holder->view;
    const QPoint inside(60, 18);
    // isFocus tracks the pointer being over the button: it is set on enter and cleared on leave.
    // Leaving brings back both the normal image and the normal label colour.
    kittest::hover(button, true);
    EXPECT_TRUE(button->isFocus());
    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec_hover"));
    kittest::hover(button, false);
    EXPECT_FALSE(button->isFocus());
    EXPECT_TRUE(kittest::showsImageColor(button, inside, "btn_sec"));
    EXPECT_EQ(button->textField()->palette().color(QPalette::WindowText), getColor(65, 98, 255, 1));
}

TEST(TextImageButtonDrawing, HoverOnADisabledControlIsIgnored) {
    auto holder = secondaryButton();
    // QWidget::setEnabled(false) by itself also yields SwitchedOff. The later hover neither sets
    // isFocus nor changes the state.
    holder->view->setEnabled(false);
    kittest::hover(holder->view, true);
    EXPECT_FALSE(holder->view->isFocus());
    EXPECT_EQ(holder->view->state(), State::SwitchedOff);
}

TEST(TextImageButtonDrawing, WithoutImagesItDrawsAsAPlainButton) {
    kittest::Shown<TextImageButton> holder(QSize(120, 44));
    // setText is used with no image names given, so only the style can paint. More than half the
    // middle row being opaque shows the style's button was drawn.
    holder.view->setText("Plain");
    const QImage image = kittest::render(holder.view);
    int opaque = 0;
    for (int x = 0; x < image.width(); ++x) {
        opaque += image.pixelColor(x, image.height() / 2).alpha() > 0 ? 1 : 0;
    }
    EXPECT_GT(opaque, image.width() / 2) << "the system look paints the button";
}

// --- a switched-off button cannot be activated -----------------------------------------------------------

TEST(SwitchedOffButton, IgnoresClicksKeysShortcutsAndTheDefaultKey) {
    // A dialog parent gives Return and Enter a default-button route to try, besides the mouse,
    // Space and the Ctrl+D shortcut.
    QDialog dialog;
    dialog.resize(200, 80);
    auto* button = new TextImageButton(&dialog);
    button->setGeometry(10, 10, 120, 36);
    button->setImageFromFileNormalName("btn_pri", "btn_pri_press", "btn_pri_hover", "btn_pri_disable");
    button->setTextWithName("Done");
    button->setShortcut(QKeySequence("Ctrl+D"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // Focus is set before switching off, so Space, Return and Enter are delivered to this button.
    button->setFocus();
    button->setButtonEnabled(false);
    QSignalSpy clicked(button, &QAbstractButton::clicked);

    // Five routes are tried in turn: a click, Space, the shortcut sent to the dialog, Return and
    // Enter. None may emit clicked or leave the button tracking a press.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(&dialog, Qt::Key_D, Qt::ControlModifier);
    QTest::keyClick(button, Qt::Key_Return);
    QTest::keyClick(button, Qt::Key_Enter);
    EXPECT_FALSE(button->isDown()) << "a shortcut's click, which comes a moment later, is under way";
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_FALSE(button->isTracking());

    button->setButtonEnabled(true);
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::keyClick(button, Qt::Key_Space);
    QTest::keyClick(&dialog, Qt::Key_D, Qt::ControlModifier);
    // Only the click, Space and the shortcut are repeated, hence three clicks. waitUntil gives the
    // shortcut's later click up to 2000 ms.
    EXPECT_TRUE(testsupport::waitUntil([&] { return clicked.size() == 3; }, 2000))
        << "the same paths work again once it is switched on; clicks: " << clicked.size();
}

TEST(SwitchedOffButton, APressUnderWayDoesNotCompleteAfterSwitchingOff) {
    auto holder = secondaryButton();
    QSignalSpy clicked(holder->view, &QAbstractButton::clicked);
    // The press starts while the button is on. Switching off in the middle must cancel it, so the
    // release completes nothing.
    QTest::mousePress(holder->view, Qt::LeftButton, {}, QPoint(20, 20));
    holder->view->setButtonEnabled(false);
    QTest::mouseRelease(holder->view, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(clicked.size(), 0);

    // The same holds for a Space press, which must also leave isDown false.
    QTest::keyPress(holder->view, Qt::Key_Space);
    holder->view->setButtonEnabled(false);
    QTest::keyRelease(holder->view, Qt::Key_Space);
    EXPECT_EQ(clicked.size(), 0);
    EXPECT_FALSE(holder->view->isDown());
}

TEST(SwitchedOffButton, ASwallowedPressDoesNotReachTheParent) {
    auto holder = secondaryButton();
    holder->view->setButtonEnabled(false);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 20), holder->view->mapToGlobal(QPointF(20, 20)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The event is ignored before sending, so isAccepted afterwards shows the switched-off button
    // took the press. Qt hands ignored mouse presses on to the parent.
    press.ignore();
    QCoreApplication::sendEvent(holder->view, &press);
    EXPECT_TRUE(press.isAccepted());
}

TEST(ButtonClick, AnActionThatDeletesTheButtonIsSafe) {
    auto holder = secondaryButton();
    // QPointer goes null when the clicked handler deletes the button. The test thus shows the
    // click returns after its own button is deleted.
    QPointer<TextImageButton> button = holder->view;
    QObject::connect(button, &QAbstractButton::clicked, button, [&] { delete button.data(); });
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(button.isNull());
}

// Switching off must not trap keyboard focus: Tab from the switched-off button still reaches the
// next one.
TEST(SwitchedOffButton, TabStillMovesTheFocusOn) {
    QWidget window;
    auto* off = new TextImageButton(&window);
    auto* next = new TextImageButton(&window);
    off->setFocusPolicy(Qt::StrongFocus);
    next->setFocusPolicy(Qt::StrongFocus);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    off->setFocus();
    off->setButtonEnabled(false);
    QTest::keyClick(off, Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
}
