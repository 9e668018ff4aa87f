/*
 * Tests how the application shell turns key presses into edit actions and delivers them.
 * keyEquivalentAction maps a key event to an action name. sendKeyEquivalent takes a key press
 * arriving at a window and sends that action into the focused widget. sendAction starts at the
 * focus widget and goes up its parents until one answers. Another test checks that
 * activateWithOptions raises every shown window, with the modal dialog last and active. Small
 * helpers build a focused edit window, a panel with a copy slot, and an event filter that records
 * raised windows in order.
 */
#include "app/shell/MyNSApplication.h"
#include "tests/support/TestEnv.h"
#include "ui-kit/windows/ModalRun.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One row of the key table. The name labels the generated test; key, modifiers and text build the
// event; action is the expected name, empty where no edit action may be chosen.
struct Key {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    QByteArray action;
};

class KeyEquivalents : public ::testing::TestWithParam<Key> {};

// A view that answers copy: but holds no focus itself.
class CopyingPanel : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Counts calls to copy(); one sendAction("copy") from the child button must leave exactly 1.
    int copies = 0;
public slots:
    // Declared as a slot, so Qt's meta-object system sees it; the travel test relies on sendAction
    // reaching it from a focused child.
    void copy() { ++copies; }
};

// A window with one focused line edit holding "hello", all selected.
class EditWindow {
public:
    // Shows and activates the window and focuses the edit before waiting, so the tests find
    // "hello" selected in the focus widget of an active window. A failed wait is recorded, but
    // construction goes on.
    EditWindow() {
        auto* layout = new QVBoxLayout(&window);
        edit = new QLineEdit("hello");
        layout->addWidget(edit);
        window.show();
        window.activateWindow();
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        edit->selectAll();
    }
    QWidget window;
    QLineEdit* edit = nullptr;
};

// The windows raised, in order.
class RaiseRecorder : public QObject {
    Q_OBJECT
public:
    // Installed on the application, so it sees the events of every object, including windows
    // created before it.
    RaiseRecorder() { qApp->installEventFilter(this); }
    QList<QObject*> raised;

protected:
    // Records only ZOrderChange events of top-level widgets, in arrival order; returning false
    // passes every event on unchanged.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ZOrderChange && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            raised.append(watched);
        }
        return false;
    }
};

}  // namespace

// Another start brings the application to the front with the modal window that takes its input in front of
// all: raised below another of its windows, it would leave the application looking frozen.
TEST(BroughtToTheFront, TheModalWindowComesLastAndTakesTheInput) {
    // Four shown top-level windows; with the dialog, five raises are expected.
    std::vector<std::unique_ptr<QWidget>> windows;  // the main window and others, shown
    for (int i = 0; i < 4; ++i) {
        windows.push_back(std::make_unique<QWidget>());
        windows.back()->show();
    }
    QWidget dialog;
    RaiseRecorder recorder;
    QObject* lastRaised = nullptr;
    bool dialogActive = false;
    // Fires once the modal loop below is running, so activation happens while the dialog is modal;
    // closing the dialog ends that loop.
    QTimer::singleShot(0, [&] {
        QApplication::setActiveWindow(nullptr);  // another application is in front
        // Cleared so only the raises caused by activateWithOptions are counted.
        recorder.raised.clear();
        MyNSApplication::activateWithOptions(3);
        // With nothing raised the index is -1 and value() gives nullptr, so the later check fails
        // instead of crashing.
        lastRaised = recorder.raised.value(recorder.raised.size() - 1);
        dialogActive = testsupport::waitUntil([&] { return QApplication::activeWindow() == &dialog; });
        dialog.close();
    });
    // Blocks until the timer callback closes the dialog; only then are its results checked.
    kit::ModalRun::runModalForWindow(&dialog);
    EXPECT_EQ(recorder.raised.size(), 5) << "every window comes up";
    EXPECT_EQ(lastRaised, &dialog);
    EXPECT_TRUE(dialogActive);
}

