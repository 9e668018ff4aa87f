/*
 * NameLabel paints its own text: the constructor applies a kit label style as plain text,
 * shownText passes the stored text through kit::visibleText at the contents width, and paintEvent
 * draws that result instead of QLabel's text.
 */
#include "app/sources/NameLabel.h"

#include "ui-kit/VisibleText.h"

#include <QPainter>
#include <QStyle>

namespace sources {

NameLabel::NameLabel(QWidget* parent, const kit::LabelStyle& style) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setFont(kit::systemFont(style.pixelSize, style.bold));
    kit::setTextColor(this, style.color);
    setAlignment(style.alignment);
    setAttribute(Qt::WA_TransparentForMouseEvents, style.clickThrough);
}

QString NameLabel::shownText() const {
    return kit::visibleText(text(), font(), contentsRect().width());
}

void NameLabel::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const QString shown = shownText();
    // The direction comes from the shown string itself, not from the widget's layout direction.
    const int direction = shown.isRightToLeft() ? Qt::TextForceRightToLeft : Qt::TextForceLeftToRight;
    style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()) | direction, palette(),
                          isEnabled(), shown, foregroundRole());
}

}  // namespace sources
