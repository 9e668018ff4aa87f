/*
 * Runs the check-for-updates window, built on first request, in which one of five views covering
 * the same content shows at a time. The update check's signals pick the view: no network, an
 * unreadable description, no newer version, or the new version with its feature list and an
 * install button that opens the download address. Every close goes through a fade-out, and its end
 * stops the modal run and closes the window. When the close came from a quit request, the quit is
 * finished after the fade. Closing drops the check, so later answers reach nothing.
 */
#include "app/shell/KVCheckUpdateWindowController.h"

#include "app/dialogs/DialogParts.h"
#include "app/shell/PopupTitleBar.h"
#include "app/shell/UpdateCheck.h"
#include "platform/BundleResource.h"
#include "platform/Workspace.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/backgrounds/PopWBgView.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/DialogKeys.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/StandardWindowButton.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowFade.h"

#include <QFontMetricsF>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The layout, in the content view's Cocoa coordinates; each of the four views covers the content.
constexpr QRectF kViewFrame{0, 0, 542, 300};
// Cocoa y grows upward, so the checking text sits above the progress bar, the heading above the
// message, and the OK and install buttons near the bottom.
constexpr QRectF kCheckingFrame{0, 166, 542, 26};
constexpr QRectF kProgressFrame{121, 132, 300, 12};
constexpr QRectF kHeadingFrame{0, 176, 542, 28};
constexpr QRectF kMessageFrame{60, 118, 422, 48};
constexpr QRectF kDoneFrame{211, 34, 120, 36};
constexpr QRectF kVersionLabelFrame{49, 252, 444, 24};
constexpr QRectF kScrollFrame{49, 84, 444, 160};
constexpr QRectF kInstallFrame{191, 24, 160, 40};

// The number, a colon and the text with no space between them; 3 and "Faster scans" give "3:Faster
// scans".
QString featureText(const shell::FeatureLine& line) {
    return QString::number(line.number) + u':' + line.text;
}

}  // namespace

KVCheckUpdateWindowController::KVCheckUpdateWindowController() = default;

// The window is destroyed only after this body, along with the members, so it is unhooked first
// and nothing it sends while going away reaches this controller.
KVCheckUpdateWindowController::~KVCheckUpdateWindowController() {
    if (aWindow) {
        aWindow->setDelegate(nullptr);
    }
}

// Built in the Cocoa order of load, awakeFromNib and windowDidLoad; windowDidLoad starts the
// check, so the first call here also starts it.
TCImageWindow* KVCheckUpdateWindowController::window() {
    if (!aWindow) {
        loadWindow();
        awakeFromNib();
        windowDidLoad();
    }
    return aWindow.get();
}

void KVCheckUpdateWindowController::loadWindow() {
    // The height adds only the part of this dialog's title bar beyond the window's minimum
    // title-bar height to the content height.
    aWindow = std::make_unique<TCImageWindow>(  // clear, and movable by its background
        QSizeF(kContentSize.width(),
               kContentSize.height() + kTitleBarHeight - TCImageWindow::_minimumTitlebarHeight()));
    aWindow->setTitle(QStringLiteral("Check for Updates"));
    aWindow->setTitleBarHeight(kTitleBarHeight);
    aWindow->setDelegate(this);
    QWidget* content = aWindow->contentView();
    // Created first, so the views added after it stack above this background.
    kit::setCocoaFrame(new PopWBgView(content), QRectF(QPointF(0, 0), kContentSize));

    checkProgressView_ = addView();
    kit::addLabel(checkProgressView_, kCheckingFrame,
                  {.pixelSize = 15, .alignment = Qt::AlignCenter, .wordWrap = true},
                  QStringLiteral("Checking for updates…"));
    progressBar_ = new QProgressBar(checkProgressView_);
    progressBar_->setTextVisible(false);
    kit::setCocoaFrame(progressBar_, kProgressFrame);

    // Each message view gets its own OK button, written back through the pointer and wired to
    // close the window.
    noNetworkView_ = addMessageView(QStringLiteral("No network connection"),
                                    QStringLiteral("Please check your network connection and try again."),
                                    &noNetworkButton_);
    noUpdateView_ = addMessageView(QStringLiteral("Tavrun is up to date"),
                                   QStringLiteral("You are using the latest version."), &noUpdateButton_);
    unreadableView_ =
        addMessageView(QStringLiteral("Update information unavailable"),
                       QStringLiteral("The update information could not be read. Please try again later."),
                       &unreadableButton_);

    haveUpdateView_ = addView();
    versionLabel_ = kit::addLabel(
        haveUpdateView_, kVersionLabelFrame,
        {.pixelSize = 14, .bold = true, .alignment = Qt::AlignLeft | Qt::AlignVCenter, .wordWrap = true});
    changeValueScrollView_ = new QScrollArea(haveUpdateView_);
    changeValueScrollView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    kit::setCocoaFrame(changeValueScrollView_, kScrollFrame);
    showVersionScrollView_ = new QWidget;  // owned by the scroll view once set
    showVersionScrollView_->resize(static_cast<int>(kListWidth), static_cast<int>(kListMinimumHeight));
    changeValueScrollView_->setWidget(showVersionScrollView_);
    installButton_ = kit::addImageButton(haveUpdateView_, kInstallFrame, QStringLiteral("btn_l_pril"),
                                         QStringLiteral("Install Now"));
    connect(installButton_, &QAbstractButton::clicked, this,
            &KVCheckUpdateWindowController::updateClickHereAction);
    // Only the busy view shows until the check answers.
    showOnly(checkProgressView_);
    dialogs::addEdge(aWindow.get());
}

