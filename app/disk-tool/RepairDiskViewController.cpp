#include "app/disk-tool/RepairDiskViewController.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ErrorWindowController.h"
#include "app/disk-tool/FormatEndViewController.h"
#include "app/disk-tool/FormatingViewController.h"
#include "app/disk-tool/FristAidViewController.h"
#include "app/disk-tool/MakeSureFormatViewController.h"
#include "app/disk-tool/ShowAidViewControllrt.h"
#include "app/disk-tool/VolumeRowCard.h"
#include "platform/Dispatch.h"
#include "platform/FileBrowser.h"
#include "platform/TestSettings.h"
#include "platform/Workspace.h"
#include "services/disks/WatchMountUnmount.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeRules.h"
#include "services/utilities/KVLinkUrl.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/TROverlayScrollView.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/StatusAttachedWindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

using Guard = QPointer<RepairDiskViewController>;
using disktool::VolumeRowCard;
using jobs::CommandResult;
using std::chrono::steady_clock;

RepairDiskViewController::Delays delays;  // read and set on the main thread

const QString kNameColumn = QStringLiteral("Name");

// The screen, in its own Cocoa coordinates: it fills the main window's 776 x 558 container.
constexpr QSizeF kScreenSize{776, 558};
constexpr QRectF kTitleFrame{32, 514, 280, 30};
constexpr QRectF kListStatusFrame{32, 14, 620, 24};  // beside Help, clear of the main window's tip
constexpr QRectF kTableFrame{32, 50, 712, 452};
constexpr QRectF kListFrame{32, 50, 712, 452 - CustomTableView::kHeaderHeight};
constexpr QRectF kHelpFrame{672, 14, 72, 24};
// Inside the view shown when the list cannot be read.
constexpr QRectF kUnreadableTextFrame{40, 230, 632, 40};
constexpr QRectF kTryAgainFrame{296, 180, 120, 36};

QWidget* addListOverlay(QWidget* screen, const QString& text, const QRectF& textFrame) {
    auto* overlay = new QWidget(screen);
    kit::setCocoaFrame(overlay, kListFrame);
    overlay->hide();
    QLabel* label = kit::addLabel(overlay, textFrame, {.pixelSize = 14, .color = kit::darkText(0.7f)});
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    return overlay;
}

// First Aid on the global queue: its rows and the bar go to the output window on the main queue, in order.
void runFirstAid(const QPointer<ShowAidViewControllrt>& output, const QString& device, bool repair,
                 const platform::CancelFlag& stop, const RepairDiskViewController::Delays& waits) {
    const QString verdict = jobs::runFirstAid(
        device, repair, stop, waits.firstAid, waits.firstAidDeadline, [&](const QString& text, int pieces) {
            // Bytes that are not UTF-8 come as an empty text: no row, yet the bar moves.
            platform::mainAsync([output, text, pieces] {
                if (output) {
                    if (!text.isEmpty()) {
                        output->changeShowOutPut(text);
                    }
                    // The end value is reserved for the end: a long run must not look finished early.
                    output->setProgressValue(
                        std::min(static_cast<float>(pieces), ShowAidViewControllrt::kEndValue - 1));
                }
            });
        });
    platform::mainAsync([output, verdict] {
        if (output) {
            output->changeShowOutPut(verdict);
            output->showVerdict(verdict);
            output->setProgressValue(ShowAidViewControllrt::kEndValue);
        }
    });
}

}  // namespace

void RepairDiskViewController::setDelaysForTesting(const Delays& testDelays) {
    platform::restoreAfterTest([old = std::exchange(delays, testDelays)] { delays = old; });
}

RepairDiskViewController::RepairDiskViewController(QWidget* parent)
    : QWidget(parent),
      enumerator_(jobs::VolumeList::systemEnumerator()),
      timer_(jobs::VolumeList::systemTimer()),
      list_(std::make_unique<jobs::VolumeList>(
          *enumerator_, *timer_, *this, jobs::VolumeList::Delays{delays.reloadGate, delays.slowList})) {
    resize(kScreenSize.toSize());
    buildView();
    awakeFromNib();
}

