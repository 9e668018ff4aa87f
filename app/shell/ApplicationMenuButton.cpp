#include "app/shell/ApplicationMenuButton.h"

#include "ui-kit/getColor.h"

#include <QCursor>
#include <QMenu>
#include <QPainter>

namespace shell {

namespace {

constexpr double kLineWidth = 12;
constexpr double kLineGap = 4;

}  // namespace

ApplicationMenuButton::ApplicationMenuButton(QMenu* menu, QWidget* parent) : QPushButton(parent) {
    setMenu(menu);
    // The button stays down until the chosen item's work returns, an About window's whole run.
    connect(menu, &QMenu::aboutToHide, this, qOverload<>(&QWidget::update));
    setFocusPolicy(Qt::NoFocus);  // F10 opens it from the keyboard
    setAttribute(Qt::WA_Hover);
    setToolTip(QStringLiteral("Tavrun menu (F10)"));
    setAccessibleName(QStringLiteral("Tavrun menu"));
}

void ApplicationMenuButton::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Where the pointer is, not only what the window system last said: it says nothing of the pointer's
    // leaving while the menu holds it, and the button would stay lit after the menu has gone.
    const bool hovered = underMouse() && rect().contains(mapFromGlobal(QCursor::pos()));
    const bool open = menu()->isVisible();
    if (hovered || open) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(getColor(65, 98, 255, open ? 0.25 : 0.12));
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }
    painter.setPen(QPen(getColor(79, 79, 98, 1), 1.5, Qt::SolidLine, Qt::RoundCap));
    const QPointF centre = QRectF(rect()).center();
    for (const double dy : {-kLineGap, 0.0, kLineGap}) {
        painter.drawLine(QPointF(centre.x() - kLineWidth / 2, centre.y() + dy),
                         QPointF(centre.x() + kLineWidth / 2, centre.y() + dy));
    }
}

}  // namespace shell
