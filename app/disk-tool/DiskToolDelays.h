#pragma once

#include "services/disks/DiskUtilCommands.h"

#include <chrono>

namespace disktool {

// The Disk Tool's waits, and First Aid's deadline. Tests shorten them; the product never changes them.
struct Delays {
    std::chrono::milliseconds firstAid{1000};      // from the choice in the confirmation to the tool's start
    std::chrono::milliseconds formatingView{100};  // from "Continue" to the formatting view
    std::chrono::milliseconds formatEnd{1000};     // from the end of a format to its result view
    std::chrono::milliseconds reloadGate{2000};    // at most one enumeration starts per gate
    std::chrono::milliseconds firstAidDeadline = std::chrono::hours(2);  // a check of a large disk is slow
    std::chrono::milliseconds actionDeadline = disk::DiskUtilCommands::kActionDeadline;  // mount … rename
    std::chrono::milliseconds slowList{3000};  // until the screen says the list is still being read
};

// Read and set on the main thread.
const Delays& delays();
void setDelaysForTesting(const Delays& delays);

}  // namespace disktool