RepairDiskViewController::~RepairDiskViewController() {
    parTableView_->setDataSource(nullptr);
}

void RepairDiskViewController::buildView() {
    kit::addLabel(this, kTitleFrame, {.pixelSize = 18, .bold = true})->setText(QStringLiteral("Disk Tool"));

    parTableView_ = new CustomTableView(this);
    kit::setCocoaFrame(parTableView_, kTableFrame);
    parTableView_->addTableColumn(kNameColumn, QStringLiteral("Volumes"));
    parTableView_->registerViewFactory(kNameColumn, [this](QWidget* parent) { return makeCell(parent); });
    TROverlayScrollView::installOn(parTableView_->scrollView());

    listStatus_ = kit::addLabel(this, kListStatusFrame, {.pixelSize = 12, .color = kit::darkText(0.7f)});
    listStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listStatus_->hide();

    loadProView_ =
        addListOverlay(this, QStringLiteral("Loading volumes…"), QRectF(QPointF(), kListFrame.size()));
    unreadableView_ =
        addListOverlay(this, QStringLiteral("The list of volumes could not be read."), kUnreadableTextFrame);
    tryAgainButton_ = kit::addImageButton(unreadableView_, kTryAgainFrame, QStringLiteral("btn_sec"),
                                          QStringLiteral("Try Again"));
    connect(tryAgainButton_, &QAbstractButton::clicked, this, &RepairDiskViewController::getallVolumes);

    helpButton_ = kit::addImageButton(this, kHelpFrame, QStringLiteral("btn_tool"), QStringLiteral("Help"));
    connect(helpButton_, &QAbstractButton::clicked, this, &RepairDiskViewController::helpButtonAction);
}

void RepairDiskViewController::awakeFromNib() {
    parTableView_->setDataSource(this);
    watchMu = std::make_unique<WatchMountUnmount>();
    auto& center = platform::NotificationCenter::defaultCenter();
    mountToken_ =
        center.addObserver(RZVolumeMountNotification, [this](const QVariantMap&) { getallVolumes(); });
    unmountToken_ =
        center.addObserver(RZVolumeUnmountNotification, [this](const QVariantMap&) { getallVolumes(); });
}

QWidget* RepairDiskViewController::makeCell(QWidget* parent) {
    auto* card = new VolumeRowCard(parent);
    QLineEdit* field = card->renameField();
    connect(field, &QLineEdit::textEdited, this,
            [this, field](const QString& text) { renameEdited(field, text); });
    connect(field, &QLineEdit::returnPressed, this, &RepairDiskViewController::saveButtonAction);
    connect(card, &VolumeRowCard::renameCancelled, this, &RepairDiskViewController::leaveRenameMode);
    static constexpr std::pair<VolumeRowCard::Button, void (RepairDiskViewController::*)()> kActions[] = {
        {VolumeRowCard::Open, &RepairDiskViewController::OpenButtonAction},
        {VolumeRowCard::Mount, &RepairDiskViewController::mountButtonAction},
        {VolumeRowCard::FirstAid, &RepairDiskViewController::aidtButAction},
        {VolumeRowCard::Rename, &RepairDiskViewController::renameButtonAction},
        {VolumeRowCard::Format, &RepairDiskViewController::formatButtonAction},
        {VolumeRowCard::Eject, &RepairDiskViewController::ejectButtonAction},
        {VolumeRowCard::Save, &RepairDiskViewController::saveButtonAction},
    };
    for (const auto& [button, action] : kActions) {
        connect(card->button(button), &QAbstractButton::clicked, this, action);
    }
    return card;
}

