#pragma once

#include "services/disks/VolumeObj.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace jobs {

// The Disk Tool's list of volumes and what it knows about each row: the selection (kept by volume), what
// runs on a volume and what became of it, the reload gate and the notice of a slow list.
//
// A reload keeps the rows and the selected volume until the new list arrives, and changes nothing when the
// list is the same. A reload asked for while one runs, or within the gate after the last one began, is done
// once (and only once) when both have passed. A list that is slow to come says so after a while. A list that
// cannot be read keeps the rows there are and says it could not be refreshed; only without rows to keep does
// it say the list could not be read. A volume that a command has changed stays busy until a list begun after
// the command ended arrives, so its row never offers what the volume was before.
//
// It lives on one thread (the main thread in the product): its enumerator answers and its clock calls back
// on that thread, and its delegate is told there.
class VolumeList {
public:
    using Clock = std::chrono::steady_clock;

    // What one enumeration found.
    struct Listing {
        enum class Outcome {
            Busy,        // another enumeration had just begun: nothing this time
            Unreadable,  // diskutil's list could not be read
            Read,
        };
        Outcome outcome = Outcome::Read;
        std::vector<VolumeObj> volumes;
    };

    // Reads the list of volumes, in the background, and answers on the list's thread.
    class Enumerator {
    public:
        virtual ~Enumerator() = default;
        virtual void enumerate(std::function<void(Listing)> done) = 0;
    };

    // The time, and calls on the list's thread after a delay.
    class Timer {
    public:
        virtual ~Timer() = default;
        virtual Clock::time_point now() const = 0;
        virtual void after(std::chrono::milliseconds delay, std::function<void()> call) = 0;
    };

    // Told on the list's thread after each change.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // Another list replaced the rows; the selection stays on its volume while it is listed.
        virtual void volumesReplaced() {}
        // What a row says or offers changed, or the selection moved; the rows are the same.
        virtual void rowsChanged() {}
        // Loading, slow, unreadable or not refreshed changed.
        virtual void statusChanged() {}
    };

    struct Delays {
        std::chrono::milliseconds gate{2000};  // at most one enumeration starts per gate
        std::chrono::milliseconds slow{3000};  // until the list says it is still being read
    };

    // The product's enumerator (CVolumeMgr on the global queue) and timer (the main thread's).
    static std::unique_ptr<Enumerator> systemEnumerator();
    static std::unique_ptr<Timer> systemTimer();

    // None of the three is owned; each outlives the list.
    VolumeList(Enumerator& enumerator, Timer& timer, Delegate& delegate, Delays delays);
    VolumeList(const VolumeList&) = delete;
    VolumeList& operator=(const VolumeList&) = delete;
    ~VolumeList();

    // Reads the list, or, while one is read or the gate is closed, reads it once both have passed.
    void reload();
    // Opens the gate, and reads the list when a reload waits for it.
    void openGate();

    const std::vector<VolumeObj>& volumes() const { return volumes_; }
    // The selected row, which may lie outside the list; its volume, if listed.
    int selectedIndex() const { return selectedIndex_; }
    VolumeObj* selectedVolume();
    const VolumeObj* selectedVolume() const;
    void select(int row);
    // Appends a volume; the selection stays on its volume.
    void append(VolumeObj volume);
    // The listed volume of that identifier shows the name until the next list.
    void showName(const QString& identifier, const QString& name);

    bool isReading() const { return reading_; }
    bool isGateClosed() const { return gateClosed_; }
    bool isReloadPending() const { return reloadPending_; }
    // The first list is read and there are no rows yet.
    bool isLoading() const { return reading_ && volumes_.empty(); }
    // The list has been read for longer than the delay for a slow list.
    bool isSlow() const { return slow_; }
    // No list could be read and there are no rows.
    bool isUnreadable() const { return unreadable_; }
    // The last list could not be read: the rows are those of an earlier one.
    bool isStale() const { return stale_; }

    // A command started on the volume: its row is busy with `running` until the command has ended and a
    // list begun after then has arrived. An earlier note goes.
    void commandStarted(const QString& identifier, const QString& running);
    // The command on the volume ended at `ended`, with `note` for its row when it went wrong. Reads the
    // list, unless a read begun after then runs already.
    void commandEnded(const QString& identifier, Clock::time_point ended, const QString& note = {});
    // A command that changes nothing on the volume has ended: its row is free at once.
    void lookEnded(const QString& identifier);
    bool isBusy(const QString& identifier) const { return busy_.contains(identifier); }
    // What the volume's row says runs on it, or that its last command went wrong; empty when neither.
    QString activityText(const QString& identifier) const;

private:
    void arrived(Listing listing);
    void showSlow(int scan);
    // Frees the rows whose commands ended before the list just read was begun; whether any was.
    bool settle();
    void replace(std::vector<VolumeObj> volumes);
    void setFailed(bool failed);

    Enumerator& enumerator_;
    Timer& timer_;
    Delegate& delegate_;
    Delays delays_;
    std::shared_ptr<VolumeList*> self_;  // late answers and calls find the list gone through it

    std::vector<VolumeObj> volumes_;
    int selectedIndex_ = 0;
    bool reading_ = false;
    bool gateClosed_ = false;
    bool reloadPending_ = false;
    bool slow_ = false;
    bool unreadable_ = false;
    bool stale_ = false;
    int scans_ = 0;  // enumerations started, so a late notice never speaks of a later one
    Clock::time_point scanStarted_;
    QHash<QString, QString> busy_;                // by identifier: what runs on the volume
    QHash<QString, Clock::time_point> settling_;  // by identifier: when its command ended
    QHash<QString, QString> notes_;               // by identifier: its last command went wrong
};

}  // namespace jobs
