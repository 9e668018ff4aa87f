/*
 * Free helpers that build the dialogs. They make the clear window with its title cap, body and
 * edge, and give the shared text style. They reroute the close button and close a window together
 * with its modal run. They also fit text: names elided and set apart as isolates, sizes kept on
 * one line, and text wrapped into a fixed number of lines.
 */
#include "app/dialogs/DialogParts.h"

#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/backgrounds/PopWBgView.h"
#include "ui-kit/backgrounds/PopWTopBgView.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/StandardWindowButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QTextLayout>

#include <algorithm>

namespace dialogs {

std::unique_ptr<TCImageWindow> makeDialogWindow(const QSizeF& contentSize, TitleBar titleBar) {
    auto window = std::make_unique<TCImageWindow>(contentSize);  // clear, and movable by its background
    if (titleBar == TitleBar::Slim) {
        // Before the cap is placed: its frame counts from the title bar's height.
        window->setTitleBarHeight(22);
        window->setTrafficLightButtonsLeftMargin(15);
        window->setTopButtonMoveUp(-5);
    }
    auto* cap = new PopWTopBgView(window->titleBarView());
    kit::setCocoaFrame(cap, QRectF(0, -10, contentSize.width(), 40));
    // Sent below its siblings so the title bar's buttons stay visible and clickable.
    cap->lower();
    auto* background = new PopWBgView(window->contentView());
    kit::setCocoaFrame(background, QRectF(QPointF(0, 0), contentSize));
    addEdge(window.get());
    return window;
}

void addEdge(TCImageWindow* window) {
    auto* edge = new QFrame(window);
    // Mouse events pass through the edge, so clicks and drags reach the window under it. Its
    // geometry is the window's rect at this moment.
    edge->setAttribute(Qt::WA_TransparentForMouseEvents);
    edge->setStyleSheet(QStringLiteral(
        "QFrame { border: 1px solid #C4CAD8; border-radius: 16px; background: transparent; }"));
    edge->setGeometry(window->rect());
}

kit::LabelStyle dialogText(int pixelSize, bool bold) {
    return {.pixelSize = pixelSize,
            .bold = bold,
            .color = kit::darkText(bold ? 1 : 0.8f),
            .alignment = Qt::AlignCenter,
            .wordWrap = true,
            .clickThrough = true};
}

void onCloseButton(TCImageWindow* window, std::function<void()> action) {
    // If the button is not a kit::StandardWindowButton, no action is set and the close button
    // keeps its own behaviour.
    if (auto* close = qobject_cast<kit::StandardWindowButton*>(window->standardWindowButton(0))) {
        close->setAction(std::move(action));
    }
}

void closeModalWindow(TCImageWindow* window) {
    window->close();
    // Closes the window first, then stops the modal run that belongs to this window.
    kit::ModalRun::stopModal(window);
}

QString elidedName(const QString& name, const QFont& font, int width) {
    // U+2068 (first strong isolate) and U+2069 (pop directional isolate) wrap the elided name.
    return u'\u2068' + kit::visibleText(name, font, width) + u'\u2069';
}

QString unbrokenSize(const QString& size) {
    // Replaces every ordinary space in a copy of the text with a no-break space.
    return QString(size).replace(u' ', QChar::Nbsp);
}

namespace {

// Where each line of a paragraph wrapped at `width` starts; a word longer than a line is broken.
QList<int> lineStarts(const QString& paragraph, const QFont& font, int width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    // Lets a word wider than the line be broken anywhere instead of overflowing.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QList<int> starts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        starts.append(line.textStart());
    }
    layout.endLayout();
    // An empty paragraph yields no lines, so it is given one line starting at 0.
    return starts.isEmpty() ? QList<int>{0} : starts;
}

}  // namespace

QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    // Paragraphs beyond maxLines are dropped. spare is the number of lines left once each kept
    // paragraph has one.
    const QStringList paragraphs = text.split(QLatin1Char('\n')).mid(0, maxLines);
    int spare = maxLines - static_cast<int>(paragraphs.size());
    QStringList lines;
    for (const QString& paragraph : paragraphs) {
        const QList<int> starts = lineStarts(paragraph, font, width);
        const int taken = 1 + std::min(spare, static_cast<int>(starts.size()) - 1);
        spare -= taken - 1;
        for (int line = 0; line < taken; ++line) {
            const int start = starts[line];
            // The last line a paragraph gets holds the whole remainder of that paragraph, elided
            // on the right.
            if (line == taken - 1 && taken < starts.size()) {  // more of it than its lines hold
                lines.append(QFontMetrics(font).elidedText(paragraph.mid(start), Qt::ElideRight, width));
                continue;
            }
            const int end = line + 1 < starts.size() ? starts[line + 1] : static_cast<int>(paragraph.size());
            const QString piece = paragraph.mid(start, end - start);
            // Wrapped pieces are trimmed to drop the spaces at the breaks. A paragraph on a single
            // line keeps its own spaces.
            lines.append(starts.size() > 1 ? piece.trimmed() : piece);
        }
    }
    return lines;
}

void showWithName(QLabel* label, const QString& pattern, const QString& name) {
    // On a single line, the name gets the label's width minus the width of the pattern with an
    // empty name. A wrapping label gives the name its full width.
    const int rest =
        label->wordWrap() ? 0 : QFontMetrics(label->font()).horizontalAdvance(pattern.arg(QString()));
    label->setText(pattern.arg(elidedName(name, label->font(), label->width() - rest)));
}

}  // namespace dialogs