VolumeRowCard* RepairDiskViewController::card(int row) const {
    return qobject_cast<VolumeRowCard*>(parTableView_->viewAtColumn(0, row));
}

void RepairDiskViewController::loadData() {
    if (list_->volumes().empty()) {
        getallVolumes();
    }
}

void RepairDiskViewController::getallVolumes() {
    list_->reload();
}

void RepairDiskViewController::setIsLoadValueing() {
    list_->openGate();
}

void RepairDiskViewController::volumesReplaced() {
    isRenameEdit_ = false;
    rowsChanged();
}

void RepairDiskViewController::rowsChanged() {
    parTableView_->setSelectNum(list_->selectedIndex());
    parTableView_->reloadData();
}

void RepairDiskViewController::statusChanged() {
    loadProView_->setVisible(list_->isLoading());
    unreadableView_->setVisible(list_->isUnreadable());
    (list_->isLoading() ? loadProView_ : unreadableView_)->raise();
    listStatus_->setText(list_->isSlow() ? QStringLiteral("Still reading the list of volumes…")
                                         : QStringLiteral("The list of volumes could not be refreshed."));
    listStatus_->setVisible(list_->isSlow() || list_->isStale());
}

std::optional<QVariantMap> RepairDiskViewController::getDisjInfo(const QString& name) {
    return jobs::diskInfo(name);
}

std::optional<QVariantMap> RepairDiskViewController::getAllDiskAndVolumes() {
    return jobs::disksAndVolumes();
}

void RepairDiskViewController::getVolumeAllObjWithVolumeName(const QString& name) {
    if (auto volume = jobs::unlistedVolume(list_->volumes(), name)) {
        list_->append(std::move(*volume));
    }
}

bool RepairDiskViewController::containsChinese(const QString& text) {
    return jobs::containsChinese(text);
}

QString RepairDiskViewController::byteToSizeWithByte(quint64 bytes) {
    return jobs::byteToSizeWithByte(bytes);
}

bool RepairDiskViewController::isVolumeMounted() const {
    return selectedVolume() && jobs::isMounted(*selectedVolume());
}

int RepairDiskViewController::numberOfRowsInTableView(CustomTableView* /*tableView*/) {
    return static_cast<int>(list_->volumes().size());
}

double RepairDiskViewController::heightOfRow(CustomTableView* /*tableView*/, int row) {
    return row == list_->selectedIndex() ? kSelectedRowHeight : kRowHeight;
}

bool RepairDiskViewController::shouldSelectRow(CustomTableView* /*tableView*/, int row) {
    isRenameEdit_ = false;
    list_->select(row);
    return true;
}

QString RepairDiskViewController::keyOfRow(CustomTableView* /*tableView*/, int row) {
    return list_->volumes()[static_cast<size_t>(row)].volumePath;
}

QWidget* RepairDiskViewController::viewForTableColumn(CustomTableView* tableView, const QString& column,
                                                      int row) {
    if (column != kNameColumn || row < 0 || row >= static_cast<int>(list_->volumes().size())) {
        return nullptr;
    }
    const VolumeObj& volume = list_->volumes()[static_cast<size_t>(row)];
    const bool selected = row == list_->selectedIndex();
    auto* card = qobject_cast<VolumeRowCard*>(tableView->makeViewWithIdentifier(kNameColumn));
    card->setIsSelect(false);
    card->setIsSelect(selected);
    card->update();
    card->showVolume(volume, isRenameEdit_ && selected, list_->activityText(volume.volumePath));
    fillButtons(card, volume, selected);
    return card;
}

