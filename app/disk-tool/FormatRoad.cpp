/*
 * Drives a format from its confirmation to its end view. confirm stores the volume and runs the
 * confirmation. format starts the job through runOnVolume, and after delays().formatingView opens
 * the formatting view unless the run has ended. completed closes that view and, after
 * delays().formatEnd, shows the end view with the result. running_ blocks a second format
 * meanwhile, runs_ numbers the runs, and every posted callback does nothing once the road is gone.
 */
#include "app/disk-tool/FormatRoad.h"

#include "app/disk-tool/DiskToolDelays.h"
#include "app/disk-tool/VolumeCommandRun.h"
#include "platform/Dispatch.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeList.h"
#include "services/jobs/VolumeRules.h"

#include <QPointer>

namespace disktool {

FormatRoad::FormatRoad(QWidget* screen, jobs::VolumeList& list)
    : QObject(screen), screen_(screen), list_(list) {}

void FormatRoad::confirm(const VolumeObj& volume, MakeSureFormatVCDelegate* owner) {
    target_ = volume;
    MakeSureFormatViewController* dialog = confirmation_.make(screen_, -3, AttachedWindowSideBelow, 5.0f);
    dialog->setDelegate(owner);
    dialog->setName(volume.volumeName, volume.diskType);
    confirmation_.run();
}

void FormatRoad::format(const QString& name, const QString& type) {
    // A format is ignored if confirm never set a volume or a format is already running.
    if (!target_ || running_) {
        return;
    }
    const VolumeObj volume = *target_;
    // An APFS volume keeps its type and takes the name as typed; the others follow the erase's name rules.
    const bool apfs = volume.diskType.toLower().contains(QStringLiteral("apfs"));
    const QString erasedName = apfs ? name : jobs::eraseName(name, type);
    running_ = true;
    // A flag is made for each run. The job captures it, and showFormatingView hands the same flag
    // to the formatting view.
    stop_ = platform::CancelFlag();
    const int run = ++runs_;
    platform::mainAfter(delays().formatingView, [road = QPointer<FormatRoad>(this), run] {
        // Suppose run 1 ends and run 2 starts within the wait. Run 1's timer then sees runs_ == 2
        // and does nothing.
        if (road && road->runs_ == run) {
            road->showFormatingView();
        }
    });
    runOnVolume(
        screen_, list_, volume, {"Formatting…", "Format failed", "Format stopped"},
        [volume, erasedName, type, stop = stop_, deadline = delays().actionDeadline] {
            return jobs::formatVolume(volume, erasedName, type, stop, deadline);
        },
        [road = QPointer<FormatRoad>(this)](const jobs::CommandResult& result) {
            if (road) {
                road->completed(result);
            }
        });
}

void FormatRoad::showFormatingView() {
    // A format that has already ended must not leave the view open.
    if (!running_) {
        return;
    }
    // make first releases the previous window and controller of this host.
    formating_.make(screen_, -3, AttachedWindowSideBelow, 5.0f)->setCancelFlag(stop_);
    formating_.run();
}

void FormatRoad::completed(const jobs::CommandResult& result) {
    // Cleared before anything else, so a formatting-view timer that fires later returns at
    // showFormatingView's guard.
    running_ = false;
    // There is no controller when the format ended before the view was made.
    if (formating_.controller()) {
        formating_.controller()->closeWindow();
    }
    platform::mainAfter(delays().formatEnd, [road = QPointer<FormatRoad>(this), result] {
        if (road) {
            road->showFormatEndWindow(result);
        }
    });
}

void FormatRoad::showFormatEndWindow(const jobs::CommandResult& result) {
    // Each showing replaces the end window of any earlier format.
    end_.make(screen_, -3, AttachedWindowSideBelow, 5.0f)->changeResult(result);
    end_.run();
}

}  // namespace disktool
