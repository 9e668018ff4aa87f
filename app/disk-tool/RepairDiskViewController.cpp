/*
 * Runs the disk tool screen: a table of the volumes held by a VolumeList, with one card per row
 * whose buttons open, mount or unmount, eject, rename, format or run First Aid on the selected
 * volume. volumesReplaced, rowsChanged and statusChanged reload the table and switch the loading,
 * unreadable and status overlays, and mount or unmount notifications reread the list. Volume
 * commands go through runOnVolume with a progress text and a result callback that shows failures
 * in an error window. Formatting and First Aid are handed to the two road objects, which share the
 * same list. Renaming is a mode: renameButtonAction turns it on for the idle selection, each edit
 * passes through the rename rules, and saveButtonAction leaves the mode before running the
 * command.
 */
#include "app/disk-tool/RepairDiskViewController.h"

#include "app/dialogs/DialogParts.h"
#include "app/dialogs/ErrorWindowController.h"
#include "app/disk-tool/FirstAidRoad.h"
#include "app/disk-tool/FormatRoad.h"
#include "app/disk-tool/VolumeCommandRun.h"
#include "app/disk-tool/VolumeRowCard.h"
#include "platform/FileBrowser.h"
#include "platform/Workspace.h"
#include "services/disks/WatchMountUnmount.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeRules.h"
#include "services/utilities/KVLinkUrl.h"
#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/Labels.h"
#include "ui-kit/Palette.h"
#include "ui-kit/VisibleText.h"
#include "ui-kit/controls/ControlParts.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/TROverlayScrollView.h"

#include <QLabel>
#include <QLineEdit>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

using disktool::delays;
using disktool::VolumeRowCard;
using jobs::CommandResult;

// The table's only column; viewForTableColumn returns a view for this column alone.
const QString kNameColumn = QStringLiteral("Name");

// The screen, in its own Cocoa coordinates: it fills the main window's 776 x 558 container.
constexpr QSizeF kScreenSize{776, 558};
constexpr QRectF kTitleFrame{32, 514, 280, 30};
constexpr QRectF kListStatusFrame{32, 14, 620, 24};  // beside Help, clear of the main window's tip
constexpr QRectF kTableFrame{32, 50, 712, 452};
// The overlays cover the list below the table's header, so the header stays in view while loading
// or when the list is unreadable.
constexpr QRectF kListFrame{32, 50, 712, 452 - CustomTableView::kHeaderHeight};
constexpr QRectF kHelpFrame{672, 14, 72, 24};
// Inside the view shown when the list cannot be read.
constexpr QRectF kUnreadableTextFrame{40, 230, 632, 40};
constexpr QRectF kTryAgainFrame{296, 180, 120, 36};

// Builds a hidden overlay over the list area holding one centred label; statusChanged shows and
// hides it.
QWidget* addListOverlay(QWidget* screen, const QString& text, const QRectF& textFrame) {
    auto* overlay = new QWidget(screen);
    kit::setCocoaFrame(overlay, kListFrame);
    overlay->hide();
    QLabel* label = kit::addLabel(overlay, textFrame, {.pixelSize = 14, .color = kit::darkText(0.7f)});
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    return overlay;
}

}  // namespace

// The list is built on the system enumerator and timer, with this screen passed in and the
// reload-gate and slow-list delays. Both roads are then given that same list.
RepairDiskViewController::RepairDiskViewController(QWidget* parent)
    : QWidget(parent),
      enumerator_(jobs::VolumeList::systemEnumerator()),
      timer_(jobs::VolumeList::systemTimer()),
      list_(std::make_unique<jobs::VolumeList>(
          *enumerator_, *timer_, *this, jobs::VolumeList::Delays{delays().reloadGate, delays().slowList})),
      firstAid_(new disktool::FirstAidRoad(this, *list_)),
      format_(new disktool::FormatRoad(this, *list_)) {
    resize(kScreenSize.toSize());
    // buildView creates the table before awakeFromNib sets its data source and starts observing.
    buildView();
    awakeFromNib();
}

RepairDiskViewController::~RepairDiskViewController() {
    // The data source is cleared so the table asks nothing more of a screen that is being
    // destroyed.
    parTableView_->setDataSource(nullptr);
}