void RepairDiskViewController::fillButtons(VolumeRowCard* card, const VolumeObj& volume, bool selected) {
    const bool mounted = jobs::isMounted(volume);
    const jobs::VolumeOffers offers =
        jobs::offersFor(volume, !isRenameEdit_ && !list_->isBusy(volume.volumePath));
    const struct {
        VolumeRowCard::Button button;
        const char* text;
        bool enabled;
    } buttons[] = {
        {VolumeRowCard::Open, "Open", offers.open},
        {VolumeRowCard::Mount, mounted ? "Unmount" : "Mount", offers.mount},
        {VolumeRowCard::FirstAid, "Frist Aid", offers.firstAid},
        {VolumeRowCard::Rename, "Rename", offers.rename},
        {VolumeRowCard::Format, "Format", offers.format},
        {VolumeRowCard::Eject, "Eject", offers.eject},
        {VolumeRowCard::Save, "Save", true},
    };
    for (const auto& offer : buttons) {
        TextImageButton* button = card->button(offer.button);
        kit::setButtonFamily(button, QStringLiteral("btn_tool"), QLatin1String(offer.text));
        button->setButtonEnabled(offer.enabled);
        button->setVisible(selected && (offer.button != VolumeRowCard::Save || isRenameEdit_));
    }
    if (selected) {
        isMount = mounted;
    }
}

const VolumeObj* RepairDiskViewController::idleSelection() const {
    const VolumeObj* volume = selectedVolume();
    return volume && !volume->volumePath.isEmpty() && !list_->isBusy(volume->volumePath) ? volume : nullptr;
}

void RepairDiskViewController::controlTextDidChange(const QString& text) {
    editStr = text;
}

void RepairDiskViewController::renameEdited(QLineEdit* field, const QString& text) {
    const QString name = renameTarget_ ? jobs::renameName(*renameTarget_, text) : text;
    if (name != text) {
        const int cursor = field->cursorPosition();
        field->setText(name);
        field->setCursorPosition(std::min(cursor, static_cast<int>(name.size())));
    }
    controlTextDidChange(name);
}

void RepairDiskViewController::helpButtonAction() {
    if (const auto address = KVLinkUrl::GetUrl(QStringLiteral("SupportTeam"))) {
        platform::Workspace::openURL(QUrl(*address));
    }
}

void RepairDiskViewController::OpenButtonAction() {
    if (selectedVolume()) {
        platform::openInFileBrowser(selectedVolume()->volumeMountPoint);
    }
}

void RepairDiskViewController::runOnVolume(const VolumeObj& volume, Activity activity, Command command,
                                           Finished finished) {
    list_->commandStarted(volume.volumePath, QString::fromUtf8(activity.running));
    platform::globalAsync([guard = Guard(this), device = volume.volumePath, activity,
                           command = std::move(command), finished = std::move(finished)] {
        const CommandResult result = command();
        platform::mainAsync([guard, device, activity, result, finished, ended = steady_clock::now()] {
            if (guard) {
                const char* note = result.done ? "" : result.stopped ? activity.stopped : activity.failed;
                guard->list_->commandEnded(device, ended, QString::fromUtf8(note));
                finished(result);
            }
        });
    });
}

void RepairDiskViewController::reportResult(const CommandResult& result, const QString& failed,
                                            const QString& done) {
    if (!result.done) {
        showError(failed + u'\n' + result.reason);
    } else if (!result.checkTrouble.isEmpty()) {
        showError(done + u'\n' + result.checkTrouble);
    }
}

void RepairDiskViewController::mountButtonAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume) {
        return;
    }
    // The state as the row shows it: a second click waits for the first command's result.
    const bool unmount = isMount;
    const QString name = dialogs::elidedName(volume->volumeName);
    runOnVolume(
        *volume, unmount ? Activity{"Unmounting…", "Unmount failed"} : Activity{"Mounting…", "Mount failed"},
        [device = volume->volumePath, unmount, deadline = delays.actionDeadline] {
            return unmount ? jobs::unmountVolume(device, deadline) : jobs::mountVolume(device, deadline);
        },
        [this, name, unmount](const CommandResult& result) {
            const QString failed = unmount ? QStringLiteral("'%1' could not be unmounted.")
                                           : QStringLiteral("'%1' could not be mounted.");
            reportResult(result, failed.arg(name), {});
        });
}

