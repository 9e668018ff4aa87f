#include "app/disk-tool/FirstAidRoad.h"

#include "app/disk-tool/DiskToolDelays.h"
#include "platform/Dispatch.h"
#include "services/jobs/VolumeCommands.h"
#include "services/jobs/VolumeList.h"

#include <QPointer>

#include <algorithm>
#include <chrono>

namespace disktool {
namespace {

// First Aid on the global queue: its rows and the bar go to the output window on the main queue, in order.
void runInto(const QPointer<ShowAidViewControllrt>& output, const QString& device, bool repair,
             const platform::CancelFlag& stop, const Delays& waits) {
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

FirstAidRoad::FirstAidRoad(QWidget* screen, jobs::VolumeList& list)
    : QObject(screen), screen_(screen), list_(list) {}

void FirstAidRoad::confirm(const VolumeObj& volume, FristAidVCDelegate* owner) {
    target_ = volume;
    FristAidViewController* dialog = confirmation_.make(screen_, 0, AttachedWindowSideAbove, 0.0f);
    dialog->setDelegate(owner);
    dialog->changeAidDiskName(volume.volumeName);
    confirmation_.run();
}

void FirstAidRoad::start(bool repair, ShowAidVCDelegate* owner) {
    if (!target_) {
        return;
    }
    const QString device = target_->volumePath;
    ShowAidViewControllrt* output = repair ? output_.make(screen_, 0, AttachedWindowSideAbove, 0.0f)
                                           : output_.make(screen_, 0, AttachedWindowSideBelow, 5.0f);
    output->setDelegate(owner);
    const platform::CancelFlag stop;
    output->setCancelFlag(stop);
    list_.commandStarted(device, QStringLiteral("Running First Aid…"));
    platform::globalAsync([target = QPointer<ShowAidViewControllrt>(output), stop, waits = delays(),
                           road = QPointer<FirstAidRoad>(this), device, repair] {
        runInto(target, device, repair, stop, waits);
        platform::mainAsync([road, device, repair, ended = std::chrono::steady_clock::now()] {
            if (road && repair) {
                road->list_.commandEnded(device, ended);
            } else if (road) {
                road->list_.lookEnded(device);  // a check changes nothing
            }
        });
    });
    output_.run();
}

}  // namespace disktool
