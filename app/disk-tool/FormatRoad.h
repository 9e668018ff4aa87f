#pragma once

#include "app/disk-tool/DialogHost.h"
#include "app/disk-tool/FormatEndViewController.h"
#include "app/disk-tool/FormatingViewController.h"
#include "app/disk-tool/MakeSureFormatViewController.h"
#include "platform/CancelFlag.h"
#include "services/disks/VolumeObj.h"

#include <QObject>

#include <optional>

class MakeSureFormatVCDelegate;
namespace jobs {
struct CommandResult;
class VolumeList;
}  // namespace jobs

namespace disktool {

// A format of the volume the user chose: its confirmation, the formatting view (with Stop) a moment after
// "Continue" while the format runs on the global queue, and the result view a moment after it has ended.
// The volume's row is busy meanwhile, and until the list shows the volume again.
class FormatRoad : public QObject {
    Q_OBJECT

public:
    // Both belong to the screen, which owns the road.
    FormatRoad(QWidget* screen, jobs::VolumeList& list);

    // The confirmation for the volume as it is now; its answer goes to `owner`.
    void confirm(const VolumeObj& volume, MakeSureFormatVCDelegate* owner);
    // Formats the confirmed volume with the name and type the confirmation handed over; nothing while a
    // format runs.
    void format(const QString& name, const QString& type);

    MakeSureFormatViewController* confirmation() const { return confirmation_.controller(); }
    FormatingViewController* formating() const { return formating_.controller(); }
    FormatEndViewController* end() const { return end_.controller(); }

private:
    void showFormatingView();
    void completed(const jobs::CommandResult& result);
    void showFormatEndWindow(const jobs::CommandResult& result);

    QWidget* screen_;
    jobs::VolumeList& list_;
    std::optional<VolumeObj> target_;
    bool running_ = false;
    int runs_ = 0;  // the formatting view of an earlier format never opens for a later one
    platform::CancelFlag stop_;
    DialogHost<MakeSureFormatViewController> confirmation_;
    DialogHost<FormatingViewController> formating_;
    DialogHost<FormatEndViewController> end_;
};

}  // namespace disktool
