/*
 * Builds a frameless, translucent top-level window that draws its own title bar, traffic-light
 * buttons and optional full-screen button, with frames worked out in Cocoa-style coordinates
 * (origin at the window's bottom-left) and turned into widget geometry by placeCocoa(). The static
 * geometry functions compute frames from sizes and settings alone.
 * _layoutTrafficLightsAndContent() feeds them the current size, buttons and settings, then places
 * the title bar container, the buttons and the content view; most setters and every resize, move,
 * activation or state change run it again. Close, miniaturise and zoom pass through the delegate
 * proxy and the can-methods. Entering full screen can drop the title bar to zero height, and
 * leaving restores the cached height.
 */
#include "ui-kit/windows/TCImageWindow.h"

#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/windows/ClickGuard.h"
#include "ui-kit/windows/FocusRing.h"
#include "ui-kit/windows/QNTitlebarContainer.h"
#include "ui-kit/windows/QNTitlebarView.h"
#include "ui-kit/windows/StandardWindowButton.h"
#include "ui-kit/windows/TCImageWindowDelegateProxy.h"
#include "ui-kit/windows/WindowMover.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QWindowStateChangeEvent>

#include <cmath>

namespace {

// The full-screen button's kind lies outside the kinds standardWindowButton() answers, so that
// button only ever comes from setFullScreenButton(); with none set, layout places no full-screen
// button.
constexpr int kFullScreenButtonKind = 7;

// The content rectangle that a titled system window keeps for a frame: all of it below the title bar.
QRectF systemContentRect(const QRectF& frame) {
    // Example: a 100 by 100 frame gives a content rectangle 78 high, so the title bar height
    // measured from it is 22.
    return frame.adjusted(0, 0, 0, -22);
}

}  // namespace

TCImageWindow::TCImageWindow(const QSizeF& contentSize, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    // The clicks that open the first modal window must be seen already, and the focus shown from the start.
    kit::ClickGuard::install();
    kit::FocusRing::install();
    setAttribute(Qt::WA_TranslucentBackground);                      // not opaque, clear background
    new kit::WindowMover(this, [this] { return !isFullScreen(); });  // movable by its background
    // The window takes its height before any child is placed, because placeCocoa() flips each
    // frame by height().
    resize(QSizeF(contentSize.width(), contentSize.height() + _minimumTitlebarHeight()).toSize());
    contentView_ = new QWidget(this);
    placeCocoa(contentView_, contentViewFrame(size(), _minimumTitlebarHeight()));
    // systemButtons_ is indexed by kind; the actions below bind indices 0, 1 and 2 to close,
    // miniaturise and zoom, and standardWindowButton() reads the array by the same index.
    for (int kind = kit::StandardWindowButton::Close; kind <= kit::StandardWindowButton::Zoom; ++kind) {
        auto* button =
            new kit::StandardWindowButton(static_cast<kit::StandardWindowButton::Kind>(kind), this);
        placeCocoa(button, kit::StandardWindowButton::systemFrame(button->kind(), height()));
        systemButtons_[static_cast<size_t>(kind)] = button;
    }
    systemButtons_[0]->setAction([this] { performClose(); });
    systemButtons_[1]->setAction([this] { performMiniaturize(); });
    systemButtons_[2]->setAction([this] { performZoom(); });
    _doInitialWindowSetup();
}

TCImageWindow::~TCImageWindow() = default;

void TCImageWindow::_doInitialWindowSetup() {
    showsBaselineSeparator_ = true;
    centerTrafficLightButtons_ = true;
    // The cached height is what leaving full screen restores; both start at the measured minimum.
    titleBarHeight_ = cachedTitleBarHeight_ = _minimumTitlebarHeight();
    trafficLightButtonsLeftMargin_ = _defaultTrafficLightLeftMargin();
    // The proxy exists before the title bar and the first layout; delegate(), performClose() and
    // closeEvent() all go through it.
    delegateProxy_ = std::make_unique<TCImageWindowDelegateProxy>(this);
    trafficLightButtonsTopMargin_ = 3;
    fullScreenButtonTopMargin_ = 3;
    trafficLightSeparation_ = _defaultTrafficLightSeparation();
    // Moves, resizes, key changes and title changes arrive as events; the application's activation as a
    // signal.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this] { _displayWindowAndTitlebar(); });
    // The container must exist before the first layout, since _layoutTrafficLightsAndContent()
    // returns at once without it.
    _createTitlebarView();
    _layoutTrafficLightsAndContent();
}

