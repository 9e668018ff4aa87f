#include "ui-kit/windows/FocusRing.h"

#include "ui-kit/Palette.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace kit {

namespace {

// Where the ring is, once there is one: a child of the focused control's window, made anew when that window
// is gone. Main thread only.
QPointer<FocusRing>& ring() {
    static auto* pointer = new QPointer<FocusRing>;
    return *pointer;
}

constexpr int kCornerScan = 32;            // how far along the diagonal a corner is looked for
constexpr qreal kDefaultRadius = 8;        // a control that shows no corner there
constexpr qreal kArcPerDiagonal = 3.4142;  // a circle's radius per its clear gap along a square's diagonal

// The first control that Tab reaches in a window.
QWidget* firstStop(QWidget* window) {
    for (QWidget* each = window->nextInFocusChain(); each && each != window;
         each = each->nextInFocusChain()) {
        if (each->window() == window && each->isVisibleTo(window) && each->isEnabled() &&
            (each->focusPolicy() & Qt::TabFocus)) {
            return each;
        }
    }
    return nullptr;
}

// A window that opens with none of its controls given the focus would give it to its first stop, a button
// as like as not, which then shows a ring nobody asked for. It keeps the focus itself instead, unless that
// first stop takes the focus by a click too (a text field, a list): where the typing goes.
class OpeningFocus : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = event->type() == QEvent::Show ? qobject_cast<QWidget*>(watched) : nullptr;
        if (!window || !window->isWindow() || window->focusWidget()) {
            return false;
        }
        const Qt::WindowType type = window->windowType();
        if (type != Qt::Window && type != Qt::Dialog && type != Qt::Tool) {
            return false;  // menus, tooltips
        }
        const QWidget* first = firstStop(window);
        if (!first || !(first->focusPolicy() & Qt::ClickFocus)) {
            window->setFocus(Qt::OtherFocusReason);
        }
        return false;
    }
};

}  // namespace

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void FocusRing::install() {
    static bool installed = false;
    if (!std::exchange(installed, true)) {
        connect(qApp, &QApplication::focusChanged, qApp,
                [](QWidget* /*old*/, QWidget* now) { focusChanged(now); });
        qApp->installEventFilter(new OpeningFocus(qApp));
    }
}

FocusRing* FocusRing::shown() {
    FocusRing* current = ring();
    return current && current->isVisible() ? current : nullptr;
}

void FocusRing::focusChanged(QWidget* now) {
    const bool ringed = now && !now->isWindow() && (now->focusPolicy() & Qt::TabFocus);
    if (!ringed) {
        if (ring()) {
            ring()->follow(nullptr);
        }
        return;
    }
    if (!ring()) {
        ring() = new FocusRing(now->window());
    }
    ring()->follow(now);
}

void FocusRing::follow(QWidget* target) {
    watch(false);
    target_ = target;
    if (!target) {
        hide();
        return;
    }
    if (parentWidget() != target->window()) {
        setParent(target->window());
    }
    radius_ = cornerRadius(target);
    watch(true);
    place();
}

// The control and every view it lies in: a move of any moves the ring.
void FocusRing::watch(bool on) {
    for (const QPointer<QWidget>& view : std::exchange(watched_, {})) {
        if (view) {
            view->removeEventFilter(this);
        }
    }
    for (QWidget* view = target_; on && view && !view->isWindow(); view = view->parentWidget()) {
        view->installEventFilter(this);
        watched_.append(view);
    }
}

void FocusRing::place() {
    QWidget* window = parentWidget();
    if (!target_ || !window || !target_->isVisibleTo(window)) {
        hide();
        return;
    }
    const QRect control(target_->mapTo(window, QPoint(0, 0)), target_->size());
    // A view cuts the ring on a side only where it cuts the control (a row scrolled half out of its list);
    // a view that ends at the control's edge (a button filling a small panel) leaves the ring whole.
    QRect open = window->rect();
    for (QWidget* view = target_->parentWidget(); view && view != window; view = view->parentWidget()) {
        const QRect bounds(view->mapTo(window, QPoint(0, 0)), view->size());
        if (control.left() < bounds.left()) {
            open.setLeft(std::max(open.left(), bounds.left()));
        }
        if (control.top() < bounds.top()) {
            open.setTop(std::max(open.top(), bounds.top()));
        }
        if (control.right() > bounds.right()) {
            open.setRight(std::min(open.right(), bounds.right()));
        }
        if (control.bottom() > bounds.bottom()) {
            open.setBottom(std::min(open.bottom(), bounds.bottom()));
        }
    }
    setGeometry(control.adjusted(-kMargin, -kMargin, kMargin, kMargin));
    clip_ = open.translated(-pos());
    show();
    raise();
    update();
}

bool FocusRing::eventFilter(QObject* /*watched*/, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        case QEvent::ParentChange:
            follow(target_);
            break;
        default:
            break;
    }
    return false;
}

void FocusRing::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(clip_);
    painter.setBrush(Qt::NoBrush);
    // Blue on the white panels, and a white line inside it on the blue ones.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(QPen(blue(), 2));
    painter.drawRoundedRect(outer, radius_ + kMargin - 1, radius_ + kMargin - 1);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius_ + 0.5, radius_ + 0.5);
}

qreal FocusRing::cornerRadius(QWidget* control) {
    const int scan = std::min({kCornerScan, control->width() / 2, control->height() / 2});
    if (scan <= 0) {
        return 0;
    }
    QImage corner(scan, scan, QImage::Format_ARGB32_Premultiplied);
    corner.fill(Qt::transparent);
    control->render(&corner, QPoint(), QRegion(0, 0, scan, scan), QWidget::DrawChildren);  // no background
    // The clear part of the diagonal, counting the partly covered pixel at the edge by what it leaves clear.
    qreal gap = 0;
    for (int at = 0; at < scan; ++at) {
        const int alpha = corner.pixelColor(at, at).alpha();
        gap += 1 - alpha / 255.0;
        if (alpha >= 128) {
            return std::min(gap * kArcPerDiagonal, control->height() / 2.0);
        }
    }
    return kDefaultRadius;
}

}  // namespace kit

#include "FocusRing.moc"
