/*
 * Ends the mds_stores processes through killall within commandDeadline() or until the stop flag is
 * set, ignoring the tool's result.
 */
#include "services/jobs/SpotlightStore.h"

#include "platform/ToolProcess.h"
#include "services/disks/DiskUtilCommands.h"
#include "services/disks/ExecCommand.h"

namespace jobs {

void endSpotlightStores(const platform::CancelFlag& stop) {
    platform::ToolProcess killall(disk::DiskUtilCommands::killall(QStringLiteral("mds_stores")));
    killall.setDeadline(commandDeadline());
    killall.setCancelFlag(stop);
    killall.run();
}

}  // namespace jobs