// --- measured values -------------------------------------------------------------------------------------

double TCImageWindow::_minimumTitlebarHeight() {
    // Measured once and then shared by every window; 0 marks a height not measured yet.
    static double height = 0;  // 0: not measured yet
    if (height == 0) {
        const QRectF frame(0, 0, 100, 100);
        height = frame.height() - systemContentRect(frame).height();
    }
    return height;
}

double TCImageWindow::_defaultTrafficLightLeftMargin() {
    static double margin = 0;
    if (margin == 0) {
        // Taken from the system close button's frame for a 100-high window and cached the same way
        // as the title bar height.
        margin = kit::StandardWindowButton::systemFrame(kit::StandardWindowButton::Close, 100).x();
    }
    return margin;
}

double TCImageWindow::_defaultTrafficLightSeparation() {
    static double separation = 0;
    if (separation == 0) {
        const QRectF close = kit::StandardWindowButton::systemFrame(kit::StandardWindowButton::Close, 100);
        // The gap between the close button's right edge and the miniaturise button's left edge,
        // both taken from the system frames.
        separation = kit::StandardWindowButton::systemFrame(kit::StandardWindowButton::Miniaturize, 100).x() -
                     close.right();
    }
    return separation;
}

// --- geometry --------------------------------------------------------------------------------------------

QRectF TCImageWindow::titleBarContainerFrame(const QSizeF& frameSize, double titleBarHeight) {
    // Y grows upward here, so height minus the title bar height puts the container at the window's
    // top: a 300-high frame with a 22 title bar gives y 278.
    return {0, frameSize.height() - titleBarHeight, frameSize.width(), titleBarHeight};
}

std::array<QRectF, 3> TCImageWindow::trafficLightFrames(const QRectF& container,
                                                        const std::array<QSizeF, 3>& sizes,
                                                        const TrafficLightSettings& settings) {
    const auto& [close, minimize, zoom] = sizes;
    const double cy = container.y();
    const double ch = container.height();
    std::array<QRectF, 3> frames{QRectF(QPointF(), close), QRectF(QPointF(), minimize),
                                 QRectF(QPointF(), zoom)};
    if (!settings.vertical) {
        // Centred example: a container at y 278, 22 high, and a close button 14 high give
        // round(278 + 11 - 7) = 282. Otherwise the button's top sits topMargin below the
        // container's top. All three buttons share the close button's y.
        double y = settings.center ? std::round(cy + ch * 0.5 - close.height() * 0.5)
                                   : cy + ch - close.height() - settings.topMargin;
        // Adding to y moves the buttons up in these coordinates.
        y += settings.moveUp;
        const double closeX = settings.leftMargin;
        // Each button starts one separation after the previous one's right edge: a left margin of
        // 8, widths of 14 and a separation of 6 give x of 8, 28 and 48.
        const double minimizeX = closeX + close.width() + settings.separation;
        const double zoomX = minimizeX + minimize.width() + settings.separation;
        frames[0].moveTo(closeX, y);
        frames[1].moveTo(minimizeX, y);
        frames[2].moveTo(zoomX, y);
        return frames;
    }
    // Vertical stacking runs bottom to top as zoom, miniaturise, close, with gaps two less than
    // the separation. Example: three 14-high buttons and a separation of 6 give a gap of 4 and a
    // stack 50 high; centred in a container at y 278, 22 high, zoom sits at round(278 + 11 - 25) =
    // 264, miniaturise at 282 and close at 300.
    const double gap = settings.separation - 2;
    const double stack = close.height() + minimize.height() + zoom.height() + 2 * gap;
    const double bottom =
        settings.center ? std::round(cy + ch * 0.5 - stack * 0.5) : cy + ch - stack - settings.topMargin;
    const double zoomY = bottom;
    const double minimizeY = zoomY + zoom.height() + gap;
    const double closeY = minimizeY + minimize.height() + gap;
    frames[0].moveTo(settings.leftMargin, closeY);
    frames[1].moveTo(settings.leftMargin, minimizeY);
    frames[2].moveTo(settings.leftMargin, zoomY);
    return frames;
}

