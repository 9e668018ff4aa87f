#pragma once

#include "app/disk-tool/FristAidVCDelegate.h"
#include "app/disk-tool/MakeSureFormatVCDelegate.h"
#include "app/disk-tool/ShowAidVCDelegate.h"
#include "platform/CancelFlag.h"
#include "platform/NotificationCenter.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/VolumeObj.h"
#include "services/jobs/VolumeList.h"
#include "ui-kit/tables/CustomTableView.h"
#include "ui-kit/windows/AttachedWindowGeometry.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

#include <chrono>
#include <functional>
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
class StatusAttachedWindow;
class TextImageButton;
class WatchMountUnmount;
namespace jobs {
struct CommandResult;
}
namespace disktool {
class VolumeRowCard;
}

// The Disk Tool screen: one row per volume that the volume enumerator lists, and on the selected row Open,
// Mount or Unmount, First Aid, Rename (inline, with Save), Format and Eject, plus a help link. The list and
// what each row knows live in a jobs::VolumeList (its rules are there); the commands are jobs' too. The
// screen holds the widgets and the dialogs.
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

    // The screen's waits, and First Aid's deadline. Tests shorten them here; the product never changes them.
    struct Delays {
        std::chrono::milliseconds firstAid{1000};  // from the choice in the confirmation to the tool's start
        std::chrono::milliseconds formatingView{100};  // from "Continue" to the formatting view
        std::chrono::milliseconds formatEnd{1000};     // from the end of a format to its result view
        std::chrono::milliseconds reloadGate{2000};    // at most one enumeration starts per gate
        std::chrono::milliseconds firstAidDeadline =
            std::chrono::hours(2);  // a check of a large disk is slow
        std::chrono::milliseconds actionDeadline = disk::DiskUtilCommands::kActionDeadline;  // mount … rename
        std::chrono::milliseconds slowList{3000};  // until the screen says the list is still being read
    };
    static void setDelaysForTesting(const Delays& delays);

    explicit RepairDiskViewController(QWidget* parent = nullptr);
    ~RepairDiskViewController() override;

    void loadData();
    void getallVolumes();
    void setIsLoadValueing();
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

    static bool containsChinese(const QString& text);

    // Lookups that the screen's own flows do not call.
    static std::optional<QVariantMap> getDisjInfo(const QString& name);
    static std::optional<QVariantMap> getAllDiskAndVolumes();
    // Appends the volume of that device when no record holds it yet.
    void getVolumeAllObjWithVolumeName(const QString& name);
    static QString byteToSizeWithByte(quint64 bytes);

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
    FristAidViewController* fristAidVC() const { return fristAid_.controller.get(); }
    ShowAidViewControllrt* showAidVC() const { return showAid_.controller.get(); }
    MakeSureFormatViewController* makeSureFormatVC() const { return makeSureFormat_.controller.get(); }
    FormatingViewController* formatingVC() const { return formating_.controller.get(); }
    FormatEndViewController* formatEndVC() const { return formatEnd_.controller.get(); }

    void volumesReplaced() override;
    void rowsChanged() override;
    void statusChanged() override;

private:
    // A dialog's controller and the modal window it is shown in, which goes first.
    template <class Controller>
    struct Dialog {
        std::unique_ptr<Controller> controller;
        std::unique_ptr<StatusAttachedWindow> window;
        void reset() {
            window.reset();
            controller.reset();
        }
    };
    using Command = std::function<jobs::CommandResult()>;
    using Finished = std::function<void(const jobs::CommandResult&)>;
    // What a volume's row says while a command runs on it, and after the command has failed.
    struct Activity {
        const char* running;
        const char* failed;
        const char* stopped = "Stopped";
    };

    void awakeFromNib();
    void buildView();
    QWidget* makeCell(QWidget* parent);
    void fillButtons(disktool::VolumeRowCard* card, const VolumeObj& volume, bool selected);
    // The selected volume, when it can take a command now.
    const VolumeObj* idleSelection() const;
    void leaveRenameMode();
    // The name the volume will get for what is typed, shown in the field as it is typed.
    void renameEdited(QLineEdit* field, const QString& text);
    void runOnVolume(const VolumeObj& volume, Activity activity, Command command, Finished finished);
    void renameFinished(const VolumeObj& volume, const QString& name, const jobs::CommandResult& result);
    template <class Controller>
    Controller* makeDialog(Dialog<Controller>& dialog, double dx, AttachedWindowSide side, float distance);
    template <class Controller>
    static void runDialog(Dialog<Controller>& dialog);
    QPointF dialogPoint(double dx) const;
    void startFirstAid(bool repair);
    void showFormatingView();
    void formatCompleted(const jobs::CommandResult& result);
    void showFormatEndWindow(const jobs::CommandResult& result);
    // The failure of a command, or the trouble of the look after it, in a message; nothing when all went
    // well.
    void reportResult(const jobs::CommandResult& result, const QString& failed, const QString& done);
    void showError(const QString& message);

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
    Dialog<FristAidViewController> fristAid_;
    Dialog<ShowAidViewControllrt> showAid_;
    Dialog<MakeSureFormatViewController> makeSureFormat_;
    Dialog<FormatingViewController> formating_;
    Dialog<FormatEndViewController> formatEnd_;
    std::unique_ptr<ErrorWindowController> errorWC;

    QWidget* unreadableView_ = nullptr;
    TextImageButton* tryAgainButton_ = nullptr;
    TextImageButton* helpButton_ = nullptr;
    QLabel* listStatus_ = nullptr;
    // The volumes the open dialogs act on, copied when the user clicked.
    std::optional<VolumeObj> renameTarget_;
    std::optional<VolumeObj> firstAidTarget_;
    std::optional<VolumeObj> formatTarget_;
    bool formatRunning_ = false;
    int formatRuns_ = 0;  // the formatting view of an earlier format never opens for a later one
    platform::CancelFlag formatStop_;
    platform::NotificationCenter::Token mountToken_;
    platform::NotificationCenter::Token unmountToken_;
};
