#include "tests/support/TestEnv.h"
#include "tests/support/kit/UserInput.h"

#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A window with a button, and a dialog whose button lies exactly over it: where a double-click lands on both.
struct Scene {
    Scene() {
        main.move(100, 100);
        under = kit::addImageButton(main.contentView(), {140, 100, 120, 36}, "btn_sec", "Format");
        over = kit::addImageButton(dialog.contentView(), {40, 20, 120, 36}, "btn_pri", "Continue");
        main.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        dialog.move(point() - over->mapTo(&dialog, over->rect().center()));
        QObject::connect(under, &QAbstractButton::clicked, [this] { ++underClicks; });
        QObject::connect(over, &QAbstractButton::clicked, [this] { ++overClicks; });
    }
    QPoint point() const { return under->mapToGlobal(under->rect().center()); }

    TCImageWindow main{QSizeF(400, 300)};
    TCImageWindow dialog{QSizeF(200, 120)};
    TextImageButton* under = nullptr;
    TextImageButton* over = nullptr;
    int underClicks = 0;
    int overClicks = 0;
};

struct GuardRow {
    const char* name;
    bool firstClickOpens;  // else the dialog runs already and its button closes it
};

void PrintTo(const GuardRow& row, std::ostream* out) {
    *out << row.name;
}

class ModalClickGuard : public ::testing::TestWithParam<GuardRow> {};

}  // namespace

// The second click of a double-click acts on nothing when the first opened or closed a modal window under
// the pointer; the next click, a deliberate one, acts as always.
TEST_P(ModalClickGuard, TheSecondClickOfADoubleClickThatOpenedOrClosedAModalWindowActsOnNothing) {
    Scene scene;
    std::pair<int, int> afterDoubleClick{-1, -1};  // under, over
    const auto record = [&] { afterDoubleClick = {scene.underClicks, scene.overClicks}; };
    if (GetParam().firstClickOpens) {
        QObject::connect(scene.under, &QAbstractButton::clicked,
                         [&] { kit::ModalRun::runModalForWindow(&scene.dialog); });
        kittest::doubleClickAt(scene.point(), [&] {
            record();
            // A click the program makes carries no time: it is no second click of anything.
            QMouseEvent press(QEvent::MouseButtonPress, {5, 5}, scene.over->mapToGlobal(QPointF(5, 5)),
                              Qt::LeftButton, Qt::LeftButton, {});
            QMouseEvent release(QEvent::MouseButtonRelease, {5, 5}, scene.over->mapToGlobal(QPointF(5, 5)),
                                Qt::LeftButton, Qt::NoButton, {});
            QApplication::sendEvent(scene.over, &press);
            QApplication::sendEvent(scene.over, &release);
            EXPECT_EQ(scene.overClicks, 1) << "a click the program makes presses the dialog's button";
            scene.dialog.close();
        });
        EXPECT_EQ(afterDoubleClick, std::pair(1, 0)) << "the question opened; its button was not pressed";
    } else {
        QObject::connect(scene.over, &QAbstractButton::clicked, [&] { scene.dialog.close(); });
        QTimer::singleShot(0, [&] { kittest::doubleClickAt(scene.point(), record); });
        kit::ModalRun::runModalForWindow(&scene.dialog);
        EXPECT_EQ(afterDoubleClick, std::pair(0, 1)) << "the dialog closed; what lay behind was not pressed";
        kittest::clickAt(scene.point());
        EXPECT_EQ(scene.underClicks, 1) << "a later click presses what lay behind";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ModalClickGuard,
                         ::testing::Values(GuardRow{"FirstClickOpensAQuestionOverThePointer", true},
                                           GuardRow{"FirstClickClosesADialogOverAButton", false}),
                         [](const auto& row) { return std::string(row.param.name); });

namespace {

// A button event as the window system delivers it: to the window under the point, at a time of its own.
void windowSystemEvent(QEvent::Type type, QPoint global, ulong time) {
    QWindow* window = kittest::widgetAt(global)->window()->windowHandle();
    QMouseEvent event(type, window->mapFromGlobal(QPointF(global)), QPointF(global), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, {});
    event.setTimestamp(time);
    QApplication::sendEvent(window, &event);
}

void windowSystemClick(QPoint global, ulong time) {
    windowSystemEvent(QEvent::MouseButtonPress, global, time);
    windowSystemEvent(QEvent::MouseButtonRelease, global, time + 80);
}

}  // namespace

// From the window system a double-click's second press comes as a plain press first: its time tells it.
TEST(ModalClickGuard, AWindowSystemPressIsWeighedByItsTime) {
    Scene scene;
    QObject::connect(scene.over, &QAbstractButton::clicked, [&] { scene.dialog.close(); });
    QTimer::singleShot(0, [&] { windowSystemClick(scene.point(), 100000); });
    kit::ModalRun::runModalForWindow(&scene.dialog);
    ASSERT_EQ(scene.overClicks, 1);
    windowSystemClick(scene.point(), 100250);
    EXPECT_EQ(scene.underClicks, 0) << "within the double-click interval of the click that closed the dialog";
    windowSystemClick(scene.point(), 101000);
    EXPECT_EQ(scene.underClicks, 1) << "later";
}