QRectF TCImageWindow::fullScreenButtonFrame(const QRectF& container, const QSizeF& size, double rightMargin,
                                            double topMargin, bool center) {
    // X counts back from the container's right edge; the container starts at x 0 and spans the
    // whole window width.
    const double x = container.width() - size.width() - rightMargin;
    const double y = center ? std::round(container.y() + container.height() * 0.5 - size.height() * 0.5)
                            : container.y() + container.height() - size.height() - topMargin;
    return {QPointF(x, y), size};
}

QRectF TCImageWindow::contentViewFrame(const QSizeF& frameSize, double titleBarHeight) {
    // The content view follows the window's width and ends where the title bar begins.
    return {0, 0, frameSize.width(), frameSize.height() - titleBarHeight};
}

QRectF TCImageWindow::cocoaFrameOf(const QWidget* view) const {
    // Reads a widget's geometry in the same Cocoa coordinates that the frame functions produce, so
    // the two can be compared directly.
    return kit::cocoaRect(QRectF(view->geometry()), height());
}

void TCImageWindow::placeCocoa(QWidget* view, const QRectF& frame) {
    // toRect() rounds the frame to whole pixels. The flip uses the current height, so every frame
    // has to be placed again after a resize, and resizeEvent() does that.
    view->setGeometry(kit::cocoaRect(frame, height()).toRect());
}

// --- title bar and layout --------------------------------------------------------------------------------

void TCImageWindow::_createTitlebarView() {
    titleBarContainer_ = new QNTitlebarContainer(this);
    _recalculateFrameForTitleBarContainer();
    titleBarContainer_->lower();  // beneath the content view and the buttons
    titleBarContainer_->show();
    // titleBarView_ is still null here, so setTitleBarView() only installs the view.
    setTitleBarView(new QNTitlebarView);
}

void TCImageWindow::setTitleBarView(QWidget* view) {
    // Passing null, or the view already shown, changes nothing.
    if (!view || view == titleBarView_) {
        return;
    }
    if (titleBarView_) {
        titleBarView_->hide();
        titleBarView_->deleteLater();
    }
    titleBarView_ = view;
    titleBarContainer_->setTitleBarView(view);  // the container owns it
}

void TCImageWindow::_recalculateFrameForTitleBarContainer() {
    placeCocoa(titleBarContainer_, titleBarContainerFrame(size(), titleBarHeight_));
}

QAbstractButton* TCImageWindow::standardWindowButton(int kind) const {
    // Only the three system kinds are answered; any other kind, kFullScreenButtonKind among them,
    // gives null.
    if (kind < kit::StandardWindowButton::Close || kind > kit::StandardWindowButton::Zoom) {
        return nullptr;
    }
    return systemButtons_[static_cast<size_t>(kind)];
}

// A custom button hides the system button of its kind, and having none shows the system button
// again. The system buttons' visibility is therefore set on every layout, not when a custom button
// is set.
QAbstractButton* TCImageWindow::_windowButtonToLayout(int kind, QAbstractButton* userProvided) const {
    QAbstractButton* system = standardWindowButton(kind);
    if (userProvided) {
        if (system) {
            system->hide();
        }
        return userProvided;
    }
    if (system) {
        system->show();
    }
    return system;
}

