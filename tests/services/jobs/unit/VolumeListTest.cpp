// The Disk Tool's list state on its own: a fake enumerator that the test answers and a clock the test
// moves, so every rule of the gate, the selection, busy rows and failed lists runs in microseconds.
#include "services/jobs/VolumeList.h"

#include <QStringList>

#include <functional>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

using jobs::VolumeList;
using Outcome = VolumeList::Listing::Outcome;
using std::chrono::milliseconds;

// Holds every enumerate callback in arrival order and answers none of them, so each test decides
// when each read ends and what it returns; asked.size() is the number of reads still in flight.
class FakeEnumerator : public VolumeList::Enumerator {
public:
    void enumerate(std::function<void(VolumeList::Listing)> done) override {
        asked.push_back(std::move(done));
    }
    // Answers the oldest question still open.
    void answer(Outcome outcome, const QStringList& identifiers = {}) {
        ASSERT_FALSE(asked.empty()) << "nothing was asked";
        // Each identifier becomes one volume whose name is the identifier in upper case, so rows
        // differ only by identifier.
        VolumeList::Listing listing{outcome, {}};
        for (const QString& identifier : identifiers) {
            VolumeObj volume;
            volume.volumePath = identifier;
            volume.volumeName = identifier.toUpper();
            listing.volumes.push_back(volume);
        }
        // The callback is taken out of the queue before it runs, so a read that the list starts
        // from inside done is queued behind it and is not erased by mistake.
        auto done = std::move(asked.front());
        asked.erase(asked.begin());
        done(std::move(listing));
    }
    std::vector<std::function<void(VolumeList::Listing)>> asked;
};

// Time stands still until advance moves it, and after schedules each call relative to the fake
// now.
class FakeTimer : public VolumeList::Timer {
public:
    VolumeList::Clock::time_point now() const override { return now_; }
    void after(milliseconds delay, std::function<void()> call) override {
        due_.emplace(now_ + delay, std::move(call));
    }
    void advance(milliseconds by) {
        now_ += by;
        // Checks the earliest entry again after every call, so a call that schedules another one
        // already due also runs within the same advance; the multimap keeps calls due at the same
        // time in the order they were scheduled.
        while (!due_.empty() && due_.begin()->first <= now_) {
            auto call = std::move(due_.begin()->second);
            due_.erase(due_.begin());
            call();
        }
    }

private:
    VolumeList::Clock::time_point now_{};
    std::multimap<VolumeList::Clock::time_point, std::function<void()>> due_;
};

// Counts how many times the list reports that its volumes were replaced.
struct Told : VolumeList::Delegate {
    void volumesReplaced() override { ++replaced; }
    int replaced = 0;
};

// The slow-notice test subtracts the gate from the slow delay, so slow has to be the longer of the
// two.
constexpr VolumeList::Delays kDelays{milliseconds(2000), milliseconds(3000)};

struct ListFixture : ::testing::Test {
    QStringList identifiers() const {
        QStringList out;
        for (const VolumeObj& volume : list.volumes()) {
            out << volume.volumePath;
        }
        return out;
    }
    // A first list read and the gate open again.
    void loaded(const QStringList& volumes) {
        list.reload();
        enumerator.answer(Outcome::Read, volumes);
        // Once the gate has passed after the answer, the next reload starts a read at once.
        timer.advance(kDelays.gate);
    }
    // An empty string stands for no selection.
    QString selected() const { return list.selectedVolume() ? list.selectedVolume()->volumePath : QString(); }

    FakeEnumerator enumerator;
    FakeTimer timer;
    Told told;
    // Declared after the fakes it refers to, so they are built before the list and destroyed after
    // it.
    VolumeList list{enumerator, timer, told, kDelays};
};

}  // namespace

TEST_F(ListFixture, TheFirstListLoadsWithoutRowsSaysWhenItIsSlowAndSelectsItsFirstVolume) {
    list.reload();
    EXPECT_TRUE(list.isLoading());
    EXPECT_EQ(list.selectedVolume(), nullptr);
    // One millisecond short of the slow delay the notice is still off; it turns on exactly at the
    // delay, because due calls fire when their time is at or before now.
    timer.advance(kDelays.slow - milliseconds(1));
    EXPECT_FALSE(list.isSlow());
    timer.advance(milliseconds(1));
    EXPECT_TRUE(list.isSlow());
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    EXPECT_FALSE(list.isLoading());
    EXPECT_FALSE(list.isSlow());
    EXPECT_EQ(identifiers(), (QStringList{"disk1s1", "disk4s1"}));
    // A first list with no earlier selection selects its first row.
    EXPECT_EQ(selected(), "disk1s1");
}

