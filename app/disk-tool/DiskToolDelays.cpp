/*
 * Keeps the Disk Tool's waits in one file-local value. Tests swap it in, and a registered restore
 * puts the previous value back.
 */
#include "app/disk-tool/DiskToolDelays.h"

#include "platform/TestSettings.h"

#include <utility>

namespace disktool {
namespace {

Delays current;

}  // namespace

const Delays& delays() {
    return current;
}

void setDelaysForTesting(const Delays& testDelays) {
    platform::restoreAfterTest([old = std::exchange(current, testDelays)] { current = old; });
}

}  // namespace disktool