TEST_P(KeyEquivalents, ChooseTheirAction) {
    const Key& key = GetParam();
    // The table shows that text case alone does not change the result: Control with "C" is still
    // copy. Shift or Alt added to Control gives no action, except Control-Shift-Z, which is redo.
    const QKeyEvent event(QEvent::KeyPress, key.key, key.modifiers, key.text);
    EXPECT_EQ(MyNSApplication::keyEquivalentAction(event), key.action) << key.name;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyEquivalents,
    ::testing::Values(Key{"CommandX", Qt::Key_X, Qt::ControlModifier, "x", "cut"},
                      Key{"CommandC", Qt::Key_C, Qt::ControlModifier, "c", "copy"},
                      Key{"CommandCWithCapsLock", Qt::Key_C, Qt::ControlModifier, "C", "copy"},
                      Key{"CommandV", Qt::Key_V, Qt::ControlModifier, "v", "paste"},
                      Key{"CommandZ", Qt::Key_Z, Qt::ControlModifier, "z", "undo"},
                      Key{"CommandA", Qt::Key_A, Qt::ControlModifier, "a", "selectAll"},
                      Key{"CommandShiftZ", Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "Z", "redo"},
                      Key{"CommandOptionC", Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, "c", ""},
                      Key{"CommandShiftC", Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, "C", ""},
                      Key{"CommandOptionZ", Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier, "z", ""},
                      Key{"PlainC", Qt::Key_C, Qt::NoModifier, "c", ""},
                      Key{"ShiftZ", Qt::Key_Z, Qt::ShiftModifier, "Z", ""},
                      Key{"CommandB", Qt::Key_B, Qt::ControlModifier, "b", ""},
                      Key{"KeypadCommandC", Qt::Key_C, Qt::ControlModifier | Qt::KeypadModifier, "c", ""}),
    [](const auto& row) { return std::string(row.param.name); });

// The steps share one edit and depend on each other: copy puts "hello" on the cleared clipboard,
// cut then empties the field, and undo restores "hello".
TEST(KeyEquivalent, CommandCCopiesTheFocusedFieldsSelection) {
    EditWindow edit;
    QApplication::clipboard()->clear();
    QKeyEvent event(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, "c");
    EXPECT_TRUE(MyNSApplication::sendKeyEquivalent(edit.window.windowHandle(), &event));
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");

    QKeyEvent cut(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, "x");
    EXPECT_TRUE(MyNSApplication::sendKeyEquivalent(edit.window.windowHandle(), &cut));
    EXPECT_TRUE(edit.edit->text().isEmpty());
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier, "z");
    EXPECT_TRUE(MyNSApplication::sendKeyEquivalent(edit.window.windowHandle(), &undo));
    EXPECT_EQ(edit.edit->text(), "hello");
}

// Both calls must return false: a key sent to a widget, not the QWindow, is left to the widget's
// own delivery, and a release is never looked at.
TEST(KeyEquivalent, OnlyAKeyEnteringAWindowIsLookedAt) {
    EditWindow edit;
    QKeyEvent event(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, "a");
    EXPECT_FALSE(MyNSApplication::sendKeyEquivalent(edit.edit, &event)) << "the widget's own delivery";
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::ControlModifier, "a");
    EXPECT_FALSE(MyNSApplication::sendKeyEquivalent(edit.window.windowHandle(), &release));
}

// A push button answers no edit action, so Control-X is not consumed and sendAction("cut") also
// reports false.
TEST(KeyEquivalent, AnActionNobodyAnswersGoesOnAsANormalKey) {
    QWidget window;
    auto* button = new QPushButton("no edit actions", &window);
    window.show();
    window.activateWindow();
    button->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    QKeyEvent event(QEvent::KeyPress, Qt::Key_X, Qt::ControlModifier, "x");
    EXPECT_FALSE(MyNSApplication::sendKeyEquivalent(window.windowHandle(), &event));
    EXPECT_FALSE(MyNSApplication::sendAction("cut"));
}

// The focused button has no copy slot, so copy goes up to its parent panel; paste, which no widget
// here answers, returns false.
TEST(KeyEquivalent, TheActionTravelsUpToTheFirstViewThatAnswersIt) {
    QWidget window;
    auto* panel = new CopyingPanel(&window);
    auto* button = new QPushButton("inside", panel);
    window.show();
    window.activateWindow();
    button->setFocus();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    EXPECT_TRUE(MyNSApplication::sendAction("copy"));
    EXPECT_EQ(panel->copies, 1);
    EXPECT_FALSE(MyNSApplication::sendAction("paste"));
}

TEST(KeyEquivalent, WithoutFocusNothingIsSent) {
    // Clears whatever focus earlier tests left, so sendAction has no widget to start from.
    if (QWidget* focus = QApplication::focusWidget()) {
        focus->clearFocus();
    }
    EXPECT_FALSE(MyNSApplication::sendAction("copy"));
}

#include "KeyEquivalentTest.moc"
