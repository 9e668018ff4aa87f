/*
 * Draws one named image, optionally followed by a title on its right. The role constructor makes a
 * bare image control; with Role::View it lets mouse events through and takes no focus. The title
 * constructor makes a checkable control with the kit's font and a pointing-hand cursor.
 */
#include "ui-kit/controls/ImageControl.h"

#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"

#include <QPainter>

namespace kit {

namespace {

constexpr QSizeF kTitledImageSize{16, 16};
constexpr qreal kTitleGap = 8;
constexpr int kTitlePixelSize = 14;

}  // namespace

ImageControl::ImageControl(QWidget* parent, Role role) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);  // as the kit's buttons
    if (role == Role::View) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }
}

ImageControl::ImageControl(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);
    setCheckable(true);
    setText(title);
    setFont(systemFont(kTitlePixelSize));
    setCursor(Qt::PointingHandCursor);
}

void ImageControl::setImageName(const QString& name) {
    image_ = NamedImage::imageNamed(name);
    update();
}

QRectF ImageControl::imageFrame() const {
    // Without a title the image fills the whole widget. With one, the image is a 16-point square
    // at the left edge, centred vertically.
    if (text().isEmpty()) {
        return rect();
    }
    return {QPointF(0, (height() - kTitledImageSize.height()) / 2), kTitledImageSize};
}

void ImageControl::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF imageAt = imageFrame();
    image_.draw(painter, imageAt);
    if (text().isEmpty()) {
        return;
    }
    painter.setFont(font());
    painter.setPen(darkText());
    // Example: a 16-wide image at x 0 plus the 8-point gap put the title's left edge at 24. The
    // title gets the rest of the width.
    const qreal titleLeft = imageAt.right() + kTitleGap;
    painter.drawText(QRectF(titleLeft, 0, width() - titleLeft, height()), Qt::AlignLeft | Qt::AlignVCenter,
                     text());
}

}  // namespace kit