void RepairDiskViewController::ejectButtonAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume) {
        return;
    }
    // By the identifier: diskutil ejects the disk that holds it, and a partition of a disk with a master
    // boot record has no disk UUID.
    const QString name = dialogs::elidedName(volume->volumeName);
    runOnVolume(
        *volume, {"Ejecting…", "Eject failed"},
        [device = volume->volumePath, deadline = delays.actionDeadline] {
            return jobs::ejectVolume(device, deadline);
        },
        [this, name](const CommandResult& result) {
            reportResult(result, QStringLiteral("'%1' could not be ejected.").arg(name), {});
        });
}

void RepairDiskViewController::renameButtonAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume) {
        return;
    }
    editStr.clear();
    renameTarget_ = *volume;
    isRenameEdit_ = true;
    parTableView_->reloadData();
    if (VolumeRowCard* selected = card(selectedIndex())) {
        selected->renameField()->setFocus();
        selected->renameField()->selectAll();
    }
}

void RepairDiskViewController::leaveRenameMode() {
    editStr.clear();
    isRenameEdit_ = false;
    renameTarget_.reset();
    parTableView_->reloadData();
    parTableView_->setFocus();
}

void RepairDiskViewController::saveButtonAction() {
    const std::optional<VolumeObj> target = isRenameEdit_ ? renameTarget_ : std::nullopt;
    const QString typed = editStr;
    leaveRenameMode();
    if (!target || typed.isEmpty() || typed == u" " || jobs::isRunningSystem(*target)) {
        return;
    }
    const QString name = jobs::renameName(*target, typed);
    runOnVolume(
        *target, {"Renaming…", "Rename failed"},
        [device = target->volumePath, name, deadline = delays.actionDeadline] {
            return jobs::renameVolume(device, name, deadline);
        },
        [this, volume = *target, name](const CommandResult& result) {
            renameFinished(volume, name, result);
        });
}

void RepairDiskViewController::renameFinished(const VolumeObj& volume, const QString& name,
                                              const CommandResult& result) {
    if (result.done) {
        list_->showName(volume.volumePath, name);
    }
    const QString from = dialogs::elidedName(volume.volumeName);
    const QString to = dialogs::elidedName(name);
    reportResult(result, QStringLiteral("'%1' could not be renamed to '%2'.").arg(from, to),
                 QStringLiteral("'%1' was renamed to '%2'.").arg(from, to));
}

template <class Controller>
Controller* RepairDiskViewController::makeDialog(Dialog<Controller>& dialog, double dx,
                                                 AttachedWindowSide side, float distance) {
    dialog.reset();
    dialog.controller = std::make_unique<Controller>();
    dialog.window =
        StatusAttachedWindow::initWithView(dialog.controller.get(), dialogPoint(dx), nullptr, side, distance);
    dialog.controller->setSuperDelegate(dialog.window.get());
    return dialog.controller.get();
}

template <class Controller>
void RepairDiskViewController::runDialog(Dialog<Controller>& dialog) {
    dialog.window->center();
    kit::ModalRun::runModalForWindow(dialog.window.get());
}

QPointF RepairDiskViewController::dialogPoint(double dx) const {
    const QRect frame = window()->frameGeometry();
    const double y = kit::primaryScreenHeight() - (frame.y() + frame.height());
    return {frame.x() + frame.width() / 2.0 + dx, y};
}

void RepairDiskViewController::formatButtonAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume || jobs::isRunningSystem(*volume)) {
        return;
    }
    formatTarget_ = *volume;
    MakeSureFormatViewController* dialog = makeDialog(makeSureFormat_, -3, AttachedWindowSideBelow, 5.0f);
    dialog->setDelegate(this);
    dialog->setName(formatTarget_->volumeName, formatTarget_->diskType);
    runDialog(makeSureFormat_);
}