QWidget* KVCheckUpdateWindowController::addView() {
    auto* view = new QWidget(aWindow->contentView());
    kit::setCocoaFrame(view, kViewFrame);
    return view;
}

QWidget* KVCheckUpdateWindowController::addMessageView(const QString& heading, const QString& message,
                                                       TextImageButton** button) {
    QWidget* view = addView();
    kit::addLabel(view, kHeadingFrame,
                  {.pixelSize = 16, .bold = true, .alignment = Qt::AlignCenter, .wordWrap = true}, heading);
    kit::addLabel(view, kMessageFrame, {.pixelSize = 13, .alignment = Qt::AlignCenter, .wordWrap = true},
                  message);
    *button = kit::addImageButton(view, kDoneFrame, QStringLiteral("btn_sec"), QStringLiteral("OK"));
    connect(*button, &QAbstractButton::clicked, this, &KVCheckUpdateWindowController::closeWindowAction);
    return view;
}

void KVCheckUpdateWindowController::awakeFromNib() {
    // A new window starts outside any quit request.
    shuttingDown_ = false;
    // Faded in from clear; the window shows when its modal run starts. The fade-in tells nobody when it
    // ends: cut short by a close at opacity 0, it would read as a finished fade-out and close the window.
    aWindow->setWindowOpacity(0.0);
    kit::WindowFade::animateOpacity(aWindow.get(), 1.0, {});
}

void KVCheckUpdateWindowController::windowDidLoad() {
    titleBarView = aWindow->titleBarView();
    titleLabel_ = shell::dressPopupTitleBar(aWindow.get(), kTitleBarHeight, kContentSize.width());

    changeValueScrollView_->setStyleSheet(QStringLiteral("QScrollArea { border: 5px solid red; }"));
    progressBar_->setRange(0, 0);  // busy: animates until the check ends
    if (auto* close = qobject_cast<kit::StandardWindowButton*>(aWindow->standardWindowButton(0))) {
        close->setAction([this] { closeWindow(); });
    }
    // Return presses the button of the view that shows; Escape closes, also while the check runs.
    kit::DialogKeys::install(aWindow.get(),
                             {installButton_, noNetworkButton_, noUpdateButton_, unreadableButton_},
                             {aWindow->standardWindowButton(0)});
    // Started while the window is being built, so the busy view is already up when the window
    // first shows.
    getVersionChange();
    changeValueScrollView_->verticalScrollBar()->setValue(0);
}

void KVCheckUpdateWindowController::getVersionChange() {
    // A new check replaces any earlier one; destroying the old object drops its connections, so
    // only the latest check can switch views.
    check_ = std::make_unique<shell::UpdateCheck>();
    connect(check_.get(), &shell::UpdateCheck::noNetwork, this, [this] { showOnly(noNetworkView_); });
    connect(check_.get(), &shell::UpdateCheck::descriptionFetched, this,
            &KVCheckUpdateWindowController::whatIsNewVersionDiff);
    connect(check_.get(), &shell::UpdateCheck::descriptionUnreadable, this,
            [this] { showOnly(unreadableView_); });
    check_->start();
}

void KVCheckUpdateWindowController::whatIsNewVersionDiff(const QVariantMap& description) {
    // The local version data is the VersionCheck entry of the bundle's PrivateData dictionary;
    // when either is missing, the local side is an empty variant and updateOffer decides with
    // that.
    const auto privateData = platform::BundleResource::dictionary(QStringLiteral("PrivateData"));
    const QVariant local = privateData ? privateData->value(QStringLiteral("VersionCheck")) : QVariant();
    const std::optional<shell::UpdateOffer> offer = shell::updateOffer(local, description);
    // Whatever updateOffer turns down is shown as up to date.
    if (!offer) {
        showOnly(noUpdateView_);
        return;
    }
    showOnly(haveUpdateView_);
    versionLabel_->setText(QStringLiteral("New features of version %1:").arg(offer->version));
    showFeatures(offer->features);
}

// With five views checked by identity, the given one shows and the rest hide; a null pointer or
// any other widget hides all five.
void KVCheckUpdateWindowController::showOnly(QWidget* view) {
    for (QWidget* each :
         {checkProgressView_, noNetworkView_, noUpdateView_, unreadableView_, haveUpdateView_}) {
        each->setVisible(each == view);
    }
}

