#include "ui-kit/windows/ClickGuard.h"

#include "platform/LogCategories.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>

#include <utility>

namespace kit {

ClickGuard::ClickGuard() : QObject(qApp) {
    qApp->installEventFilter(this);
}

ClickGuard& ClickGuard::instance() {
    static auto* guard = new ClickGuard;  // the application owns it
    return *guard;
}

void ClickGuard::install() {
    instance();
}

void ClickGuard::modalWindowChanged() {
    ClickGuard& guard = instance();
    guard.changedAfter_ = guard.lastButtonTime_;
}

bool ClickGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return swallows(*static_cast<QMouseEvent*>(event), watched->isWindowType());
        default:
            return false;
    }
}

// The window system's events reach their window first and then, if they pass, the widget under the pointer
// as a copy, which passes as its original did, the original having ended the watch. An event sent to a
// widget directly is the program's own (or a test's): its time says nothing, only its kind can make it the
// second press of a double-click.
bool ClickGuard::swallows(const QMouseEvent& event, bool fromWindowSystem) {
    const quint64 time = event.timestamp();
    lastButtonTime_ = time;
    if (event.type() == QEvent::MouseButtonRelease) {
        return std::exchange(releaseSwallowed_, false);
    }
    if (!changedAfter_) {
        return false;
    }
    // A double-click event is the second press of one by its kind; a plain press is when it follows the last
    // button event before the change closely enough.
    const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const bool soon = fromWindowSystem && time >= *changedAfter_ && time < *changedAfter_ + interval;
    if (event.type() == QEvent::MouseButtonDblClick || soon) {
        qCInfo(lcUiKit) << "press at" << time << "ignored: a modal window opened or closed under it";
        releaseSwallowed_ = true;
        return true;
    }
    changedAfter_.reset();
    return false;
}

}  // namespace kit