void TCImageWindow::_layoutTrafficLightsAndContent() {
    if (!titleBarContainer_) {
        return;  // not set up yet
    }
    _recalculateFrameForTitleBarContainer();
    const QRectF container = titleBarContainerFrame(size(), titleBarHeight_);
    const std::array<QAbstractButton*, 3> buttons{_windowButtonToLayout(0, closeButton_),
                                                  _windowButtonToLayout(1, minimizeButton_),
                                                  _windowButtonToLayout(2, zoomButton_)};
    std::array<QSizeF, 3> sizes{};
    for (size_t i = 0; i < buttons.size(); ++i) {
        // A missing button counts as zero size, so the next button still starts one separation
        // after it.
        sizes[i] = buttons[i] ? QSizeF(buttons[i]->size()) : QSizeF(0, 0);
    }
    const auto frames = trafficLightFrames(
        container, sizes,
        {trafficLightButtonsLeftMargin_, trafficLightSeparation_, trafficLightButtonsTopMargin_,
         topButtonMoveUp_, centerTrafficLightButtons_, verticalTrafficLightButtons_});
    for (size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i]) {
            placeCocoa(buttons[i], frames[i]);
            buttons[i]->raise();
        }
    }
    if (QAbstractButton* fullScreen = _windowButtonToLayout(kFullScreenButtonKind, fullScreenButton_)) {
        // Until a right margin has been set, the first layout takes it from where the button
        // already sits, which is where replaceCustomButton() put it.
        // setFullScreenButtonRightMargin() sets its flag before running a nested layout, so that
        // nested layout skips this step, and the outer one then continues with the stored margin.
        if (!fullScreenButtonRightMarginSet_) {
            const QRectF current = cocoaFrameOf(fullScreen);
            setFullScreenButtonRightMargin(container.width() - (current.x() + current.width()));
        }
        placeCocoa(fullScreen,
                   fullScreenButtonFrame(container, QSizeF(fullScreen->size()), fullScreenButtonRightMargin_,
                                         fullScreenButtonTopMargin_, centerFullScreenButton_));
        fullScreen->raise();
    }
    _repositionContentView();
    updateWindowButtons();
}

void TCImageWindow::_repositionContentView() {
    const QRectF frame = contentViewFrame(size(), titleBarHeight_);
    // The view is placed and repainted only when its frame changed, since this runs on every move
    // and activation change.
    if (cocoaFrameOf(contentView_) != frame) {
        placeCocoa(contentView_, frame);
        contentView_->update();
    }
}

void TCImageWindow::setContentView(QWidget* view) {
    if (!view || view == contentView_) {
        return;
    }
    // The old content view is hidden and deleted later, and reparenting makes the window own the
    // new one.
    contentView_->hide();
    contentView_->deleteLater();
    contentView_ = view;
    view->setParent(this);
    // Stacking the view under the close button keeps the system buttons above the content; the
    // title bar container was lowered beneath both.
    view->stackUnder(systemButtons_[0]);
    view->show();
    _repositionContentView();
}

void TCImageWindow::_displayWindowAndTitlebar() {
    if (titleBarView_) {
        titleBarView_->update();
    }
}

void TCImageWindow::_hideTitleBarView(bool hidden) {
    if (titleBarView_) {
        titleBarView_->setHidden(hidden);
    }
}

// --- settings --------------------------------------------------------------------------------------------

void TCImageWindow::setTitleBarHeight(double height) {
    // An equal height changes nothing. A new height also replaces the cached one, so a height set
    // while in full screen is the one that leaving full screen restores.
    if (height == titleBarHeight_) {
        return;
    }
    titleBarHeight_ = cachedTitleBarHeight_ = height;
    _layoutTrafficLightsAndContent();
    _displayWindowAndTitlebar();
}

void TCImageWindow::setTrafficLightButtonsLeftMargin(double margin) {
    if (margin == trafficLightButtonsLeftMargin_) {
        return;
    }
    trafficLightButtonsLeftMargin_ = margin;
    _layoutTrafficLightsAndContent();
    _displayWindowAndTitlebar();
}