void RepairDiskViewController::buildView() {
    kit::addLabel(this, kTitleFrame, {.pixelSize = 18, .bold = true})->setText(QStringLiteral("Disk Tool"));

    parTableView_ = new CustomTableView(this);
    kit::setCocoaFrame(parTableView_, kTableFrame);
    parTableView_->addTableColumn(kNameColumn, QStringLiteral("Volumes"));
    // Cards come from makeCell, which wires each new card to this screen once; viewForTableColumn
    // only refills them.
    parTableView_->registerViewFactory(kNameColumn, [this](QWidget* parent) { return makeCell(parent); });
    TROverlayScrollView::installOn(parTableView_->scrollView());

    listStatus_ = kit::addLabel(this, kListStatusFrame, {.pixelSize = 12, .color = kit::darkText(0.7f)});
    listStatus_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    listStatus_->hide();

    // The loading text is centred over the whole list area, while the unreadable overlay uses its
    // own frame above Try Again.
    loadProView_ =
        addListOverlay(this, QStringLiteral("Loading volumes…"), QRectF(QPointF(), kListFrame.size()));
    unreadableView_ =
        addListOverlay(this, QStringLiteral("The list of volumes could not be read."), kUnreadableTextFrame);
    tryAgainButton_ = kit::addImageButton(unreadableView_, kTryAgainFrame, QStringLiteral("btn_sec"),
                                          QStringLiteral("Try Again"));
    // Try Again rereads the list.
    connect(tryAgainButton_, &QAbstractButton::clicked, this, &RepairDiskViewController::getallVolumes);

    helpButton_ = kit::addImageButton(this, kHelpFrame, QStringLiteral("btn_tool"), QStringLiteral("Help"));
    connect(helpButton_, &QAbstractButton::clicked, this, &RepairDiskViewController::helpButtonAction);
}

void RepairDiskViewController::awakeFromNib() {
    parTableView_->setDataSource(this);
    watchMu = std::make_unique<WatchMountUnmount>();
    auto& center = platform::NotificationCenter::defaultCenter();
    // A mount or unmount rereads the whole list rather than patching a single row.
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
    // Each button is paired with its action and connected in the loop below. Save and Return in
    // the rename field both call saveButtonAction.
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
    // Returns null when the table holds no card for that row.
    return qobject_cast<VolumeRowCard*>(parTableView_->viewAtColumn(0, row));
}

void RepairDiskViewController::loadData() {
    // Reads the list only while it is empty; a list that already has volumes is left as it is.
    if (list_->volumes().empty()) {
        getallVolumes();
    }
}

void RepairDiskViewController::volumesReplaced() {
    // A replaced list ends rename mode, since the row being renamed may no longer be there.
    isRenameEdit_ = false;
    rowsChanged();
}

void RepairDiskViewController::rowsChanged() {
    // The selection is set before the reload, so row heights and cards see the current selected
    // index.
    parTableView_->setSelectNum(list_->selectedIndex());
    parTableView_->reloadData();
}

void RepairDiskViewController::statusChanged() {
    loadProView_->setVisible(list_->isLoading());
    unreadableView_->setVisible(list_->isUnreadable());
    (list_->isLoading() ? loadProView_ : unreadableView_)->raise();
    // One label serves both cases, and the slow text wins. It shows when the list is slow or
    // stale, so a stale but not slow list shows the refresh message.
    listStatus_->setText(list_->isSlow() ? QStringLiteral("Still reading the list of volumes…")
                                         : QStringLiteral("The list of volumes could not be refreshed."));
    listStatus_->setVisible(list_->isSlow() || list_->isStale());
}

void RepairDiskViewController::getVolumeAllObjWithVolumeName(const QString& name) {
    // Appends the named volume only when unlistedVolume finds one that is not already listed.
    if (auto volume = jobs::unlistedVolume(list_->volumes(), name)) {
        list_->append(std::move(*volume));
    }
}

bool RepairDiskViewController::isVolumeMounted() const {
    return selectedVolume() && jobs::isMounted(*selectedVolume());
}

