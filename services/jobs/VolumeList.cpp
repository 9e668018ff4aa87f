/*
 * Keeps the volume rows up to date. It works with an Enumerator that reads in the background, a
 * Timer that drives the reload gate and the slow-list notice, and a Delegate that is told of each
 * change. reload() closes the gate, starts a numbered scan and arms two timer calls. The listing
 * comes back through arrived(), which frees settled busy rows, keeps or replaces the rows, sets
 * the failed flags and runs any reload asked for in the meantime. Each callback holds only a weak
 * copy of self_, so an answer or timer call that lands after the list is destroyed does nothing.
 * Command reports feed busy_, notes_ and settling_, which decide what a row says and when it is
 * free again.
 */
#include "services/jobs/VolumeList.h"

#include "platform/Dispatch.h"
#include "services/disks/CVolumeMgr.h"

#include <algorithm>
#include <utility>

namespace jobs {
namespace {

// Reads volumes through CVolumeMgr on the global queue and hands the Listing back on the main
// thread, where the list lives.
class SystemEnumerator : public VolumeList::Enumerator {
public:
    void enumerate(std::function<void(VolumeList::Listing)> done) override {
        // The lambda owns done by move; it is then copied into the main-thread call, so the answer
        // never runs on the background queue.
        platform::globalAsync([done = std::move(done)] {
            VolumeList::Listing listing;
            CVolumeMgr manager;
            const auto infos = manager.enumDiskVolumesInfo();
            // An empty optional means nothing could be enumerated now, so the listing is Busy with
            // no volumes. A value with listUnreadable() set is marked Unreadable, yet whatever
            // volumes it holds are still converted below.
            if (!infos) {
                listing.outcome = VolumeList::Listing::Outcome::Busy;
            } else if (manager.listUnreadable()) {
                listing.outcome = VolumeList::Listing::Outcome::Unreadable;
            }
            // In the Busy case value_or yields an empty list, so the loop runs zero times.
            for (const QVariantMap& info : infos.value_or(QList<QVariantMap>())) {
                listing.volumes.push_back(volumeObjFromVolumeInfo(info));
            }
            // The lambda is mutable so that listing, captured by move, can be moved again into
            // done.
            platform::mainAsync([done, listing = std::move(listing)]() mutable { done(std::move(listing)); });
        });
    }
};

// Gives steady_clock time and runs delayed calls on the main thread, so every timer callback
// reaches the list on its own thread.
class SystemTimer : public VolumeList::Timer {
public:
    VolumeList::Clock::time_point now() const override { return VolumeList::Clock::now(); }
    void after(std::chrono::milliseconds delay, std::function<void()> call) override {
        platform::mainAfter(delay, std::move(call));
    }
};

}  // namespace

std::unique_ptr<VolumeList::Enumerator> VolumeList::systemEnumerator() {
    return std::make_unique<SystemEnumerator>();
}

std::unique_ptr<VolumeList::Timer> VolumeList::systemTimer() {
    return std::make_unique<SystemTimer>();
}

// self_ holds a pointer to this. Callbacks copy only a weak_ptr from it, and once the destructor
// drops self_ their lock() returns null.
VolumeList::VolumeList(Enumerator& enumerator, Timer& timer, Delegate& delegate, Delays delays)
    : enumerator_(enumerator),
      timer_(timer),
      delegate_(delegate),
      delays_(delays),
      self_(std::make_shared<VolumeList*>(this)) {}

// Destroying self_ ends its only long-lived strong owner, so every queued callback finds its weak
// pointer expired.
VolumeList::~VolumeList() = default;

// Example with the default delays: a reload at t=0 closes the gate until t=2000. A second reload
// at t=500 only sets reloadPending_. If the read has ended by t=2000, openGate runs that reload
// exactly once.
void VolumeList::reload() {
    if (reading_ || gateClosed_) {
        reloadPending_ = true;
        return;
    }
    // This read covers any earlier request, so the pending flag is cleared before it starts.
    reloadPending_ = false;
    gateClosed_ = true;
    const std::weak_ptr<VolumeList*> self = self_;
    timer_.after(delays_.gate, [self] {
        if (const auto list = self.lock()) {
            (*list)->openGate();
        }
    });
    reading_ = true;
    // Taken before enumerate starts, so settle() later frees only commands that ended at or before
    // this moment.
    scanStarted_ = timer_.now();
    // Cleared while the new read runs; stale_ keeps its value until the answer arrives.
    unreadable_ = false;
    // Example: a slow notice armed for scan 3 that fires while scan 4 runs sees scan != scans_ and
    // is dropped.
    const int scan = ++scans_;
    timer_.after(delays_.slow, [self, scan] {
        if (const auto list = self.lock()) {
            (*list)->showSlow(scan);
        }
    });
    // reading_ just became true, which can change isLoading, so the delegate hears it before the
    // enumeration is started.
    delegate_.statusChanged();
    enumerator_.enumerate([self](Listing listing) {
        if (const auto list = self.lock()) {
            (*list)->arrived(std::move(listing));
        }
    });
}

// While a read still runs, a pending reload is left to arrived(), which starts it once the gate is
// open.
void VolumeList::openGate() {
    gateClosed_ = false;
    if (reloadPending_ && !reading_) {
        reload();
    }
}

void VolumeList::showSlow(int scan) {
    if (reading_ && scan == scans_) {
        slow_ = true;
        delegate_.statusChanged();
    }
}

// Both reading_ and slow_ end with every answer, whatever its outcome, so a late showSlow for this
// scan finds reading_ false.
void VolumeList::arrived(Listing listing) {
    reading_ = false;
    slow_ = false;
    using Outcome = Listing::Outcome;
    // Every Mac lists at least its system volume: an empty list is one diskutil did not give.
    const bool failed = listing.outcome == Outcome::Unreadable ||
                        (listing.outcome == Outcome::Read && listing.volumes.empty());
    // A Busy answer keeps the rows and the failed flags as they were, and the next open gate
    // retries.
    if (listing.outcome == Outcome::Busy) {
        reloadPending_ = true;  // no list this time
    } else {
        // Busy rows whose command ended by the time this scan began are freed even when the list
        // failed, since that scan still came after the command.
        const bool settled = settle();
        if (failed) {
            // setFailed judges by the rows kept: with rows the list is stale, without rows it is
            // unreadable.
            setFailed(true);
            if (settled) {
                delegate_.rowsChanged();
            }
        } else {
            setFailed(false);
            // Only a non-empty Read listing reaches here. It replaces empty rows unconditionally
            // and otherwise only when it differs, so an identical list keeps the rows and the
            // selection untouched.
            if (volumes_.empty() || listing.volumes != volumes_) {
                replace(std::move(listing.volumes));
            } else if (settled) {
                delegate_.rowsChanged();
            }
        }
    }
    // Sent on every answer, because reading_ and slow_ always change here.
    delegate_.statusChanged();
    // A pending reload waits for the gate; if the gate is closed, openGate starts it instead.
    if (reloadPending_ && !gateClosed_) {
        reload();
    }
}

void VolumeList::setFailed(bool failed) {
    // Example: a failed list with 5 rows gives stale; a failed list with no rows gives unreadable;
    // a good list clears both.
    unreadable_ = failed && volumes_.empty();
    stale_ = failed && !volumes_.empty();
}

bool VolumeList::settle() {
    bool settled = false;
    for (auto volume = settling_.begin(); volume != settling_.end();) {
        // Example: a command that ended at t=10 is freed by a scan begun at t=12. One that ended
        // at t=15 stays busy for the reload that commandEnded requested.
        if (volume.value() <= scanStarted_) {
            busy_.remove(volume.key());
            // erase returns the next iterator, so removing while walking skips no entry.
            volume = settling_.erase(volume);
            settled = true;
        } else {
            ++volume;
        }
    }
    return settled;
}

void VolumeList::replace(std::vector<VolumeObj> volumes) {
    const VolumeObj* selected = selectedVolume();
    // The selected volume's path is kept before the swap so the selection can follow its volume to
    // a new row.
    const QString kept = selected ? selected->volumePath : QString();
    volumes_ = std::move(volumes);
    const auto found = std::find_if(volumes_.begin(), volumes_.end(),
                                    [&](const VolumeObj& volume) { return volume.volumePath == kept; });
    // If the selected volume is no longer listed, or nothing was selected, the selection falls
    // back to row 0.
    selectedIndex_ = found == volumes_.end() ? 0 : static_cast<int>(found - volumes_.begin());
    delegate_.volumesReplaced();
}

VolumeObj* VolumeList::selectedVolume() {
    // selectedIndex_ may be any int, because select() stores rows unchecked, so the bounds are
    // tested here.
    const bool listed = selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(volumes_.size());
    return listed ? &volumes_[static_cast<size_t>(selectedIndex_)] : nullptr;
}

const VolumeObj* VolumeList::selectedVolume() const {
    return const_cast<VolumeList*>(this)->selectedVolume();
}

void VolumeList::select(int row) {
    selectedIndex_ = row;
    delegate_.rowsChanged();
}

// Appending adds a row after every existing one and shifts no index, so selectedIndex_ still
// points at the same volume.
void VolumeList::append(VolumeObj volume) {
    volumes_.push_back(std::move(volume));
    delegate_.rowsChanged();
}

// Every row with that path takes the name. The name lasts only until replace() installs a new
// list.
void VolumeList::showName(const QString& identifier, const QString& name) {
    for (VolumeObj& volume : volumes_) {
        if (volume.volumePath == identifier) {
            volume.volumeName = name;
        }
    }
    delegate_.rowsChanged();
}

void VolumeList::commandStarted(const QString& identifier, const QString& running) {
    busy_.insert(identifier, running);
    notes_.remove(identifier);
    delegate_.rowsChanged();
}

// A read begun before the command ended may show the volume as it was, so a newer one is asked
// for. While a read runs, reload() only marks it pending.
void VolumeList::commandEnded(const QString& identifier, Clock::time_point ended, const QString& note) {
    if (!note.isEmpty()) {
        notes_.insert(identifier, note);
    }
    settling_.insert(identifier, ended);
    delegate_.rowsChanged();
    if (!reading_ || scanStarted_ < ended) {
        reload();
    }
}

// This frees the row at once without adding a settling_ entry, so no reload is needed.
void VolumeList::lookEnded(const QString& identifier) {
    busy_.remove(identifier);
    delegate_.rowsChanged();
}

// A running command's text takes precedence over an earlier note; with neither, the result is
// empty.
QString VolumeList::activityText(const QString& identifier) const {
    return busy_.value(identifier, notes_.value(identifier));
}

}  // namespace jobs
