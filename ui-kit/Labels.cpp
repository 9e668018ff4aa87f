/*
 * Builds labels from a LabelStyle: plain text in a pixel-sized font, with its colour, alignment,
 * wrapping and click-through. addLabel then places the label at a Cocoa frame through
 * setCocoaFrame and shows it.
 */
#include "ui-kit/Labels.h"

#include "ui-kit/CocoaGeometry.h"

#include <QLabel>
#include <QPalette>

namespace kit {

QFont systemFont(int pixelSize, bool bold) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Only the WindowText role changes; the widget's other palette colours stay as they were.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

QLabel* makeLabel(QWidget* parent, const LabelStyle& style, const QString& text) {
    auto* label = new QLabel(parent);
    // Markup in the text is shown as written, never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(systemFont(style.pixelSize, style.bold));
    setTextColor(label, style.color);
    label->setAlignment(style.alignment);
    label->setWordWrap(style.wordWrap);
    // A false clickThrough clears the attribute, so the label takes mouse events.
    label->setAttribute(Qt::WA_TransparentForMouseEvents, style.clickThrough);
    label->setText(text);
    return label;
}

QLabel* addLabel(QWidget* parent, const QRectF& frame, const LabelStyle& style, const QString& text) {
    QLabel* label = makeLabel(parent, style, text);
    setCocoaFrame(label, frame);
    label->show();  // a child added to a parent already shown would stay hidden
    return label;
}

}  // namespace kit
