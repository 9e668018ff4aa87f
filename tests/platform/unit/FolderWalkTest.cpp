/*
 * Drives FolderWalk over small trees made under a simulated root and checks, through a recording
 * visitor, the order of enter, visit, leave, failed and vanished events, whether the walk call
 * reports done, and whether the walk keeps a failure. Each table row prepares the tree and the
 * Recorder, then makes one call on a walk begun in "/Src". Where sibling order is not fixed, an
 * expected event can be an anchored pattern instead of exact text. A second test builds a chain
 * 2500 folders deep under a 256-file limit. It copies the chain with TreeCopy, walks the copy and
 * removes both chains, checking that open descriptors stay below 100 at every folder entered.
 */
#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/FolderWalk.h"
#include "platform/PropertyList.h"
#include "platform/ReadablePath.h"
#include "platform/TreeCopy.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iterator>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using platform::Folder;
using platform::FolderWalk;

// Counts open descriptors by listing /proc/self/fd, so it needs a /proc file system. The
// descriptor that the listing itself holds open is part of the count.
long openDescriptors() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                         std::filesystem::directory_iterator());
}

// A tree below "/Src" made by the bytes of its names, parents first: a name ending in "/" is a folder.
void make(const testsupport::TempSimRoot& mac, std::initializer_list<const char*> names) {
    // Entries are made in the order given, so a folder must come before anything inside it. An
    // entry whose parent is missing makes mkdir or open fail, and the assertion names it.
    // ASSERT_EQ in this void helper returns only from make, not from the calling test.
    for (const char* name : names) {
        // The host prefix is encoded to bytes and the raw name is appended after it, so a name
        // that is not valid text reaches the file system byte for byte.
        const QByteArray path = QFile::encodeName(mac.host("/Src/")) + name;
        // Both branches give 0 on success. If open fails, close receives -1, fails in turn and
        // returns -1, so the assertion catches it.
        const int made = path.endsWith('/') ? ::mkdir(path.constData(), 0755)
                                            : ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
        ASSERT_EQ(made, 0) << name;
    }
}

// What a walk meets, in order, by readable path; a visit fails with EIO where `fail` says.
class Recorder : public FolderWalk::Visitor {
public:
    // Each visit increments visits. Once the count reaches stopAfter, the walk is told to stop
    // before its next entry.
    bool goOn() override { return visits < stopAfter; }
    int visit(const FolderWalk::Entry& entry) override {
        ++visits;
        note("visit", entry);
        // EIO fails the entry whose name equals fail, or every entry when fail is "*". A result of
        // 0 lets the walk continue.
        return fail == "*" || fail == entry.name ? EIO : 0;
    }
    int enter(const FolderWalk::Entry& entry, Folder& /*inner*/,
              std::optional<Folder>& /*companion*/) override {
        note("enter", entry);
        // The sample is taken at every folder entered, so mostOpen ends as the peak seen at any
        // depth.
        mostOpen = std::max(mostOpen, openDescriptors());
        // This hook runs while the folder is open, after the descriptor sample. A row can use it
        // to change the tree during the walk.
        if (entered) {
            entered();
        }
        return 0;
    }
    int leave(const FolderWalk::Entry& entry, Folder& /*inner*/, Folder* /*companion*/) override {
        note("leave", entry);
        return 0;
    }
    bool failed(const platform::PathFailure& failure) override {
        events << "failed " + failure.text();
        // The return value decides whether the walk continues after this failure. The two failure
        // rows differ only in this value.
        return goOnAfterFailure;
    }
    void vanished(const std::string& path) override { events << "vanished " + platform::readablePath(path); }

    void note(const char* what, const FolderWalk::Entry& entry) {
        // Entries are named by full path through readablePath, which is why raw bytes appear as
        // escapes such as \xE9 in the expected lists.
        events << QLatin1String(what) + ' ' + platform::readablePath(entry.folder.nativePathOf(entry.name));
    }

    QStringList events;
    int visits = 0;
    // Large enough that no tree in these tests reaches it.
    int stopAfter = 1 << 30;
    std::string fail;
    bool goOnAfterFailure = false;
    // Holds the largest count seen by enter, and is read by the depth test.
    long mostOpen = 0;
    std::function<void()> entered;
};

// `events` in order: each exactly as written, or, after a "~", matching the pattern that follows.
struct WalkCase {
    const char* name;
    std::function<void(const testsupport::TempSimRoot&, Recorder&)> prepare;
    std::function<bool(FolderWalk&)> run;  // on a walk standing in "/Src"
    bool done;
    bool failed;  // the walk names a failure: a cancel is none
    QStringList events;
    friend void PrintTo(const WalkCase& row, std::ostream* out) { *out << row.name; }
};

class Walk : public testing::TestWithParam<WalkCase> {};

// The lambda captures only the pointer, so name must outlive the row, as a string literal does.
std::function<bool(FolderWalk&)> walking(const char* name) {
    return [name](FolderWalk& walk) { return walk.walk(name); };
}