void RepairDiskViewController::makeSureToFormatSelectVolumeWithName(const QString& name,
                                                                    const QString& type) {
    if (!formatTarget_ || formatRunning_) {
        return;
    }
    const VolumeObj volume = *formatTarget_;
    // An APFS volume keeps its type and takes the name as typed; the others follow the erase's name rules.
    const bool apfs = volume.diskType.toLower().contains(QStringLiteral("apfs"));
    const QString erasedName = apfs ? name : jobs::eraseName(name, type);
    formatRunning_ = true;
    formatStop_ = platform::CancelFlag();
    const int run = ++formatRuns_;
    platform::mainAfter(delays.formatingView, [guard = Guard(this), run] {
        if (guard && guard->formatRuns_ == run) {
            guard->showFormatingView();
        }
    });
    runOnVolume(
        volume, {"Formatting…", "Format failed", "Format stopped"},
        [volume, erasedName, type, stop = formatStop_, deadline = delays.actionDeadline] {
            return jobs::formatVolume(volume, erasedName, type, stop, deadline);
        },
        [this](const CommandResult& result) { formatCompleted(result); });
}

void RepairDiskViewController::showFormatingView() {
    // A format that has already ended must not leave the view open.
    if (!formatRunning_) {
        return;
    }
    makeDialog(formating_, -3, AttachedWindowSideBelow, 5.0f)->setCancelFlag(formatStop_);
    runDialog(formating_);
}

void RepairDiskViewController::formatCompleted(const CommandResult& result) {
    formatRunning_ = false;
    if (formating_.controller) {
        formating_.controller->closeWindow();
    }
    platform::mainAfter(delays.formatEnd, [guard = Guard(this), result] {
        if (guard) {
            guard->showFormatEndWindow(result);
        }
    });
}

void RepairDiskViewController::showFormatEndWindow(const CommandResult& result) {
    makeDialog(formatEnd_, -3, AttachedWindowSideBelow, 5.0f)->changeResult(result);
    runDialog(formatEnd_);
}

void RepairDiskViewController::aidtButAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume) {
        return;
    }
    firstAidTarget_ = *volume;
    FristAidViewController* dialog = makeDialog(fristAid_, 0, AttachedWindowSideAbove, 0.0f);
    dialog->setDelegate(this);
    dialog->changeAidDiskName(firstAidTarget_->volumeName);
    runDialog(fristAid_);
}

void RepairDiskViewController::checkDiskAction() {
    startFirstAid(false);
}

void RepairDiskViewController::repairDiskAction() {
    startFirstAid(true);
}

void RepairDiskViewController::startFirstAid(bool repair) {
    if (!firstAidTarget_) {
        return;
    }
    const QString device = firstAidTarget_->volumePath;
    ShowAidViewControllrt* output = repair ? makeDialog(showAid_, 0, AttachedWindowSideAbove, 0.0f)
                                           : makeDialog(showAid_, 0, AttachedWindowSideBelow, 5.0f);
    output->setDelegate(this);
    const platform::CancelFlag stop;
    output->setCancelFlag(stop);
    list_->commandStarted(device, QStringLiteral("Running First Aid…"));
    platform::globalAsync([target = QPointer<ShowAidViewControllrt>(output), stop, waits = delays,
                           guard = Guard(this), device, repair] {
        runFirstAid(target, device, repair, stop, waits);
        platform::mainAsync([guard, device, repair, ended = steady_clock::now()] {
            if (!guard) {
                return;
            }
            if (repair) {
                guard->list_->commandEnded(device, ended);  // a repair unmounts and mounts the volume again
            } else {
                guard->list_->lookEnded(device);  // a check changes nothing
            }
        });
    });
    runDialog(showAid_);
}

void RepairDiskViewController::closeShowAidWindow() {}

void RepairDiskViewController::showError(const QString& message) {
    ErrorWindowController::showError(errorWC, message);
}
