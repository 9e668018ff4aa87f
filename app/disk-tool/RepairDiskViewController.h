#pragma once

#include "app/disk-tool/DiskToolDelays.h"
#include "app/disk-tool/FristAidVCDelegate.h"
#include "app/disk-tool/MakeSureFormatVCDelegate.h"
#include "app/disk-tool/ShowAidVCDelegate.h"
#include "platform/NotificationCenter.h"
#include "services/disks/VolumeObj.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeList.h"
#include "services/jobs/VolumeRules.h"
#include "ui-kit/tables/CustomTableView.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class ErrorWindowController;
class QLabel;
class QLineEdit;
class FormatEndViewController;
class FormatingViewController;
class FristAidViewController;
class MakeSureFormatViewController;
class ShowAidViewControllrt;
class TextImageButton;
class WatchMountUnmount;
namespace disktool {
class FirstAidRoad;
class FormatRoad;
class VolumeRowCard;
}  // namespace disktool

// The Disk Tool screen: one row per volume that the volume enumerator lists, and on the selected row Open,
// Mount or Unmount, First Aid, Rename (inline, with Save; Escape drops it), Format and Eject, plus a help
// link. The list and what each row knows live in a jobs::VolumeList (its rules are there) and the commands
// are jobs' too; First Aid and the format take their roads through their dialogs in disktool::FirstAidRoad
// and disktool::FormatRoad. The screen holds the widgets and forwards.
//
// Every action works on the volume as it was when the user clicked: its record is copied then, and the
// command addresses it by its BSD identifier, so a list reload during a confirmation, or during the wait
// before First Aid starts, never moves the action to another row. While a command runs on a volume, that
// row offers nothing; a failure is shown with the tool's own reason. Volumes of the running system are never
// renamed or formatted. The row under the pointer stays there across reloads.
//
// The list, the actions and the dialogs live on the main thread; enumeration and every command run on the
// global queue.
class RepairDiskViewController : public QWidget,
                                 public CustomTableViewDataSource,
                                 public FristAidVCDelegate,
                                 public ShowAidVCDelegate,
                                 public MakeSureFormatVCDelegate,
                                 public jobs::VolumeList::Delegate {
    Q_OBJECT

public:
    static constexpr double kSelectedRowHeight = 88.0;
    static constexpr double kRowHeight = 48.0;

    using Delays = disktool::Delays;
    static void setDelaysForTesting(const Delays& delays) { disktool::setDelaysForTesting(delays); }

    explicit RepairDiskViewController(QWidget* parent = nullptr);
    ~RepairDiskViewController() override;

    void loadData();
    void getallVolumes() { list_->reload(); }
    void setIsLoadValueing() { list_->openGate(); }
    bool isVolumeMounted() const;

    int numberOfRowsInTableView(CustomTableView* tableView) override;
    QWidget* viewForTableColumn(CustomTableView* tableView, const QString& column, int row) override;
    double heightOfRow(CustomTableView* tableView, int row) override;
    bool shouldSelectRow(CustomTableView* tableView, int row) override;
    QString keyOfRow(CustomTableView* tableView, int row) override;
    void controlTextDidChange(const QString& text);

    void helpButtonAction();
    void OpenButtonAction();
    void mountButtonAction();
    void renameButtonAction();
    void saveButtonAction();
    void formatButtonAction();
    void ejectButtonAction();
    void aidtButAction();

    void checkDiskAction() override;
    void repairDiskAction() override;
    void closeShowAidWindow() override;
    void makeSureToFormatSelectVolumeWithName(const QString& name, const QString& type) override;

    static bool containsChinese(const QString& text) { return jobs::containsChinese(text); }

    // Lookups that the screen's own flows do not call.
    static std::optional<QVariantMap> getDisjInfo(const QString& name) { return jobs::diskInfo(name); }
    static std::optional<QVariantMap> getAllDiskAndVolumes() { return jobs::disksAndVolumes(); }
    // Appends the volume of that device when no record holds it yet.
    void getVolumeAllObjWithVolumeName(const QString& name);
    static QString byteToSizeWithByte(quint64 bytes) { return jobs::byteToSizeWithByte(bytes); }

    QObject* superDelegate() const { return superDelegate_; }
    void setSuperDelegate(QObject* owner) { superDelegate_ = owner; }
    CustomTableView* parTableView() const { return parTableView_; }
    QWidget* loadProView() const { return loadProView_; }
    // Says the list is still being read, or could not be refreshed.
    QLabel* listStatus() const { return listStatus_; }
    // Shown instead of the rows when the list could not be read, with its "Try Again" button.
    QWidget* unreadableView() const { return unreadableView_; }
    TextImageButton* tryAgainButton() const { return tryAgainButton_; }
    TextImageButton* helpButton() const { return helpButton_; }
    bool isRenameEdit() const { return isRenameEdit_; }
    void setIsRenameEdit(bool edit) { isRenameEdit_ = edit; }
    const std::vector<VolumeObj>& allVolumes() const { return list_->volumes(); }
    const VolumeObj* selectedVolume() const { return list_->selectedVolume(); }
    int selectedIndex() const { return list_->selectedIndex(); }
    disktool::VolumeRowCard* card(int row) const;
    bool isScanning() const { return list_->isReading(); }
    bool isReloadPending() const { return list_->isReloadPending(); }
    bool isBusy(const QString& identifier) const { return list_->isBusy(identifier); }
    QString activityText(const QString& identifier) const { return list_->activityText(identifier); }
    FristAidViewController* fristAidVC() const;
    ShowAidViewControllrt* showAidVC() const;
    MakeSureFormatViewController* makeSureFormatVC() const;
    FormatingViewController* formatingVC() const;
    FormatEndViewController* formatEndVC() const;

    void volumesReplaced() override;
    void rowsChanged() override;
    void statusChanged() override;

private:
    void awakeFromNib();
    void buildView();
    QWidget* makeCell(QWidget* parent);
    // The selected volume, when it can take a command now.
    const VolumeObj* idleSelection() const;
    void leaveRenameMode();
    // The name the volume will get for what is typed, shown in the field as it is typed.
    void renameEdited(QLineEdit* field, const QString& text);
    void renameFinished(const VolumeObj& volume, const QString& name, const jobs::CommandResult& result);
    // The failure of a command, or the trouble of the look after it, in a message; nothing when all went
    // well.
    void reportResult(const jobs::CommandResult& result, const QString& failed, const QString& done);

    QPointer<QObject> superDelegate_;
    CustomTableView* parTableView_ = nullptr;
    std::unique_ptr<WatchMountUnmount> watchMu;
    std::unique_ptr<jobs::VolumeList::Enumerator> enumerator_;
    std::unique_ptr<jobs::VolumeList::Timer> timer_;
    std::unique_ptr<jobs::VolumeList> list_;
    bool isRenameEdit_ = false;
    QWidget* loadProView_ = nullptr;
    bool isMount = false;
    QString editStr;
    disktool::FirstAidRoad* firstAid_ = nullptr;
    disktool::FormatRoad* format_ = nullptr;
    std::unique_ptr<ErrorWindowController> errorWC;

    QWidget* unreadableView_ = nullptr;
    TextImageButton* tryAgainButton_ = nullptr;
    TextImageButton* helpButton_ = nullptr;
    QLabel* listStatus_ = nullptr;
    std::optional<VolumeObj> renameTarget_;  // the volume as it was when the user clicked Rename
    platform::NotificationCenter::Token mountToken_;
    platform::NotificationCenter::Token unmountToken_;
};