bool matches(const QString& event, const QString& expected) {
    // A leading "~" makes the rest an anchored regular expression that has to match the whole
    // event. For example, "~visit /Src/one/[xy]" matches "visit /Src/one/x" but not "visit
    // /Src/one/xy".
    return expected.startsWith('~') ? QRegularExpression(QRegularExpression::anchoredPattern(expected.mid(1)))
                                          .match(event)
                                          .hasMatch()
                                    : event == expected;
}

}  // namespace

TEST_P(Walk, MeetsEachEntryOnceAndEndsAsItSays) {
    const testsupport::TempSimRoot mac;
    // "/Src" has to exist before prepare creates entries in it and before Folder::open is called.
    ASSERT_TRUE(QDir().mkpath(mac.host("/Src")));
    Recorder recorder;
    // prepare runs before the folder is opened and the walk begun, so any tree or simulated state
    // it writes is already in place.
    GetParam().prepare(mac, recorder);
    auto folder = Folder::open("/Src");
    ASSERT_TRUE(folder);
    FolderWalk walk(recorder);
    walk.begin(*folder);
    EXPECT_EQ(GetParam().run(walk), GetParam().done);
    const QStringList& expected = GetParam().events;
    // Sizes are compared first because the three-iterator std::equal reads as many expected items
    // as there are events.
    EXPECT_TRUE(recorder.events.size() == expected.size() &&
                std::equal(recorder.events.begin(), recorder.events.end(), expected.begin(), matches))
        << recorder.events.join('\n').toStdString();
    // A cancel makes run return false without keeping a failure, so the failure is checked apart
    // from the return value.
    EXPECT_EQ(walk.failure().has_value(), GetParam().failed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Walk,
    testing::Values(
        WalkCase{"namesThatAreNotUtf8KeepTheirBytes",
                 [](const auto& mac, Recorder& r) {
                     // Both names carry a raw non-ASCII byte. The file's visit fails and
                     // goOnAfterFailure stays false, so run returns false, yet the entered folder
                     // is still left.
                     make(mac, {"d\xe9/", "d\xe9/caf\xe9"});
                     r.fail = "caf\xe9";
                 },
                 walking("d\xe9"),
                 false,
                 true,
                 {"enter /Src/d\\xE9", "visit /Src/d\\xE9/caf\\xE9",
                  "failed /Src/d\\xE9/caf\\xE9: Input/output error", "leave /Src/d\\xE9"}},
        WalkCase{"anEntryThatVanishesMeanwhileIsLeftOut",
                 [](const auto& mac, Recorder& r) {
                     make(mac, {"docs/", "docs/a", "docs/b"});
                     // b is unlinked only after docs is entered, so the walk can list b and then
                     // find it gone. That is reported as vanished, not as a failure, and the walk
                     // still ends done; the two patterns accept either order.
                     r.entered = [&mac] { ::unlink(QFile::encodeName(mac.host("/Src/docs/b")).constData()); };
                 },
                 walking("docs"),
                 true,
                 false,
                 {"enter /Src/docs", "~visit /Src/docs/a|vanished /Src/docs/b",
                  "~visit /Src/docs/a|vanished /Src/docs/b", "leave /Src/docs"}},
        WalkCase{"aChosenEntryThatIsGoneFailsNamingIt",
                 [](const auto&, Recorder&) {},
                 walking("gone"),
                 false,
                 true,
                 {"failed /Src/gone: No such file or directory"}},
        WalkCase{"aFailureEndsTheWalkUnlessTheVisitorGoesOn",
                 [](const auto& mac, Recorder& r) {
                     make(mac, {"one/", "one/x", "one/y"});
                     // Every visit fails. With goOnAfterFailure false, only the first of x and y
                     // is visited, and which one comes first depends on the listing order.
                     r.fail = "*";
                 },
                 walking("one"),
                 false,
                 true,
                 {"enter /Src/one", "~visit /Src/one/[xy]", "~failed /Src/one/[xy]: Input/output error",
                  "leave /Src/one"}},
        WalkCase{"andGoesOnWhenTheVisitorSaysSo",
                 [](const auto& mac, Recorder& r) {
                     make(mac, {"one/", "one/x", "one/y"});
                     r.fail = "*";
                     // Now both children are visited and both fail, but run still returns false
                     // and a failure is kept.
                     r.goOnAfterFailure = true;
                 },
                 walking("one"),
                 false,
                 true,
                 {"enter /Src/one", "~visit /Src/one/[xy]", "~failed /Src/one/[xy]: Input/output error",
                  "~visit /Src/one/[xy]", "~failed /Src/one/[xy]: Input/output error", "leave /Src/one"}},
        WalkCase{"aCancelStopsBeforeTheNextEntryAndLeavesWhatItEntered",
                 [](const auto& mac, Recorder& r) {
                     make(mac, {"top/", "top/in/", "top/in/a", "top/in/b", "top/in/c"});
                     // The first visit raises visits to stopAfter, so exactly one of a, b and c is
                     // met. Each folder entered is still left, innermost first, and the cancel
                     // keeps no failure.
                     r.stopAfter = 1;
                 },
                 walking("top"),
                 false,
                 false,
                 {"enter /Src/top", "enter /Src/top/in", "~visit /Src/top/in/[abc]", "leave /Src/top/in",
                  "leave /Src/top"}},
        WalkCase{"anotherVolumeMountedInsideIsNotEntered",
                 [](const auto& mac, Recorder&) {
                     make(mac, {"home/", "home/notes", "home/Net/", "home/Net/remote"});
                     const QVariantMap net{{"MountPoint", "/Src/home/Net"}};
                     const QVariantMap disk{{"Partitions", QVariantList{net}}};
                     // The simulated disk state lists a partition mounted at /Src/home/Net. The
                     // walk therefore passes over that folder with no event at all, while notes
                     // beside it is visited.
                     mac.writeFile("/.sim/state.plist",
                                   platform::PropertyList::toXml(QVariantMap{{"Disks", QVariantList{disk}}}));
                 },
                 walking("home"),
                 true,
                 false,
                 {"enter /Src/home", "visit /Src/home/notes", "leave /Src/home"}},
        WalkCase{"movingGoesUpOnlyAsFarAsTheWaysDiffer",
                 [](const auto& mac, Recorder&) {
                     make(mac, {"a/", "a/b/", "a/c/", "a/file"});
                 },
                 [](FolderWalk& walk) {
                     // Moving from a/b to a/c leaves only b and enters c, keeping a open, as the
                     // events show. finish then leaves c and a.
                     const bool ways = walk.moveTo({"a", "b"}) && walk.moveTo({"a", "c"}) && walk.finish();
                     // a is entered again and the move then fails below the file with ENOTDIR.
                     // That leaves depth 1, a kept failure, and a final enter with no leave.
                     const bool intoAFile = walk.moveTo({"a", "file", "x"});
                     return ways && !intoAFile && walk.depth() == 1 && walk.failure()->error == ENOTDIR;
                 },
                 true,
                 true,
                 {"enter /Src/a", "enter /Src/a/b", "leave /Src/a/b", "enter /Src/a/c", "leave /Src/a/c",
                  "leave /Src/a", "enter /Src/a"}}),
    [](const auto& row) { return std::string(row.param.name); });

namespace {

// Lowers the limit of open files for the life of the object.
class FewerDescriptors {
public:
    explicit FewerDescriptors(rlim_t limit) {
        ::getrlimit(RLIMIT_NOFILE, &old_);
        struct rlimit lower = old_;
        lower.rlim_cur = limit;
        EXPECT_EQ(::setrlimit(RLIMIT_NOFILE, &lower), 0);
    }
    FewerDescriptors(const FewerDescriptors&) = delete;
    FewerDescriptors& operator=(const FewerDescriptors&) = delete;
    ~FewerDescriptors() { ::setrlimit(RLIMIT_NOFILE, &old_); }

private:
    // Zeroed until the constructor fills it from getrlimit.
    struct rlimit old_ {};
};

}  // namespace

// Deeper than any path can name, and than 256 open files would allow two folders a level.
TEST(WalkDepth, ACopyAndARemovalOfAChainDeeperThanAnyPathHoldFewDescriptors) {
    // If the walks held a descriptor per level, a chain this deep would run into the 256-file
    // limit set below.
    constexpr int kDepth = 2500;
    const testsupport::TempSimRoot mac;
    ASSERT_TRUE(testsupport::makeChain(mac.host("/Src/chain"), kDepth, "end"));
    ASSERT_TRUE(QDir().mkpath(mac.host("/Copy")));
    // The limit is set only after the chain and /Copy exist, so setup is not limited. It lasts to
    // the end of the test, removals included.
    const FewerDescriptors limit(256);
    auto source = Folder::open("/Src");
    auto copy = Folder::open("/Copy");
    ASSERT_TRUE(source && copy);
    platform::TreeCopy copier(copy->identity(), false);
    FolderWalk copying(copier);
    // The copy root is passed to begin next to the source root, and TreeCopy is the visitor for
    // this walk.
    copying.begin(*source, &*copy);
    // When the walk fails, the message shows the errno the walk kept, or 0 if it kept none.
    EXPECT_TRUE(copying.walk("chain")) << (copying.failure() ? copying.failure()->error : 0);

    Recorder recorder;
    FolderWalk walk(recorder);
    walk.begin(*copy);
    EXPECT_TRUE(walk.walk("chain"));
    // Exactly kDepth + 1 enters, plus one visit of the file named end, show that the copy reaches
    // the bottom of the chain.
    EXPECT_EQ(recorder.events.filter(QRegularExpression("^enter ")).size(), kDepth + 1);
    EXPECT_EQ(recorder.events.filter(QRegularExpression("^visit .*/end$")).size(), 1);
    // mostOpen is sampled at every level, so a peak under 100 shows that the descriptors held do
    // not grow with depth.
    EXPECT_LT(recorder.mostOpen, 100);
    for (const char* chain : {"/Src/chain", "/Copy/chain"}) {
        // FileSystem::remove is given simulated paths, and each one is then checked to be gone on
        // the host.
        EXPECT_TRUE(platform::FileSystem::remove(chain)) << chain;
        EXPECT_FALSE(QFileInfo::exists(mac.host(chain))) << chain;
    }
}