int RepairDiskViewController::numberOfRowsInTableView(CustomTableView* /*tableView*/) {
    return static_cast<int>(list_->volumes().size());
}

double RepairDiskViewController::heightOfRow(CustomTableView* /*tableView*/, int row) {
    // The selected row is given kSelectedRowHeight, and every other row kRowHeight.
    return row == list_->selectedIndex() ? kSelectedRowHeight : kRowHeight;
}

bool RepairDiskViewController::shouldSelectRow(CustomTableView* /*tableView*/, int row) {
    // Any selection, even of the same row, ends rename mode.
    isRenameEdit_ = false;
    list_->select(row);
    return true;
}

QString RepairDiskViewController::keyOfRow(CustomTableView* /*tableView*/, int row) {
    // Rows are keyed by volumePath, the same device path the commands receive.
    return list_->volumes()[static_cast<size_t>(row)].volumePath;
}

QWidget* RepairDiskViewController::viewForTableColumn(CustomTableView* tableView, const QString& column,
                                                      int row) {
    // Another column, or a row outside the list, gets no view.
    if (column != kNameColumn || row < 0 || row >= static_cast<int>(list_->volumes().size())) {
        return nullptr;
    }
    const VolumeObj& volume = list_->volumes()[static_cast<size_t>(row)];
    const bool selected = row == list_->selectedIndex();
    auto* card = qobject_cast<VolumeRowCard*>(tableView->makeViewWithIdentifier(kNameColumn));
    // The card is reset to unselected first, so a reused card always goes through a change before
    // taking this row's state.
    card->setIsSelect(false);
    card->setIsSelect(selected);
    card->update();
    card->showVolume(volume, isRenameEdit_ && selected, list_->activityText(volume.volumePath));
    const bool mounted = jobs::isMounted(volume);
    // Actions are offered only outside rename mode, and only while no command is running on this
    // volume.
    card->showButtons(jobs::offersFor(volume, !isRenameEdit_ && !list_->isBusy(volume.volumePath)), mounted,
                      selected, isRenameEdit_);
    if (selected) {
        // Records the mount state as the selected row shows it; mountButtonAction acts on this
        // value.
        isMount = mounted;
    }
    return card;
}

const VolumeObj* RepairDiskViewController::idleSelection() const {
    const VolumeObj* volume = selectedVolume();
    // Returns null when nothing is selected, the volume has no path, or a command is already
    // running on it.
    return volume && !volume->volumePath.isEmpty() && !list_->isBusy(volume->volumePath) ? volume : nullptr;
}

void RepairDiskViewController::controlTextDidChange(const QString& text) {
    editStr = text;
}