void TCImageWindow::setFullScreenButtonRightMargin(double margin) {
    // The first call always applies, even for a margin equal to the stored one, because the flag
    // records whether a margin was ever given.
    if (fullScreenButtonRightMarginSet_ && margin == fullScreenButtonRightMargin_) {
        return;
    }
    fullScreenButtonRightMargin_ = margin;
    fullScreenButtonRightMarginSet_ = true;
    _layoutTrafficLightsAndContent();
    _displayWindowAndTitlebar();
}

void TCImageWindow::setShowsTitle(bool shows) {
    if (shows != showsTitle_) {
        showsTitle_ = shows;
        _displayWindowAndTitlebar();
    }
}

void TCImageWindow::setShowsBaselineSeparator(bool shows) {
    if (shows != showsBaselineSeparator_) {
        showsBaselineSeparator_ = shows;
        _displayWindowAndTitlebar();
    }
}

void TCImageWindow::setCenterFullScreenButton(bool center) {
    if (center != centerFullScreenButton_) {
        centerFullScreenButton_ = center;
        _layoutTrafficLightsAndContent();
    }
}

void TCImageWindow::setCenterTrafficLightButtons(bool center) {
    if (center != centerTrafficLightButtons_) {
        centerTrafficLightButtons_ = center;
        _layoutTrafficLightsAndContent();
    }
}

void TCImageWindow::setVerticalTrafficLightButtons(bool vertical) {
    if (vertical != verticalTrafficLightButtons_) {
        verticalTrafficLightButtons_ = vertical;
        _layoutTrafficLightsAndContent();
    }
}

void TCImageWindow::setTrafficLightSeparation(double separation) {
    if (separation != trafficLightSeparation_) {
        trafficLightSeparation_ = separation;
        _layoutTrafficLightsAndContent();
    }
}

// --- custom buttons --------------------------------------------------------------------------------------

void TCImageWindow::replaceCustomButton(QPointer<QAbstractButton>& slot, QAbstractButton* button, int kind,
                                        void (TCImageWindow::*action)()) {
    // Setting the same button again does nothing. The replaced button is deleted later, so a
    // button belongs to the window once set; setting null leaves the system button to come back at
    // the next layout.
    if (button == slot) {
        return;
    }
    if (slot) {
        slot->hide();
        slot->deleteLater();
    }
    slot = button;
    if (!button) {
        return;
    }
    // A click runs the window's own action, the same one the matching system button runs.
    connect(button, &QAbstractButton::clicked, this, action);
    button->setParent(this);
    const QAbstractButton* system = standardWindowButton(kind);
    // Cocoa origins are bottom-left: a button of another height keeps the system button's bottom edge.
    const QPointF origin = system ? cocoaFrameOf(system).topLeft() : QPointF(0, 0);
    placeCocoa(button, QRectF(origin, QSizeF(button->size())));
    button->show();
    button->raise();
}

void TCImageWindow::setCloseButton(QAbstractButton* button) {
    replaceCustomButton(closeButton_, button, 0, &TCImageWindow::performClose);
}

void TCImageWindow::setMinimizeButton(QAbstractButton* button) {
    replaceCustomButton(minimizeButton_, button, 1, &TCImageWindow::performMiniaturize);
}

void TCImageWindow::setZoomButton(QAbstractButton* button) {
    replaceCustomButton(zoomButton_, button, 2, &TCImageWindow::performZoom);
}

void TCImageWindow::setFullScreenButton(QAbstractButton* button) {
    replaceCustomButton(fullScreenButton_, button, kFullScreenButtonKind, &TCImageWindow::toggleFullScreen);
}

// --- delegate and window behaviour ----------------------------------------------------------------------

kit::WindowDelegate* TCImageWindow::delegate() const {
    // The proxy holds the delegate as its secondary delegate; the window keeps no pointer of its
    // own.
    return delegateProxy_->secondaryDelegate();
}

