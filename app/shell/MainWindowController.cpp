/*
 * Builds the main window the first time window() is called, in two steps. loadWindow makes a
 * fixed-size window with its backgrounds and four screen containers, and windowDidLoad then fills
 * the title bar and adds the left column, the screens and the tip panel. A tab click goes through
 * showTab, which selects that one tab and shows only its container. The tip panel's open or closed
 * state is kept in user defaults: it is read at load and written at each toggle, and each toggle
 * slides the panel with its right edge fixed. Frames are given in Cocoa coordinates and placed
 * through kit::setCocoaFrame.
 */
#include "app/shell/MainWindowController.h"

#include "app/bootable/SelectDrivceViewController.h"
#include "app/copy/DiskCopyViewController.h"
#include "app/disk-tool/RepairDiskViewController.h"
#include "app/image/DmgViewController.h"
#include "app/shell/ApplicationMenuButton.h"
#include "app/shell/StartUp.h"
#include "platform/LogCategories.h"
#include "platform/UserDefaults.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/NamedImage.h"
#include "ui-kit/Palette.h"
#include "ui-kit/backgrounds/BGWView.h"
#include "ui-kit/backgrounds/LeftBgView.h"
#include "ui-kit/backgrounds/MainTipBgView.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/LeftButton.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/StandardWindowButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPropertyAnimation>

#include <cstdlib>

namespace {

// The two values stored under kTipDefault. When the window loads, only kClose starts the panel
// closed; any other value leaves it open.
const QString kOpen = QStringLiteral("Open");
const QString kClose = QStringLiteral("Close");

// Right of the 112-point left column: 112 + 776 = 888 wide, and the full 558 high.
constexpr QRectF kContainerFrame{112, 0, 776, 558};
constexpr QRectF kTopImageFrame{0, 0, 888, 25};
constexpr QRectF kLogoFrame{21, 461, 72, 59};
// Heights of the 80 x 1 separator lines in the left column; all lie below the logo at 461.
constexpr double kSeparatorYs[] = {81, 168, 269, 349, 436};
// Inside the tip panel (its own Cocoa coordinates): the handle that toggles it, then the tip.
constexpr QRectF kTipButtonFrame{0, 0, 12, 24};
// Starts right after the 12-point handle and ends at 12 + 406 = 418, the open width. A closed
// panel 12 wide therefore shows only the handle.
constexpr QRectF kTipTextFrame{12, 0, 406, 24};
// In the title bar, at its right end, level with the traffic lights.
constexpr QRectF kMenuButtonFrame{852, 0, 28, 25};

// An image view: the image at its own size, centred in the frame; a missing image leaves it empty.
QLabel* addImageView(QWidget* parent, const QRectF& frame, const QString& imageName) {
    auto* view = new QLabel(parent);
    view->setAlignment(Qt::AlignCenter);
    view->setPixmap(kit::NamedImage::imageNamed(imageName).pixmap());
    kit::setCocoaFrame(view, frame);
    return view;
}

// A plain strip of colour.
void addSeamFiller(QWidget* parent, const QRectF& frame, const QColor& color) {
    auto* strip = new QWidget(parent);
    QPalette palette = strip->palette();
    palette.setColor(QPalette::Window, color);
    strip->setPalette(palette);
    // Without this a plain QWidget paints nothing, and the palette colour would never show.
    strip->setAutoFillBackground(true);
    kit::setCocoaFrame(strip, frame);
}

// All four containers share this frame, so only their visibility tells them apart.
QWidget* addContainer(QWidget* contentView) {
    auto* container = new QWidget(contentView);
    kit::setCocoaFrame(container, kContainerFrame);
    return container;
}

template <typename Screen>
Screen* addScreen(QWidget* container) {
    auto* screen = new Screen(container);  // kept for the whole run
    // The screen is parented to its container and fills it, so hiding the container hides the
    // screen too.
    screen->setGeometry(container->rect());
    return screen;
}

}  // namespace

MainWindowController::MainWindowController() = default;

// Defined here, where TCImageWindow is a complete type, so that the unique_ptr can delete it.
MainWindowController::~MainWindowController() = default;

