/*
 * Builds a result window holding two overlapping full-size views, success and failure. window()
 * runs loadWindow, windowDidLoad and the subclass's addViews once, and leaves both views hidden.
 * showFaile picks the view. showFailure fills in the message, fits the reason below it with
 * layOutFailure and then shows the failure view. When Texts::openLink is set, the success text
 * gains a transparent hand button over it, and setOpenLabel colours its link phrase. Every close
 * goes through closeWindow to closeModalWindow.
 */
#include "app/dialogs/ResultWindow.h"

#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/KVHandButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QLabel>

#include <algorithm>

namespace dialogs {

namespace {

// Height of one reason line. reservedFrame and layOutFailure count all their room in these units.
constexpr qreal kReasonHeight = 16;
constexpr int kReasonLines = 3;  // enough for a tool's sentence to say why
// showFaile colours only texts at least this long.
constexpr qsizetype kShortestColouredText = 11;

}  // namespace

ResultWindow::ResultWindow(Texts texts, Layout layout) : texts_(std::move(texts)), layout_(layout) {}

ResultWindow::~ResultWindow() = default;

TCImageWindow* ResultWindow::window() {
    if (!window_) {
        loadWindow();
        windowDidLoad();
        addViews();
    }
    return window_.get();
}

QWidget* ResultWindow::addView(const QString& title) {
    // Each view covers the whole content view from its origin, so only visibility tells the two
    // apart.
    auto* view = new QWidget(window_->contentView());
    kit::setCocoaFrame(view, QRectF(QPointF(0, 0), layout_.contentSize));
    kit::addLabel(view, layout_.titleFrame, dialogText(16, true), title);
    return view;
}

void ResultWindow::loadWindow() {
    window_ = makeDialogWindow(layout_.contentSize, layout_.titleBar);
    sucView_ = addView(texts_.successTitle);
    openLabel_ = kit::addLabel(sucView_, layout_.messageFrame, dialogText(13), texts_.successText);
    // An empty std::function tests false, so then no button is made and the text stays plain.
    if (texts_.openLink) {
        // The whole text is the link: a flat button over it that shows the pointing hand.
        openButton_ = new KVHandButton(sucView_);
        openButton_->setFlat(true);
        openButton_->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
        kit::setCocoaFrame(openButton_, layout_.messageFrame);
        connect(openButton_, &QAbstractButton::clicked, this, &ResultWindow::openPathButtonAction);
    }
    failView_ = addView(texts_.failureTitle);
    errorLabel_ = kit::addLabel(failView_, layout_.messageFrame, dialogText(13));
    // The reason starts in the reserved room and hidden, until showFailure has a non-empty reason.
    reasonLabel_ =
        kit::addLabel(failView_, reservedFrame(),
                      {.pixelSize = 12, .color = kit::darkText(0.6f), .alignment = Qt::AlignCenter});
    reasonLabel_->hide();
}

void ResultWindow::windowDidLoad() {
    succCancelButton_ =
        kit::addImageButton(sucView_, layout_.doneFrame, QStringLiteral("btn_sec"), QStringLiteral("Done"));
    connect(succCancelButton_, &QAbstractButton::clicked, this, &ResultWindow::succCancelButtonAction);
    failCancelButton_ = kit::addImageButton(failView_, layout_.failCancelFrame, QStringLiteral("btn_sec"),
                                            QStringLiteral("Cancel"));
    connect(failCancelButton_, &QAbstractButton::clicked, this, &ResultWindow::failCancelButtonAction);
    onCloseButton(window_.get(), [this] { closeWindow(); });
    // Neither view shows until showFaile chooses one.
    failView_->hide();
    sucView_->hide();
    kit::DialogKeys::install(window_.get(), {succCancelButton_, failCancelButton_},
                             {succCancelButton_, failCancelButton_});
}

void ResultWindow::showFaile(bool failed) {
    // Loads the window if needed, so this can be called before anyone has asked for window().
    window();
    failView_->setVisible(failed);
    sucView_->setVisible(!failed);
    if (openLabel_->text().size() >= kShortestColouredText) {
        setOpenLabel();
    }
}

void ResultWindow::showFailure(const QString& message, const QString& reason) {
    window();
    errorLabel_->setText(message);
    layOutFailure(reason);
    // The label may show only part of the reason, so the tool tip carries all of it. Converting it
    // keeps its line breaks and stops it from being read as markup.
    reasonLabel_->setToolTip(reason.isEmpty() ? QString() : Qt::convertFromPlainText(reason));
    reasonLabel_->setVisible(!reason.isEmpty());
    showFaile(true);
}

// y grows upward, so subtracting the height places the room below the message. With the default
// layout this is {30, 60, 360, 16}.
QRectF ResultWindow::reservedFrame() const {
    const QRectF& message = layout_.messageFrame;
    const qreal height = kReasonHeight * layout_.reasonLines;
    return {message.x(), message.y() - height, message.width(), height};
}

// The message and the reason share the message's frame and the room the layout keeps below it: the message
// takes the lines it needs, the reason up to its own limit of what is left, both centred together.
void ResultWindow::layOutFailure(const QString& reason) {
    const QRectF& frame = layout_.messageFrame;
    // An empty reason puts back the default frames, so the layout of an earlier reason does not
    // linger.
    if (reason.isEmpty()) {
        kit::setCocoaFrame(errorLabel_, frame);
        kit::setCocoaFrame(reasonLabel_, reservedFrame());
        reasonLabel_->clear();
        return;
    }
    // With the defaults, the room is 52 + 16 × 1 = 68.
    const qreal room = frame.height() + kReasonHeight * layout_.reasonLines;
    const qreal messageHeight =
        std::min<qreal>(errorLabel_->heightForWidth(static_cast<int>(frame.width())), frame.height());
    // If the message needs 34, then (68 − 34) / 16 = 2.125, which truncates to 2 lines.
    const int fit = static_cast<int>((room - messageHeight) / kReasonHeight);
    const QStringList lines = wrappedLines(reason, reasonLabel_->font(), static_cast<int>(frame.width()),
                                           std::min(fit, std::max(kReasonLines, layout_.reasonLines)));
    const qreal reasonHeight = kReasonHeight * static_cast<qreal>(lines.size());
    // Centres both labels in the room. For example, 60 + (68 − 34 − 32) / 2 = 61, so the reason
    // spans 61 to 93 and the message 93 to 127.
    const qreal bottom = reservedFrame().y() + (room - messageHeight - reasonHeight) / 2;
    kit::setCocoaFrame(reasonLabel_, {frame.x(), bottom, frame.width(), reasonHeight});
    kit::setCocoaFrame(errorLabel_, {frame.x(), bottom + reasonHeight, frame.width(), messageHeight});
    reasonLabel_->setText(lines.join(QLatin1Char('\n')));
}

void ResultWindow::setOpenLabel() {
    const QString text = openLabel_->text();
    const qsizetype at = text.indexOf(kLinkPhrase);
    // Once the text is rich, text() returns HTML, and wrapping it again would escape the earlier
    // span.
    if (openLabel_->textFormat() == Qt::RichText || at < 0) {
        return;  // drawn so already, or nothing to draw so
    }
    openLabel_->setTextFormat(Qt::RichText);
    // Each plain part is escaped, so the span is the only markup in the label.
    openLabel_->setText(text.left(at).toHtmlEscaped() +
                        QStringLiteral("<span style=\"color:%1\">").arg(kit::blue().name()) +
                        kLinkPhrase.toHtmlEscaped() + QStringLiteral("</span>") +
                        text.mid(at + kLinkPhrase.size()).toHtmlEscaped());
}

void ResultWindow::openPathButtonAction() {
    if (!texts_.openLink(openUrl_)) {
        // A link that does nothing would leave the user without the result: say where it is.
        openLabel_->setTextFormat(Qt::PlainText);
        openLabel_->setText(texts_.linkFailedText.arg(openUrl_));
    }
}

void ResultWindow::closeWindow() {
    closeModalWindow(window_.get());
}

void ResultWindow::failCancelButtonAction() {
    closeWindow();
}

void ResultWindow::succCancelButtonAction() {
    closeWindow();
}

}  // namespace dialogs
