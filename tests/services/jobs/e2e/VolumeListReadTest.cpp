// What the Disk Tool's list learns from one enumeration on a simulated Mac whose diskutil list misbehaves:
// a list it cannot read is told apart from a list, so that the rows there are can be kept.
#include "tests/services/jobs/e2e/JobsSupport.h"

#include "services/disks/CVolumeMgr.h"
#include "services/disks/ExecCommand.h"
#include "services/jobs/VolumeList.h"

#include <optional>

namespace {

using Outcome = jobs::VolumeList::Listing::Outcome;

struct ListRow {
    const char* action;
    Outcome outcome;
};

void PrintTo(const ListRow& row, std::ostream* out) {
    *out << row.action;
}

class ListRead : public ::testing::TestWithParam<ListRow> {};

}  // namespace

TEST_P(ListRead, ToldApartFromAList) {
    testsupport::SimMac sim("intel-10.12-hfs");
    sim.attach("usb-exfat");
    const QString action = QLatin1String(GetParam().action);
    QVariantMap rule{{"Tool", "diskutil"}, {"Verb", "list"}, {"Action", action}, {"Times", 1}};
    if (action == "garbage") {
        rule.insert("Kind", "truncated");
    } else if (action == "delay") {
        rule.insert("DelayMs", 300);
    } else if (action == "hang") {
        disk::setLookupDeadlineForTesting(std::chrono::seconds(5));
    }
    sim.addFault(rule);
    CVolumeMgr().changeIValue();
    std::optional<jobs::VolumeList::Listing> listing;
    jobs::VolumeList::systemEnumerator()->enumerate([&](jobs::VolumeList::Listing read) { listing = read; });
    ASSERT_TRUE(testsupport::waitUntil([&] { return listing.has_value(); }, 60000)) << "the enumeration";
    EXPECT_EQ(listing->outcome, GetParam().outcome);
    EXPECT_EQ(listing->volumes.size(), GetParam().outcome == Outcome::Read ? 2u : 0u);
}

// A list printed before a failing exit is a list: the runner reads what the tool printed.
INSTANTIATE_TEST_SUITE_P(
    Actions, ListRead,
    ::testing::Values(ListRow{"exit", Outcome::Unreadable}, ListRow{"effectThenExit", Outcome::Read},
                      ListRow{"hang", Outcome::Unreadable}, ListRow{"delay", Outcome::Read},
                      ListRow{"garbage", Outcome::Unreadable}, ListRow{"empty", Outcome::Unreadable},
                      ListRow{"signal", Outcome::Unreadable}),
    [](const auto& param) { return std::string(param.param.action); });