TCImageWindow* MainWindowController::window() {
    // loadWindow must come first: windowDidLoad uses the window and the containers it makes. Later
    // calls return the same window.
    if (!aWindow) {
        loadWindow();
        windowDidLoad();
    }
    return aWindow.get();
}

void MainWindowController::loadWindow() {
    aWindow = std::make_unique<TCImageWindow>(
        QSizeF(kContentSize.width(),
               kContentSize.height() + kTitleBarHeight - TCImageWindow::_minimumTitlebarHeight()));
    // Fixes the window at the size it was just created with.
    aWindow->setFixedSize(aWindow->size());  // a fixed layout: the zoom button must not stretch it
    aWindow->setTitle(QStringLiteral("Tavrun"));
    aWindow->setTitleBarHeight(kTitleBarHeight);
    QWidget* content = aWindow->contentView();
    // Siblings made later draw above earlier ones. The left column's background therefore lies
    // over the full one, and the containers lie over both.
    kit::setCocoaFrame(new BGWView(content), QRectF(QPointF(0, 0), kContentSize));
    kit::setCocoaFrame(new LeftBgView(content), QRectF(0, 0, 112, kContentSize.height()));
    // The backgrounds' drawn top edge leaves their first row of pixels half clear, right under the title
    // bar: the same colours over that row close the seam.
    addSeamFiller(content, QRectF(0, kContentSize.height() - 1, 112, 1), kit::blue());
    addSeamFiller(content, QRectF(112, kContentSize.height() - 1, kContentSize.width() - 112, 1),
                  kit::paleBlue());
    diskCopyView_ = addContainer(content);
    cloneOSView_ = addContainer(content);
    dmgView_ = addContainer(content);
    diskTool_ = addContainer(content);
    // Only the disk-copy container starts visible, which matches the Copy Disk tab selected in
    // addWindowTitle.
    cloneOSView_->hide();
    dmgView_->hide();
    diskTool_->hide();
}

// Made after the tabs and the screens: it lies above the screens, and Tab reaches its button last.
void MainWindowController::addTipPanel() {
    animatedView_ = new MainTipBgView(aWindow->contentView());
    // Starts at the open frame; windowDidLoad narrows it afterwards when the stored state is
    // closed.
    kit::setCocoaFrame(animatedView_, kTipOpenFrame);
    tipBut_ =
        kit::addImageButton(animatedView_, kTipButtonFrame, QStringLiteral("btn_tool"), QStringLiteral("i"));
    auto* tip =
        new QLabel(QStringLiteral("Tip: switching tabs never stops a job that is running."), animatedView_);
    tip->setFont(kit::systemFont(12));
    tip->setIndent(8);
    // The missing left border and the right-only rounded corners make the tip join the handle on
    // its left.
    tip->setStyleSheet(
        QStringLiteral("QLabel { color: #4F4F62; background: #FFFFFF; border: 1px solid #D3DCF5;"
                       " border-left: none; border-top-right-radius: 6px;"
                       " border-bottom-right-radius: 6px; }"));
    kit::setCocoaFrame(tip, kTipTextFrame);
}

