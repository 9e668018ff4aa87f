/*
 * Drives a QAbstractButton from four named images. state() derives one of four looks from the
 * usable flags, a press in progress and the hover flag, and stateImage() picks the image for that
 * look. Changes to these inputs go through refresh(), which lets a subclass recolour in
 * stateChanged() before the button repaints. Hover tracking comes from a HoverArea made on the
 * first loadImages(). A button switched off by setButtonEnabled swallows its activating events in
 * event() before QAbstractButton can act on them.
 */
#include "ui-kit/controls/ImageButtonBase.h"

#include "ui-kit/HoverArea.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionButton>

namespace kit {

ImageButtonBase::ImageButtonBase(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::TabFocus);  // as a Mac's buttons: reached by Tab, a click leaves the focus where it is
}

ImageButtonBase::State ImageButtonBase::state() const {
    // The order sets priority: a switched-off button never looks pressed or hovered, and a press
    // outranks hover.
    if (!isUsable()) {
        return State::SwitchedOff;
    }
    if (isTracking_) {
        return State::Pressed;
    }
    return isFocus_ ? State::Hover : State::Normal;
}

const NamedImage& ImageButtonBase::stateImage(State state) const {
    switch (state) {
        case State::Pressed:
            return activeImage_;
        case State::Hover:
            return hoverImage_;
        case State::SwitchedOff:
            return disableImage_;
        case State::Normal:
            break;
    }
    return normalImage_;
}

void ImageButtonBase::setButtonEnabled(bool enabled) {
    isDisabled_ = enabled;
    setFocusPolicy(enabled ? Qt::TabFocus : Qt::NoFocus);
    if (!enabled) {
        isTracking_ = false;  // a press or key press under way is dropped, not completed
        setDown(false);
        if (hasFocus()) {
            clearFocus();
        }
    }
    refresh();
}

void ImageButtonBase::loadImages(const QString& normal, const QString& active, const QString& hover,
                                 const QString& disable) {
    normalImage_ = NamedImage::imageNamed(normal);
    activeImage_ = NamedImage::imageNamed(active);
    hoverImage_ = NamedImage::imageNamed(hover);
    disableImage_ = NamedImage::imageNamed(disable);
    // The other states' images are drawn with the normal image's frame as both source and target,
    // so they share its placement and size.
    dstRect_ = srcRect_ = QRectF(QPointF(0, 0), normalImage_.size());
    // Made only once; a later loadImages call just swaps the images.
    if (!hoverArea_) {
        hoverArea_ = new HoverArea(
            this,
            [this] {
                // Entering a button that QWidget has disabled sets no hover, but leaving always
                // clears it.
                if (isEnabled()) {
                    isFocus_ = true;
                    refresh();
                }
            },
            [this] {
                isFocus_ = false;
                refresh();
            });
    }
    refresh();
}

void ImageButtonBase::refresh() {
    stateChanged();
    // repaint() paints at once, so the new look shows before the event that changed it returns.
    repaint();
}

void ImageButtonBase::paintPlainButton(QPainter& painter) {
    QStyleOptionButton option;
    option.initFrom(this);
    option.text = text();
    if (isDown()) {
        option.state |= QStyle::State_Sunken;
    }
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);
}

void ImageButtonBase::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    // Only the normal image decides here: if it is null, the system look is drawn even when other
    // states have images.
    if (normalImage_.isNull()) {
        paintPlainButton(painter);
        return;
    }
    stateImage(state()).draw(painter, dstRect_, srcRect_);
}

void ImageButtonBase::mousePressEvent(QMouseEvent* event) {
    if (isEnabled() && event->button() == Qt::LeftButton) {
        isTracking_ = true;
        refresh();
    }
    QAbstractButton::mousePressEvent(event);
}

void ImageButtonBase::mouseReleaseEvent(QMouseEvent* event) {
    // Tracking is cleared before the click's action runs, so state() no longer reports Pressed
    // while that action executes.
    const bool wasTracking = isTracking_;
    isTracking_ = false;
    QPointer<ImageButtonBase> self(this);
    QAbstractButton::mouseReleaseEvent(event);  // may run the click's action, which may delete the button
    // The QPointer becomes null if the action deleted the button; in that case no member is
    // touched.
    if (self && wasTracking) {
        refresh();
    }
}

bool ImageButtonBase::event(QEvent* event) {
    // Only the kit's own flag is tested here; a button disabled through QWidget is left to
    // QAbstractButton.
    if (!isDisabled_ && isActivation(event)) {
        event->accept();  // swallowed whole: no tracking, no action, not passed on
        return true;
    }
    return QAbstractButton::event(event);
}

bool ImageButtonBase::isActivation(const QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Shortcut:
            return true;
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            // The keys that press a button; Tab and the others still move the focus on.
            const int key = static_cast<const QKeyEvent*>(event)->key();
            return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Return ||
                   key == Qt::Key_Enter;
        }
        default:
            return false;
    }
}

void ImageButtonBase::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // update() schedules the repaint for the event loop instead of painting at once as refresh()
    // does.
    if (event->type() == QEvent::EnabledChange) {
        stateChanged();
        update();
    }
}

}  // namespace kit
