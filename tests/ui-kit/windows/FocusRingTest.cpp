#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "tests/support/kit/UserInput.h"

#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/windows/FocusRing.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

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
