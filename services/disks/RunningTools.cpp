/*
 * Hands the process's end to ToolProcess::endAll with the caller's grace period.
 */
#include "services/disks/RunningTools.h"

#include "platform/ToolProcess.h"

namespace disk {

void endRunningTools(std::chrono::milliseconds grace) {
    platform::ToolProcess::endAll(grace);
}

}  // namespace disk