void MainWindowController::windowDidLoad() {
    titleBarView = aWindow->titleBarView();
    aWindow->setTitleBarHeight(kTitleBarHeight);
    aWindow->setTrafficLightButtonsLeftMargin(28);
    aWindow->setTopButtonMoveUp(-5);
    // A hidden window's title bar view takes the new height only when the window shows; views are placed
    // in it by that height, so it takes it now.
    titleBarView->resize(titleBarView->parentWidget()->size());
    // The title-bar image is as wide as the window and as high as the 25-point bar.
    addImageView(titleBarView, kTopImageFrame, QStringLiteral("top"));
    titleLabel_ = new QLabel(aWindow->windowTitle(), titleBarView);
    titleLabel_->setFont(kit::systemFont(12));
    titleLabel_->setAlignment(Qt::AlignCenter);
    titleLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);  // the title bar moves the window
    QPalette palette = titleLabel_->palette();
    palette.setColor(QPalette::WindowText, kit::darkText());
    titleLabel_->setPalette(palette);
    // Centred over the part of the bar right of the left column.
    kit::setCocoaFrame(titleLabel_, QRectF(112, 0, kContentSize.width() - 112, kTitleBarHeight));

    // Order matters here: later views lie above earlier ones and come later in Tab order. The
    // screens need the containers made in loadWindow.
    addWindowTitle();
    addBaseView();
    addCloneView();
    addDmgView();
    addDiskToolView();
    addTipPanel();

    // With no stored value, Open is written and the panel stays open. With Close it starts closed,
    // without a slide, at x 855 = 449 + 418 - 12, the same frame tipPanelFrame gives.
    const QVariant opened = platform::UserDefaults::objectForKey(kTipDefault);
    if (!opened.isValid()) {
        platform::UserDefaults::setObject(kOpen, kTipDefault);
    } else if (opened.toString() == kClose) {
        setAnimatedViewFrame(QRectF(855, animatedViewFrame().y(), kTipClosedWidth, 24));
    }
    connect(tipBut_, &QAbstractButton::clicked, this, &MainWindowController::performShrinkAnimation);
    tipBut_->setButtonEnabled(true);

    // Only a button that is a kit::StandardWindowButton gets closeWindow as its action; otherwise
    // the button keeps its own action.
    if (auto* close = qobject_cast<kit::StandardWindowButton*>(aWindow->standardWindowButton(0))) {
        close->setAction([this] { closeWindow(); });
    }
}

void MainWindowController::addWindowTitle() {
    QWidget* content = aWindow->contentView();
    addImageView(content, kLogoFrame, QStringLiteral("Leftlogo"));
    // Each line sits at x 16 with width 80, which centres it in the 112-point column.
    for (const double y : kSeparatorYs) {
        addImageView(content, QRectF(16, y, 80, 1), QStringLiteral("line"));
    }
    tab_diskclone_ =
        addTab(QRectF(1, 349, 112, 86), QStringLiteral("Copy Disk"), QStringLiteral("ic_filecopy"),
               QStringLiteral("ic_filecopy_sel"), &MainWindowController::TopCloneButtonAction);
    tab_cloneOS_ = addTab(QRectF(1, 270, 112, 86), QStringLiteral("Clone OS"), QStringLiteral("ic_os_icon"),
                          QStringLiteral("ic_os_icon_sel"), &MainWindowController::cloneOSButtonAction);
    tab_createImage_ =
        addTab(QRectF(1, 170, 112, 100), QStringLiteral("Create Disk Image"), QStringLiteral("ic_dmg"),
               QStringLiteral("ic_dmg_sel"), &MainWindowController::TopDmgButtonAction);
    tab_disktool_ = addTab(QRectF(1, 82, 112, 86), QStringLiteral("Disk Tool"), QStringLiteral("ic_tool"),
                           QStringLiteral("ic_tool_sel"), &MainWindowController::TopDiskToolButtonAction);
    // Copy Disk starts selected, to match the only visible container.
    tab_diskclone_->setButtonAction(true);
}

LeftButton* MainWindowController::addTab(const QRectF& frame, const QString& text, const QString& normal,
                                         const QString& selected, void (MainWindowController::*action)()) {
    // Tabs are children of the content view, not of the containers, so they stay visible whichever
    // screen is shown.
    auto* tab = new LeftButton(aWindow->contentView());
    kit::setCocoaFrame(tab, frame);
    tab->setButtonEnabled(true);
    tab->setImageFromFileNormalName(normal, selected);
    tab->setTextWithName(text);
    connect(tab, &QAbstractButton::clicked, this, action);
    return tab;
}

void MainWindowController::addBaseView() {
    diskCopyVC_ = addScreen<DiskCopyViewController>(diskCopyView_);
}

void MainWindowController::addCloneView() {
    cloneOSVC_ = addScreen<SelectDrivceViewController>(cloneOSView_);
}

void MainWindowController::addDmgView() {
    dmgVC_ = addScreen<DmgViewController>(dmgView_);
}

void MainWindowController::addDiskToolView() {
    repairDiskVC_ = addScreen<RepairDiskViewController>(diskTool_);
    // Of the four screens, only this one is asked to load its data as soon as it is made.
    repairDiskVC_->loadData();
}