TEST_F(ListFixture, ReloadsWithinTheGateOrDuringARead_AreDoneOnceWhenBothHavePassed) {
    loaded({"disk1s1"});
    // The gate passed inside loaded, so this reload starts a read at once.
    list.reload();
    ASSERT_EQ(enumerator.asked.size(), 1u);
    // Six reloads while that read is running leave a single pending flag, not six reads.
    for (int i = 0; i < 6; ++i) {
        list.reload();  // during the read
    }
    EXPECT_TRUE(list.isReloadPending());
    enumerator.answer(Outcome::Read, {"disk1s1"});
    // The answer just closed the gate again, so the pending reload waits for it.
    EXPECT_TRUE(enumerator.asked.empty()) << "the gate is still closed";
    // A reload while the gate is closed only keeps the request pending.
    list.reload();
    timer.advance(kDelays.gate);
    // When the gate opens, all the dropped requests together start exactly one read.
    ASSERT_EQ(enumerator.asked.size(), 1u) << "one read for every request dropped";
    EXPECT_FALSE(list.isReloadPending());
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    // With nothing pending, the gate opening starts nothing.
    timer.advance(kDelays.gate);
    EXPECT_TRUE(enumerator.asked.empty());
    // An enumerator that had just begun another read gives nothing: the list asks again after the gate.
    list.reload();
    // A busy answer keeps the rows it has, and the list asks again once the gate opens, with no
    // new reload needed.
    enumerator.answer(Outcome::Busy);
    EXPECT_EQ(identifiers(), (QStringList{"disk1s1", "disk4s1"}));
    timer.advance(kDelays.gate);
    EXPECT_EQ(enumerator.asked.size(), 1u);
}

TEST_F(ListFixture, AReloadKeepsTheRowsAndTheSelectedVolume_AndAnUnchangedListReplacesNothing) {
    loaded({"disk1s1", "disk4s1", "disk5s1"});
    // Index 2 is disk5s1.
    list.select(2);
    list.reload();
    EXPECT_EQ(identifiers().size(), 3) << "the rows stay while the list is read";
    EXPECT_FALSE(list.isLoading());
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1", "disk5s1"});
    // The single replacement comes from the first list read in loaded; an identical list does not
    // count again.
    EXPECT_EQ(told.replaced, 1) << "the same list changes nothing";
    timer.advance(kDelays.gate);

    list.reload();  // a disk above the selected one was unplugged
    enumerator.answer(Outcome::Read, {"disk1s1", "disk5s1"});
    EXPECT_EQ(told.replaced, 2);
    // The selection follows the volume identifier, so its index moves from 2 to 1 when a row above
    // it goes.
    EXPECT_EQ(selected(), "disk5s1");
    EXPECT_EQ(list.selectedIndex(), 1);
    timer.advance(kDelays.gate);

    list.reload();  // and then the selected one
    enumerator.answer(Outcome::Read, {"disk1s1"});
    // When the selected volume itself goes, the selection falls to the first row.
    EXPECT_EQ(list.selectedIndex(), 0);
    EXPECT_EQ(selected(), "disk1s1");
}

namespace {

// A read that fails: diskutil's list unreadable, or a list without a single volume.
struct FailedRead {
    const char* label;
    Outcome outcome;
};

void PrintTo(const FailedRead& read, std::ostream* out) {
    *out << read.label;
}

// Uses the list fixture and is run once for each kind of failed read.
class ListFailure : public ListFixture, public ::testing::WithParamInterface<FailedRead> {};

}  // namespace

TEST_P(ListFailure, KeepsTheRowsItHasAndSaysUnreadableOnlyWithoutThem) {
    list.reload();
    // With no rows yet, the failure shows as unreadable and not as stale.
    enumerator.answer(GetParam().outcome);
    EXPECT_TRUE(list.isUnreadable()) << "no rows to keep";
    EXPECT_FALSE(list.isStale());
    timer.advance(kDelays.gate);

    list.reload();  // Try Again
    // Trying again clears the unreadable state and shows loading, since there are still no rows to
    // keep.
    EXPECT_FALSE(list.isUnreadable());
    EXPECT_TRUE(list.isLoading());
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    list.select(1);
    timer.advance(kDelays.gate);

    list.reload();
    enumerator.answer(GetParam().outcome);
    EXPECT_EQ(identifiers(), (QStringList{"disk1s1", "disk4s1"})) << "a failed refresh keeps the rows";
    // The selection made before the failed refresh is kept.
    EXPECT_EQ(selected(), "disk4s1");
    EXPECT_FALSE(list.isUnreadable());
    EXPECT_TRUE(list.isStale()) << "and says the list could not be refreshed";
    timer.advance(kDelays.gate);

    list.reload();
    enumerator.answer(Outcome::Read, {"disk1s1"});
    // A good read clears the stale state and replaces the rows.
    EXPECT_FALSE(list.isStale());
    EXPECT_EQ(identifiers(), QStringList{"disk1s1"});
}

