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

bool ClickGuard::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            return swallows(*static_cast<QMouseEvent*>(event));
        default:
            return false;
    }
}

// An event reaches its window first and then, if it passes, the widget under the pointer as a copy with the
// same time: the copy is weighed again and passes too, the first pass having ended the watch.
bool ClickGuard::swallows(const QMouseEvent& event) {
    const quint64 time = event.timestamp();
    lastButtonTime_ = time;
    if (event.type() == QEvent::MouseButtonRelease) {
        return std::exchange(releaseSwallowed_, false);
    }
    // An event made by the program rather than the window system may carry no time, or one from before:
    // only a press that follows the change's time is weighed.
    if (!changedAfter_ || time < *changedAfter_) {
        return false;
    }
    // A double-click event is the second press of one by definition; a plain press is when it follows the
    // last button event before the change closely enough.
    const auto interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (event.type() == QEvent::MouseButtonDblClick || time < *changedAfter_ + interval) {
        qCInfo(lcUiKit) << "press at" << time << "ignored: a modal window opened or closed under it";
        releaseSwallowed_ = true;
        return true;
    }
    changedAfter_.reset();
    return false;
}

}  // namespace kit
