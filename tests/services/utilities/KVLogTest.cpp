/*
 * Tests the log writer's record format and file handling under a simulated root: each record is a
 * timestamp, two blanks and an escaped message on a line of its own, records add up across open
 * and close cycles, concurrent writers never mix their records, and the file is refused when
 * something other than the user's own regular file sits at its name. KVLog opens the file when it
 * needs to, so most tests never call KVInitLog; KVUninitLog closes it and may be called any number
 * of times. The fixture closes the log before and after each test, so no open handle carries into
 * another test's temporary root.
 */
#include "services/utilities/KVLog.h"

#include "tests/support/TestEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {

class LogFile : public ::testing::Test {
protected:
    void SetUp() override { KVUninitLog(); }
    void TearDown() override { KVUninitLog(); }

    // The host path of the log, read straight from disk.
    QString path() const { return sim_.host("/tmp/KorvelBootableDataRecovery.txt"); }
    QList<QByteArray> lines() const {
        QFile in(path());
        if (!in.open(QIODevice::ReadOnly)) {
            return {};
        }
        // A file ending in a line feed splits into an empty last element, which is checked and
        // then dropped; an empty file gives no records.
        QList<QByteArray> all = in.readAll().split('\n');
        EXPECT_TRUE(all.last().isEmpty()) << "every record ends with a line feed";
        all.removeLast();
        return all;
    }

    testsupport::TempSimRoot sim_;
};

// The date and time, exactly two blanks, then the message as the only capture.
const QRegularExpression kRecord(QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.*)$)"));

QString messageOf(const QByteArray& line) {
    const auto match = kRecord.match(QString::fromUtf8(line));
    // A line that does not match comes back tagged, so the comparison that fails shows the whole
    // line.
    return match.hasMatch() ? match.captured(1)
                            : QStringLiteral("<malformed: %1>").arg(QString::fromUtf8(line));
}

TEST_F(LogFile, EachRecordIsTimeTwoBlanksMessage) {
    EXPECT_EQ(KVLog("task %s after %d s", "terminated", 42), 0);
    EXPECT_EQ(KVLog("User cancel"), 0);
    // The message carries a line feed followed by a fake timestamp, an escape sequence, a tab and
    // two bytes before é; the expected text escapes each control byte as \xHH and leaves é as
    // UTF-8, so no fake record can start inside it.
    EXPECT_EQ(KVLog("volume %s", "a\n2024-01-01 00:00:00  b\x1b[31m\tc\xc2\x85\xc3\xa9"), 0);
    const auto records = lines();
    ASSERT_EQ(records.size(), 3);
    EXPECT_EQ(messageOf(records[0]), "task terminated after 42 s");
    EXPECT_EQ(messageOf(records[1]), "User cancel");
    EXPECT_EQ(messageOf(records[2]), R"(volume a\x0A2024-01-01 00:00:00  b\x1B[31m\x09c\xC2\x85é)")
        << "control characters are escaped, so a message is one record";
}

TEST_F(LogFile, RecordsOfEveryRunAccumulate) {
    ASSERT_EQ(KVInitLog(), 0);
    // A second open while the log is open also returns 0.
    EXPECT_EQ(KVInitLog(), 0) << "already open";
    KVLog("first run");
    EXPECT_EQ(KVUninitLog(), 0);
    EXPECT_EQ(KVUninitLog(), 0) << "closing twice is harmless";
    // Logging after the close reopens the file; two records in one file show it appends rather
    // than truncating.
    KVLog("second run");
    const auto records = lines();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(messageOf(records[1]), "second run");
}

TEST_F(LogFile, NullFormatAndLongMessages) {
    // A null format returns -1 and writes nothing.
    EXPECT_EQ(KVLog(nullptr), -1);
    const std::string longText(200000, 'x');
    EXPECT_EQ(KVLog("%s|", longText.c_str()), 0);
    const auto records = lines();
    ASSERT_EQ(records.size(), 1);
    // 200000 x's and the trailing bar make 200001 characters.
    EXPECT_EQ(messageOf(records[0]).size(), 200001) << "never cut at a buffer size";
}

TEST_F(LogFile, ConcurrentWritersNeverInterleaveRecords) {
    constexpr int kThreads = 8;
    constexpr int kRecords = 200;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kRecords; ++i) {
                KVLog("writer %d record %d %s", t, i, "...........................................");
                if (i == kRecords / 2 && t == 0) {
                    // Only thread 0 closes, once, at its record 100, while the other threads keep
                    // writing and their next records reopen the file.
                    KVUninitLog();  // closing while others write only makes the next record reopen
                }
            }
        });
    }
    for (auto& w : writers) {
        w.join();
    }
    const auto records = lines();
    // 8 threads times 200 records give 1600 lines; a lost record would show here.
    ASSERT_EQ(records.size(), kThreads * kRecords);
    // A message must match whole: a one-digit writer, a record number and exactly 43 dots, so a
    // piece of another record inside the line breaks the match.
    const QRegularExpression whole(QStringLiteral(R"(^writer \d record \d+ \.{43}$)"));
    for (const QByteArray& line : records) {
        ASSERT_TRUE(whole.match(messageOf(line)).hasMatch()) << line.toStdString();
    }
}

