#pragma once

#include "app/disk-tool/DialogHost.h"
#include "app/disk-tool/FristAidViewController.h"
#include "app/disk-tool/ShowAidViewControllrt.h"
#include "services/disks/VolumeObj.h"

#include <QObject>

#include <optional>

class FristAidVCDelegate;
class ShowAidVCDelegate;
namespace jobs {
class VolumeList;
}

namespace disktool {

// First Aid on the volume the user chose: its confirmation, then the output window while diskutil checks or
// repairs the volume on the global queue. The volume's row is busy meanwhile, and after a repair (which
// unmounts and mounts the volume again) until the list shows the volume again.
class FirstAidRoad : public QObject {
    Q_OBJECT

public:
    // Both belong to the screen, which owns the road.
    FirstAidRoad(QWidget* screen, jobs::VolumeList& list);

    // The confirmation for the volume as it is now; its answer goes to `owner`.
    void confirm(const VolumeObj& volume, FristAidVCDelegate* owner);
    // The run on the confirmed volume, with its output window modal until the user closes it.
    void start(bool repair, ShowAidVCDelegate* owner);

    FristAidViewController* confirmation() const { return confirmation_.controller(); }
    ShowAidViewControllrt* output() const { return output_.controller(); }

private:
    QWidget* screen_;
    jobs::VolumeList& list_;
    std::optional<VolumeObj> target_;
    DialogHost<FristAidViewController> confirmation_;
    DialogHost<ShowAidViewControllrt> output_;
};

}  // namespace disktool