void KVCheckUpdateWindowController::showFeatures(const QList<shell::FeatureLine>& features) {
    QStringList texts;
    for (const shell::FeatureLine& line : features) {
        texts.append(featureText(line));
    }
    // The layout is worked out from the texts alone, so the list's height is known before any
    // label is placed in it.
    const FeatureListLayout layout = featureListLayout(texts);
    // The list grows to fit its rows, and the scroll area scrolls once it is taller than the frame
    // that holds it.
    showVersionScrollView_->resize(static_cast<int>(kListWidth), static_cast<int>(layout.height));
    // Each row gets an opaque fill in the list's button colour.
    const QColor background = showVersionScrollView_->palette().color(QPalette::Button);
    // texts and layout.rows were both made from features, one entry each, so the same index is
    // valid in all three.
    for (qsizetype row = 0; row < features.size(); ++row) {
        QLabel* label = kit::addLabel(
            showVersionScrollView_, layout.rows[row],
            {.pixelSize = 12, .alignment = Qt::AlignLeft | Qt::AlignTop, .wordWrap = true}, texts[row]);
        QPalette palette = label->palette();
        palette.setColor(QPalette::Window, background);
        label->setPalette(palette);
        label->setAutoFillBackground(true);
        // A tool tip that looks like markup would be rendered: given as text, it is shown as it is.
        label->setToolTip(Qt::convertFromPlainText(features[row].text));
    }
}

double KVCheckUpdateWindowController::heightForStringDrawing(const QString& text, const QFont& font,
                                                             double width) {
    // The height is left unbounded so that only the width wraps, and the result is the full height
    // the text needs at that width.
    const QRectF area(0, 0, width, std::numeric_limits<float>::max());
    return QFontMetricsF(font).boundingRect(area, Qt::TextWordWrap, text).height();
}

KVCheckUpdateWindowController::FeatureListLayout KVCheckUpdateWindowController::featureListLayout(
    const QStringList& texts) {
    QList<double> heights;
    double measured = 0;
    for (const QString& text : texts) {
        // This second measure, in a smaller font at half the width and at least 30 per text, only
        // raises the list's total height and never a row's.
        measured += std::max(heightForStringDrawing(text, kit::systemFont(10), 200), 30.0);
        // Whole points: rows meet exactly once placed.
        heights.append(std::ceil(std::max(heightForStringDrawing(text, kit::systemFont(12), 400), 20.0)));
    }
    FeatureListLayout layout;
    // Never shorter than its rows: a row below the bottom would be cut off.
    layout.height = std::ceil(
        std::max({measured, kListMinimumHeight, std::accumulate(heights.cbegin(), heights.cend(), 0.0)}));
    // Cocoa y grows upward, so placement starts at the list's top and each row goes under the one
    // before. Heights 20 and 35 in a list of height H give rows at H-20 and H-55, with the first
    // feature on top and any spare height below the last row.
    double top = layout.height;
    for (const double height : heights) {
        top -= height;
        layout.rows.append(QRectF(0, top, kListWidth, height));
    }
    return layout;
}

void KVCheckUpdateWindowController::updateClickHereAction() {
    // Opens the download address through the workspace; the window stays as it is.
    platform::Workspace::openURL(kDownloadURL);
}

void KVCheckUpdateWindowController::closeWindow() {
    // The modal run is stopped before the close, so the code that started the run gets control
    // back as the window goes.
    kit::ModalRun::stopModal(aWindow.get());
    aWindow->close();
}

void KVCheckUpdateWindowController::closeWindowAction() {
    closeWindow();
}

// Every close request is refused and turned into a fade-out; the actual close comes from
// animationDidStop once the window is clear.
bool KVCheckUpdateWindowController::windowShouldClose(QWidget* /*window*/) {
    fadeOut();
    return false;
}

MyNSApplication::TerminateReply KVCheckUpdateWindowController::applicationShouldTerminate() {
    // A second quit request, once the fade for the first is under way, goes through at once.
    if (shuttingDown_) {
        return MyNSApplication::NSTerminateNow;
    }
    fadeOut();
    // The quit is refused for now and finished by animationDidStop when the fade ends at opacity
    // 0, through terminateApplication_ if it is set.
    shuttingDown_ = true;
    return MyNSApplication::NSTerminateCancel;
}

void KVCheckUpdateWindowController::fadeOut() {
    kit::WindowFade::fadeOut(aWindow.get(), [this](bool finished) { animationDidStop(finished); });
}

void KVCheckUpdateWindowController::animationDidStop(bool /*finished*/) {
    // Only a fade that reached opacity 0 closes the window, whatever the finished flag says; a
    // fade stopped partway leaves the window open and the quit pending.
    if (aWindow->windowOpacity() != 0.0) {
        return;
    }
    closeWindow();
    if (shuttingDown_ && terminateApplication_) {
        terminateApplication_();
    }
}

void KVCheckUpdateWindowController::windowWillClose(QWidget* /*window*/) {
    check_.reset();  // a closed window hears nothing more
}