TEST_F(LogFile, RefusesALinkPlantedAtItsName) {
    const QString victim = sim_.host("/victim.txt");
    sim_.writeFile("/victim.txt", "untouched");
    // Writing the placeholder makes /tmp exist in the simulated root, so the link can be made at
    // the log's name.
    sim_.writeFile("/tmp/placeholder", "");
    ASSERT_TRUE(QFile::link(victim, path()));
    EXPECT_EQ(KVInitLog(), -1);
    // Logging through the link is refused too, and the victim keeps its text.
    EXPECT_EQ(KVLog("through the link"), -1);
    QFile in(victim);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), "untouched");

    // With the link removed, the next record makes a real file of its own, and that record is the
    // only line.
    QFile::remove(path());
    EXPECT_EQ(KVLog("once the link is gone"), 0) << "a later open succeeds";
    EXPECT_EQ(lines().size(), 1);
}

// The log lies in a folder everyone can write to: whatever another user put at its name first is never
// waited on, written to or left readable by others.
struct PlantedRow {
    const char* name;
    std::function<void(const QString& path)> plant;
    bool written;
};

void PrintTo(const PlantedRow& row, std::ostream* out) {
    *out << row.name;
}

class Planted : public LogFile, public ::testing::WithParamInterface<PlantedRow> {};

// The plant runs before any write, so what the writer finds at its name is exactly what the row
// made.
TEST_P(Planted, OnlyAFileOfTheUsersOwnIsWrittenAndOnlyTheUserReadsIt) {
    sim_.writeFile("/tmp/placeholder", "");
    GetParam().plant(path());
    // Logs on another thread, so a writer blocked opening a FIFO shows up as a timeout instead of
    // hanging the test.
    auto opened = std::async(std::launch::async, [] { return KVLog("a record"); });
    if (opened.wait_for(5s) != std::future_status::ready) {
        ADD_FAILURE() << "the writer waits for a reader";
        // Opening the FIFO for reading without blocking lets a blocked open for writing finish, so
        // the task can be joined.
        const int reader = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK);
        opened.wait();
        ::close(reader);
    }
    EXPECT_EQ(opened.get(), GetParam().written ? 0 : -1);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path()).constData(), &st), 0);
    if (GetParam().written) {
        // A file that is written ends with mode 0600, even one planted readable by others.
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        // value returns an empty array when there are no lines, so an empty log gives a malformed
        // message instead of an out-of-range read.
        EXPECT_EQ(messageOf(lines().value(lines().size() - 1)), "a record");
    } else {
        // A refused name must not have become a non-empty regular file of this user.
        EXPECT_FALSE(S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && st.st_size > 0) << "written into";
        // Nor may its mode have been set to 0600.
        EXPECT_NE(st.st_mode & 07777, 0600u) << "made private";
    }
}

INSTANTIATE_TEST_SUITE_P(
    LogFile, Planted,
    ::testing::Values(
        PlantedRow{"nothing", [](const QString&) {}, true},
        PlantedRow{"ownFileReadableByAll",
                   [](const QString& p) {
                       QFile f(p);
                       ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                       // The user's own file with read for others set is still written, but made
                       // private.
                       f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
                   },
                   true},
        PlantedRow{"fifo",
                   [](const QString& p) { ASSERT_EQ(::mkfifo(QFile::encodeName(p).constData(), 0666), 0); },
                   false},
        PlantedRow{"folder", [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p)); }, false},
        PlantedRow{
            "hardLinkToAFile",
            [](const QString& p) {
                const QString victim = QFileInfo(p).path() + "/victim";
                ASSERT_TRUE(QFile(victim).open(QIODevice::WriteOnly));
                // A second name for the user's own file shares its inode, so writing the log there
                // would also write into the victim.
                ASSERT_EQ(::link(QFile::encodeName(victim).constData(), QFile::encodeName(p).constData()), 0);
            },
            false},
        PlantedRow{"otherUsersFile",
                   [](const QString& p) {
                       QFile f(p);
                       ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                       f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::WriteOther);
                       // Giving the file to another user needs privilege; without it the row is
                       // skipped.
                       if (::chown(QFile::encodeName(p).constData(), 65534, 65534) != 0) {
                           GTEST_SKIP() << "only root can give a file to another user";
                       }
                   },
                   false}),
    [](const ::testing::TestParamInfo<PlantedRow>& row) { return std::string(row.param.name); });

}  // namespace
