#pragma once

#include <QObject>

#include <optional>

class QMouseEvent;

namespace kit {

// Keeps the second click of a double-click from acting on what a modal window changed under the pointer:
// when the first click opens a modal window, the second would press the new window's button there; when the
// first closes one, the second would press what lay behind it. A press that comes within the double-click
// interval of the last mouse button event before a modal window opened or closed acts on nothing, and
// neither does its release. Times are the input events' own, so a click that comes later is a click like
// any other, however fast the program runs. One for the application, watching every mouse button event
// from the first titled window on.
class ClickGuard : public QObject {
    Q_OBJECT

public:
    // Starts watching (once); the modal runs call it before their first change.
    static void install();
    // A modal window opened or closed: the next presses are weighed.
    static void modalWindowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ClickGuard();
    static ClickGuard& instance();
    bool swallows(const QMouseEvent& event, bool fromWindowSystem);

    std::optional<quint64> lastButtonTime_;  // the last mouse button event the application saw
    std::optional<quint64> changedAfter_;    // set by a change: the button time it came after
    bool releaseSwallowed_ = false;          // a press was swallowed; its release goes too
};

}  // namespace kit
