#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "tests/support/kit/UserInput.h"

#include "ui-kit/Palette.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/FocusRing.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstdlib>

#include <gtest/gtest.h>

namespace {

// A window with a text field, a usable button and a switched-off one, active as on a desktop.
struct Form {
    Form() {
        field = new QLineEdit(window.contentView());
        field->setGeometry(20, 20, 200, 24);
        usable = kit::addImageButton(window.contentView(), {20, 40, 120, 36}, "btn_pri", "Save");
        greyed = kit::addImageButton(window.contentView(), {160, 40, 120, 36}, "btn_sec", "Rename");
        greyed->setButtonEnabled(false);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        field->setFocus(Qt::TabFocusReason);
    }
    TCImageWindow window{QSizeF(320, 140)};
    QLineEdit* field = nullptr;
    TextImageButton* usable = nullptr;
    TextImageButton* greyed = nullptr;
};

}  // namespace

TEST(FocusRing, SurroundsWhatHasTheFocusAndFollowsItAlongTheTabChain) {
    Form form;
    const QImage plain = kittest::shownAround(form.usable);
    ASSERT_EQ(QApplication::focusWidget(), form.field);
    ASSERT_TRUE(kit::FocusRing::shown());
    EXPECT_EQ(kit::FocusRing::shown()->target(), form.field);
    QTest::keyClick(&form.window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.usable);
    EXPECT_NE(kittest::shownAround(form.usable), plain) << "the focused button is drawn so";
    kittest::saveOnDesktop(&form.window, "focus-ring", "ui-kit");
    EXPECT_NEAR(kit::FocusRing::cornerRadius(form.usable), 8, 1) << "the ring rounds as the button's image";
    QTest::keyClick(&form.window, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), form.field) << "the greyed button is passed over";
    EXPECT_EQ(kittest::shownAround(form.usable), plain) << "and the ring has left the button";
}

TEST(FocusRing, AGreyedButtonTakesNoFocusAndAClickLeavesTheFocusWhereItIs) {
    Form form;
    kittest::click(form.greyed);
    EXPECT_EQ(QApplication::focusWidget(), form.field) << "a click on a greyed button";
    kittest::click(form.usable);
    EXPECT_EQ(QApplication::focusWidget(), form.field) << "a click on a usable one";
    form.usable->setFocus(Qt::TabFocusReason);
    form.usable->setButtonEnabled(false);
    EXPECT_FALSE(form.usable->hasFocus()) << "a button greyed while it has the focus gives it up";
    EXPECT_EQ(kit::FocusRing::shown(), nullptr);
}

namespace {

// How far a colour is from the ring's blue.
int offBlue(const QColor& color) {
    const QColor blue = kit::blue();
    return std::abs(color.red() - blue.red()) + std::abs(color.green() - blue.green()) +
           std::abs(color.blue() - blue.blue());
}

}  // namespace

// The ring stands round its control even where the view the control lies in ends at the control's edge (a
// button that fills a small panel); it is cut only where the control itself is (a row scrolled half out of
// its list).
TEST(FocusRing, IsCutOnlyWhereItsControlIs) {
    TCImageWindow window{QSizeF(320, 200)};
    auto* panel = new QWidget(window.contentView());
    panel->setGeometry(100, 40, 12, 24);
    TextImageButton* filling = kit::addImageButton(panel, {0, 0, 12, 24}, "btn_tool", "i");
    auto* list = new QWidget(window.contentView());
    list->setGeometry(100, 120, 160, 60);
    TextImageButton* cut = kit::addImageButton(list, {0, 0, 120, 36}, "btn_sec", "Eject");
    cut->move(20, -20);  // its top scrolled out of the list
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::setActiveWindow(&window);
    filling->setFocus(Qt::TabFocusReason);
    // The ring lies over the window's views: the window shows it.
    const QRect content(window.contentView()->mapTo(&window, QPoint(0, 0)), window.contentView()->size());
    QImage shown = window.grab(content).toImage();
    EXPECT_LT(offBlue(shown.pixelColor(100 - 2, 52)), 60) << "left of the panel";
    EXPECT_LT(offBlue(shown.pixelColor(106, 40 - 2)), 60) << "above the panel";
    cut->setFocus(Qt::TabFocusReason);
    shown = window.grab(content).toImage();
    EXPECT_LT(offBlue(shown.pixelColor(20 + 100 - 2, 130)), 60) << "beside the control, in the list";
    EXPECT_GT(offBlue(shown.pixelColor(180, 120 - 2)), 60) << "not above the list, where the control is cut";
}

// A window opens without a control holding the focus unless its first stop takes one by a click (a text
// field, a list): buttons show no ring until Tab reaches them.
TEST(FocusRing, AWindowOpensWithTheFocusOnlyOnAFieldOrAList) {
    for (const bool fieldFirst : {false, true}) {
        TCImageWindow window{QSizeF(320, 140)};
        QLineEdit* field = nullptr;
        if (fieldFirst) {
            field = new QLineEdit(window.contentView());
            field->setGeometry(20, 20, 200, 24);
        }
        TextImageButton* button =
            kit::addImageButton(window.contentView(), {20, 60, 120, 36}, "btn_pri", "OK");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QApplication::setActiveWindow(&window);
        EXPECT_EQ(QApplication::focusWidget(), fieldFirst ? static_cast<QWidget*>(field) : &window);
        EXPECT_EQ(kit::FocusRing::shown() != nullptr, fieldFirst);
        if (!fieldFirst) {
            QTest::keyClick(&window, Qt::Key_Tab);
            EXPECT_EQ(QApplication::focusWidget(), button) << "Tab reaches it";
        }
    }
}
