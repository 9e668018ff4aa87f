#pragma once

namespace platform {

// Hands the free memory of the allocator back to the system. The C library's allocator gives each busy
// thread an arena of its own and keeps what is freed in it: trees made on one worker thread and let go on
// another otherwise keep their pages long after they are gone. Takes a few milliseconds on a large heap:
// call it from the global queue.
void releaseFreedMemory();

}  // namespace platform
