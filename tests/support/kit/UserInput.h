#pragma once

// The keyboard and the pointer as a user works them, for the kit's suites and the application's alike: the
// functions are inline, so that a suite needs no library for them.

#include "tests/support/TestEnv.h"

#include <QApplication>
#include <QImage>
#include <QList>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kittest {

// What lies under a point of the screen, as the window system finds it: the modal window where it covers the
// point, else the top window there; the deepest widget of it that takes the pointer.
inline QWidget* widgetAt(QPoint global) {
    QWidget* window = QApplication::activeModalWidget();
    if (!window || !window->frameGeometry().contains(global)) {
        window = nullptr;
        for (QWidget* each : QApplication::topLevelWidgets()) {
            window = each->isVisible() && each->frameGeometry().contains(global) ? each : window;
        }
    }
    if (!window) {
        return nullptr;
    }
    QWidget* child = window->childAt(window->mapFromGlobal(global));
    return child ? child : window;
}

// A click at a point of the screen, on what lies there.
inline void clickAt(QPoint global) {
    QWidget* target = widgetAt(global);
    ASSERT_NE(target, nullptr) << "nothing under the click";
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFromGlobal(global));
}

// A double-click at a point of the screen, each click delivered to what lies there when its turn comes: the
// second is queued while the first is handled, as the window system queues it, so a modal window that the
// first click opens receives it inside its run, and a window that the first click closes has left it to what
// lay behind. `then` runs right after the second click, inside whatever run the first click started.
inline void doubleClickAt(QPoint global, const std::function<void()>& then = {}) {
    auto secondDelivered = std::make_shared<bool>(false);
    QTimer::singleShot(0, [global, then, secondDelivered] {
        if (QWidget* target = widgetAt(global)) {
            const QPoint local = target->mapFromGlobal(global);
            QTest::mouseDClick(target, Qt::LeftButton, {}, local);
            QTest::mouseRelease(target, Qt::LeftButton, {}, local);
        }
        *secondDelivered = true;
        if (then) {
            then();
        }
    });
    clickAt(global);
    EXPECT_TRUE(testsupport::waitUntil([&] { return *secondDelivered; })) << "the second click";
}

// The controls that Tab reaches in a window, once round, from its first; the window is made the active one.
inline QList<QWidget*> tabChain(QWidget* window) {
    QApplication::setActiveWindow(window);
    QList<QWidget*> chain;
    for (int step = 0; step < 200; ++step) {
        QTest::keyClick(window, Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        if (!focus || chain.contains(focus)) {
            break;
        }
        chain.append(focus);
    }
    return chain;
}

// What a window shows round a control, a few points beyond its edges.
inline QImage shownAround(QWidget* control, int margin = 4) {
    QWidget* window = control->window();
    return window
        ->grab(QRect(control->mapTo(window, QPoint(0, 0)), control->size())
                   .adjusted(-margin, -margin, margin, margin))
        .toImage();
}

// Whether the window shows that the control has the focus: round it, it looks different with the focus and
// without. The control has the focus afterwards.
inline bool showsFocus(QWidget* control) {
    control->setFocus(Qt::TabFocusReason);
    const QImage focused = shownAround(control);
    control->clearFocus();
    const QImage unfocused = shownAround(control);
    control->setFocus(Qt::TabFocusReason);
    return focused != unfocused;
}

}  // namespace kittest