void TCImageWindow::setDelegate(kit::WindowDelegate* delegate) {
    delegateProxy_->setSecondaryDelegate(delegate);
}

bool TCImageWindow::drawsAsMain() const {
    // Both conditions must hold: an active window of an inactive application does not draw as
    // main.
    return isActiveWindow() && QGuiApplication::applicationState() == Qt::ApplicationActive;
}

void TCImageWindow::performClose() {
    // The proxy decides, and on a refusal the window stays open; close() then sends the event that
    // closeEvent() handles.
    if (delegateProxy_->windowShouldClose(this)) {
        close();
    }
}

bool TCImageWindow::canMiniaturize() const {
    return !isModal();  // a modal dialog stays in front of what it holds up
}

bool TCImageWindow::canZoom() const {
    return !isModal() && minimumSize() != maximumSize();  // a fixed layout keeps its size
}

void TCImageWindow::updateWindowButtons() {
    // Only the miniaturise and zoom system buttons are enabled or disabled here; the close button
    // and any custom buttons are left as they are.
    systemButtons_[1]->setEnabled(canMiniaturize());
    systemButtons_[2]->setEnabled(canZoom());
}

void TCImageWindow::performMiniaturize() {
    if (canMiniaturize()) {
        showMinimized();
    }
}

void TCImageWindow::performZoom() {
    if (!canZoom()) {
        return;
    }
    // Zoom toggles between maximised and normal, and does nothing while canZoom() says no.
    if (isMaximized()) {
        showNormal();
    } else {
        showMaximized();
    }
}

void TCImageWindow::toggleFullScreen() {
    // Full screen asks neither canZoom() nor the window's modality.
    if (isFullScreen()) {
        showNormal();
    } else {
        showFullScreen();
    }
}

// This runs from changeEvent() after the state has already changed, and does nothing unless
// hideTitleBarInFullScreen_ is set.
void TCImageWindow::windowWillEnterFullScreen() {
    if (!hideTitleBarInFullScreen_) {
        return;
    }
    titleBarHeight_ = 0;  // the cached height stays for the way back
    _layoutTrafficLightsAndContent();
    _displayWindowAndTitlebar();
    _hideTitleBarView(true);
}

void TCImageWindow::windowWillExitFullScreen() {
    if (!hideTitleBarInFullScreen_) {
        return;
    }
    titleBarHeight_ = cachedTitleBarHeight_;
    _layoutTrafficLightsAndContent();
    _displayWindowAndTitlebar();
    _hideTitleBarView(false);
}

void TCImageWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Every resize lays everything out again, since all frames are flipped by the window's height.
    _layoutTrafficLightsAndContent();
}

void TCImageWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    _layoutTrafficLightsAndContent();
}

void TCImageWindow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::ActivationChange:
            _displayWindowAndTitlebar();
            _layoutTrafficLightsAndContent();
            for (kit::StandardWindowButton* button : systemButtons_) {
                button->update();  // grey while the window is not active
            }
            break;
        case QEvent::WindowTitleChange:
            _layoutTrafficLightsAndContent();
            _displayWindowAndTitlebar();
            break;
        case QEvent::WindowStateChange: {
            // Only a change in the full-screen bit counts; maximising or minimising calls neither
            // handler.
            const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
            if (!was && isFullScreen()) {
                windowWillEnterFullScreen();
            } else if (was && !isFullScreen()) {
                windowWillExitFullScreen();
            }
            break;
        }
        default:
            break;
    }
}

void TCImageWindow::closeEvent(QCloseEvent* event) {
    // The close is always accepted here; the delegate's chance to refuse comes earlier, in
    // performClose().
    event->accept();
    if (closing_) {
        return;  // already told: one close is enough
    }
    closing_ = true;
    delegateProxy_->windowWillClose(this);
}

void TCImageWindow::showEvent(QShowEvent* event) {
    // A window shown again tells its delegate again the next time it closes.
    closing_ = false;
    updateWindowButtons();  // a modal run sets the modality just before it shows the window
    QWidget::showEvent(event);
}
