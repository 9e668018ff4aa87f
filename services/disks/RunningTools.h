#pragma once

#include <chrono>

namespace disk {

// For the process's end, from any thread: every tool the program still runs is ended (SIGTERM, then SIGKILL
// after `grace`) and no other starts, so none outlives the program.
void endRunningTools(std::chrono::milliseconds grace);

}  // namespace disk