void RepairDiskViewController::renameEdited(QLineEdit* field, const QString& text) {
    // Without a rename target the text passes through unchanged.
    const QString name = renameTarget_ ? jobs::renameName(*renameTarget_, text) : text;
    // If the rules changed the text, it is written back with the cursor kept in place, or moved to
    // the end if the text got shorter. For example, cursor 8 in a text cut to 5 characters lands
    // at 5.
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

void RepairDiskViewController::reportResult(const CommandResult& result, const QString& failed,
                                            const QString& done) {
    // A failure shows `failed` with the tool's reason. A success shows `done` only when the check
    // reported trouble; otherwise nothing is shown.
    if (!result.done) {
        // diskutil's reason names the volume too.
        ErrorWindowController::showError(errorWC, failed + u'\n' + kit::visibleText(result.reason));
    } else if (!result.checkTrouble.isEmpty()) {
        ErrorWindowController::showError(errorWC, done + u'\n' + result.checkTrouble);
    }
}

void RepairDiskViewController::mountButtonAction() {
    const VolumeObj* volume = idleSelection();
    if (!volume) {
        return;
    }
    // The state as the row shows it: a second click waits for the first command's result.
    const bool unmount = isMount;
    // The name is elided once here and captured for the result message.
    const QString name = dialogs::elidedName(volume->volumeName);
    disktool::runOnVolume(
        this, *list_, *volume,
        unmount ? disktool::Activity{"Unmounting…", "Unmount failed"}
                : disktool::Activity{"Mounting…", "Mount failed"},
        [device = volume->volumePath, unmount, deadline = delays().actionDeadline] {
            // The command captures the device path, the direction and the deadline by value rather
            // than the volume pointer.
            return unmount ? jobs::unmountVolume(device, deadline) : jobs::mountVolume(device, deadline);
        },
        [this, name, unmount](const CommandResult& result) {
            const QString failed = unmount ? QStringLiteral("'%1' could not be unmounted.")
                                           : QStringLiteral("'%1' could not be mounted.");
            // Mount and unmount show no message on success.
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
    disktool::runOnVolume(
        this, *list_, *volume, {"Ejecting…", "Eject failed"},
        [device = volume->volumePath, deadline = delays().actionDeadline] {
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
    // The typed text starts empty, so saving without an edit does nothing.
    editStr.clear();
    // A copy of the volume, so the target stays fixed even if the list changes while the user
    // edits.
    renameTarget_ = *volume;
    isRenameEdit_ = true;
    parTableView_->reloadData();
    // After the reload the selected card shows its field; focusing it and selecting all lets
    // typing replace the whole name.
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
    // The target and the text are read before leaveRenameMode clears them both.
    const std::optional<VolumeObj> target = isRenameEdit_ ? renameTarget_ : std::nullopt;
    const QString typed = editStr;
    leaveRenameMode();
    // Nothing runs without a target, for empty text or a single space, or for the running system
    // volume.
    if (!target || typed.isEmpty() || typed == u" " || jobs::isRunningSystem(*target)) {
        return;
    }
    // The rename rules are applied once more to the text as saved.
    const QString name = jobs::renameName(*target, typed);
    disktool::runOnVolume(
        this, *list_, *target, {"Renaming…", "Rename failed"},
        [device = target->volumePath, name, deadline = delays().actionDeadline] {
            return jobs::renameVolume(device, name, deadline);
        },
        [this, volume = *target, name](const CommandResult& result) {
            // The volume is copied into the callback, so the message names the volume as it was
            // before the rename.
            renameFinished(volume, name, result);
        });
}

void RepairDiskViewController::renameFinished(const VolumeObj& volume, const QString& name,
                                              const CommandResult& result) {
    if (result.done) {
        // On success the list shows the new name at once, without waiting for a reread.
        list_->showName(volume.volumePath, name);
    }
    const QString from = dialogs::elidedName(volume.volumeName);
    const QString to = dialogs::elidedName(name);
    reportResult(result, QStringLiteral("'%1' could not be renamed to '%2'.").arg(from, to),
                 QStringLiteral("'%1' was renamed to '%2'.").arg(from, to));
}

void RepairDiskViewController::formatButtonAction() {
    // The running system volume is never offered for formatting.
    if (const VolumeObj* volume = idleSelection(); volume && !jobs::isRunningSystem(*volume)) {
        format_->confirm(*volume, this);
    }
}

void RepairDiskViewController::makeSureToFormatSelectVolumeWithName(const QString& name,
                                                                    const QString& type) {
    // The name and type from the confirmation go to the road unchanged.
    format_->format(name, type);
}

void RepairDiskViewController::aidtButAction() {
    if (const VolumeObj* volume = idleSelection()) {
        firstAid_->confirm(*volume, this);
    }
}

void RepairDiskViewController::checkDiskAction() {
    // false runs a check only; repairDiskAction passes true for a check with repair.
    firstAid_->start(false, this);
}

void RepairDiskViewController::repairDiskAction() {
    firstAid_->start(true, this);
}

FristAidViewController* RepairDiskViewController::fristAidVC() const {
    return firstAid_->confirmation();
}

ShowAidViewControllrt* RepairDiskViewController::showAidVC() const {
    return firstAid_->output();
}

MakeSureFormatViewController* RepairDiskViewController::makeSureFormatVC() const {
    return format_->confirmation();
}

FormatingViewController* RepairDiskViewController::formatingVC() const {
    return format_->formating();
}

FormatEndViewController* RepairDiskViewController::formatEndVC() const {
    return format_->end();
}

// The body is empty.
void RepairDiskViewController::closeShowAidWindow() {}