INSTANTIATE_TEST_SUITE_P(Reads, ListFailure,
                         ::testing::Values(FailedRead{"Unreadable", Outcome::Unreadable},
                                           FailedRead{"Empty", Outcome::Read}),
                         [](const auto& param) { return std::string(param.param.label); });

TEST_F(ListFixture, AChangedVolumeStaysBusyUntilAListBegunAfterItsCommandEndedArrives) {
    loaded({"disk1s1", "disk4s1"});
    // Starting a command marks its row busy and shows its text.
    list.commandStarted("disk4s1", "Unmounting…");
    EXPECT_TRUE(list.isBusy("disk4s1"));
    EXPECT_EQ(list.activityText("disk4s1"), "Unmounting…");

    // A read that began before the command ended does not free the row, and one more follows it.
    list.reload();
    // The read began 10 ms before the command's end time, so its answer cannot show what the
    // command did; the row stays busy and one more read is queued.
    timer.advance(milliseconds(10));
    list.commandEnded("disk4s1", timer.now(), "Unmount failed");
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    EXPECT_TRUE(list.isBusy("disk4s1"));
    EXPECT_TRUE(list.isReloadPending());
    timer.advance(kDelays.gate);
    ASSERT_EQ(enumerator.asked.size(), 1u);
    // This read began after the gate, which is later than the end time, so it frees the row and
    // keeps the failure text.
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    EXPECT_FALSE(list.isBusy("disk4s1"));
    EXPECT_EQ(list.activityText("disk4s1"), "Unmount failed") << "the note stays after the command";

    // A command that ends while nothing is read reads the list itself; the next command drops the note.
    timer.advance(kDelays.gate);
    list.commandStarted("disk4s1", "Mounting…");
    EXPECT_EQ(list.activityText("disk4s1"), "Mounting…");
    // Nothing is being read and the gate has passed, so ending the command starts a read itself.
    list.commandEnded("disk4s1", timer.now());
    ASSERT_EQ(enumerator.asked.size(), 1u);
    enumerator.answer(Outcome::Read, {"disk1s1", "disk4s1"});
    // The new command replaced the earlier note, and ending without a note leaves the text empty.
    EXPECT_EQ(list.activityText("disk4s1"), "");

    // A check changes nothing: its row is free at once, without a read.
    timer.advance(kDelays.gate);
    list.commandStarted("disk1s1", "Running First Aid…");
    // Ending a check frees the row at once and starts no read.
    list.lookEnded("disk1s1");
    EXPECT_FALSE(list.isBusy("disk1s1"));
    EXPECT_TRUE(enumerator.asked.empty());
}

TEST_F(ListFixture, ASlowNoticeSpeaksOnlyOfTheReadItWasSetFor) {
    list.reload();
    enumerator.answer(Outcome::Read, {"disk1s1"});
    timer.advance(kDelays.gate);
    // The first reload at time 0 set a notice due at slow; this one at gate sets one due at gate +
    // slow; advancing to slow fires the first notice, which must be ignored, and another gate
    // reaches the second.
    list.reload();
    timer.advance(kDelays.slow - kDelays.gate);  // the first read's notice falls due during the second
    EXPECT_FALSE(list.isSlow());
    timer.advance(kDelays.gate);
    EXPECT_TRUE(list.isSlow());
}

TEST_F(ListFixture, AnswersAndCallsThatComeAfterTheListHasGoneAreDropped) {
    auto gone = std::make_unique<VolumeList>(enumerator, timer, told, kDelays);
    gone->reload();
    // The fakes still hold a read callback and a slow-notice call bound to the destroyed list;
    // neither may reach the delegate.
    gone.reset();
    enumerator.answer(Outcome::Read, {"disk1s1"});
    timer.advance(kDelays.slow);
    EXPECT_EQ(told.replaced, 0);
}