// Takes the tab and its container as a pair, so the selected tab and the visible screen never
// differ. Hiding only hides widgets, so work running on a hidden screen goes on.
void MainWindowController::showTab(LeftButton* tab, QWidget* container) {
    for (LeftButton* each : {tab_diskclone_, tab_cloneOS_, tab_createImage_, tab_disktool_}) {
        each->setButtonAction(each == tab);
    }
    for (QWidget* each : {diskCopyView_, cloneOSView_, dmgView_, diskTool_}) {
        each->setHidden(each != container);
    }
}

void MainWindowController::TopCloneButtonAction() {
    showTab(tab_diskclone_, diskCopyView_);
}

void MainWindowController::cloneOSButtonAction() {
    showTab(tab_cloneOS_, cloneOSView_);
}

void MainWindowController::TopDmgButtonAction() {
    showTab(tab_createImage_, dmgView_);
}

void MainWindowController::TopDiskToolButtonAction() {
    showTab(tab_disktool_, diskTool_);
}

QRectF MainWindowController::tipPanelFrame(const QRectF& current, double targetWidth) {
    // Keeps the right edge fixed. Closing from 449 / 418 gives x = 449 + 418 - 12 = 855 with width
    // 12; reopening gives 855 + 12 - 418 = 449.
    return {current.x() + current.width() - targetWidth, current.y(), targetWidth, current.height()};
}

QRectF MainWindowController::animatedViewFrame() const {
    // Converts the Qt geometry, whose origin is top left, back to Cocoa, flipping against the
    // parent's height.
    return kit::cocoaRect(QRectF(animatedView_->geometry()), animatedView_->parentWidget()->height());
}

void MainWindowController::setAnimatedViewFrame(const QRectF& frame) {
    kit::setCocoaFrame(animatedView_, frame);
}

void MainWindowController::performShrinkAnimation() {
    // Read before anything changes. Every slide keeps the right edge in place, so a frame read
    // mid-slide still gives the right target.
    const QRectF current = animatedViewFrame();
    double target = kTipClosedWidth;
    // The stored value is flipped when the slide starts, not when it ends, so quick toggles
    // alternate. A missing value counts as open, so the panel closes.
    if (platform::UserDefaults::objectForKey(kTipDefault).toString() == kClose) {
        platform::UserDefaults::setObject(kOpen, kTipDefault);
        // A hidden panel is shown before it opens.
        animatedView_->setHidden(false);
        target = kTipOpenWidth;
    } else {
        platform::UserDefaults::setObject(kClose, kTipDefault);
    }
    if (!tipAnimation_) {
        // Made once, owned by this controller, and reused by every toggle.
        tipAnimation_ = new QPropertyAnimation(animatedView_, "geometry", this);
        connect(tipAnimation_, &QPropertyAnimation::finished, this, [] { qCInfo(lcApp) << "缩小动画完成"; });
    }
    // A toggle during a slide starts from where the panel is now.
    tipAnimation_->stop();
    tipAnimation_->setDuration(kTipAnimationMs);
    tipAnimation_->setStartValue(animatedView_->geometry());
    // The animation runs on Qt geometry, so the Cocoa target is flipped back and rounded to whole
    // pixels.
    tipAnimation_->setEndValue(
        kit::cocoaRect(tipPanelFrame(current, target), animatedView_->parentWidget()->height()).toRect());
    tipAnimation_->start();
}

void MainWindowController::setApplicationMenu(QMenu* menu) {
    // Call this only after window(): it uses the title bar view and the window set up there.
    applicationMenuButton_ = new shell::ApplicationMenuButton(menu, titleBarView);
    kit::setCocoaFrame(applicationMenuButton_, kMenuButtonFrame);
    applicationMenuButton_->show();
    aWindow->addActions(menu->actions());     // their shortcuts work in the window
    auto* open = new QAction(aWindow.get());  // owned by the window
    // F10 opens the same menu from the button while the window is active.
    open->setShortcut(Qt::Key_F10);
    connect(open, &QAction::triggered, applicationMenuButton_, &QPushButton::showMenu);
    aWindow->addAction(open);
}

void MainWindowController::closeWindow() {
    // Tools and workers must end first, because std::exit ends the process without going back to
    // the event loop.
    shell::endToolsAndWorkers();
    std::exit(0);
}
