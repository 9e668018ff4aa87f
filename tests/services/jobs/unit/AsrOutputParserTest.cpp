/*
 * Checks how jobs::AsrOutputParser turns the restore tool's output into events and a verdict. The
 * parse helper feeds chunks to feed() in order, collects each call's events, calls finish() to
 * flush what is left, and only then reads bothPassesEnded() and lastWords(). The tests compare one
 * whole transcript with the same transcript cut at every byte, and check the single prompt, passes
 * broken by system messages, the verdict on short or failing output, linear time on hostile input,
 * and when a step's text first shows.
 */
#include "services/jobs/AsrOutputParser.h"

#include <QList>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <functional>
#include <ostream>

using Event = jobs::AsrOutputParser::Event;
using Kind = jobs::AsrOutputParser::Event::Kind;

// gtest calls this to print an Event in a failure message. The kind's name is looked up by its
// integer value in this table, followed by the step, tag, pass and text.
void PrintTo(const Event& event, std::ostream* out) {
    static const char* const kinds[] = {"Prompt", "Step", "Label", "Tag"};
    *out << kinds[static_cast<int>(event.kind)] << '(' << event.step << ',' << event.tag << ',' << event.pass
         << ",\"" << event.text.toStdString() << "\")";
}

namespace {

// What the restore tool prints for a clone onto an APFS target, the prompt answered; the target's path holds
// a two-byte character so that splits can fall inside it.
const QByteArray kProgress = "....10....20....30....40....50....60....70....80....90....100\n";
// Two passes follow the prompt, "Replicating" and then "Verifying", each with the ten numbers of
// kProgress. The expected events name both passes "Cloning...".
const QByteArray kTranscript =
    "\tValidating target...done\n\tValidating source...done\n"
    "\tErase contents of /dev/disk5s1 (/Volumes/Syst\xc3\xa8me)? [ny]: \n"
    "\tValidating sizes...done\n\tReplicating  " +
    kProgress + "\tVerifying  " + kProgress +
    "\tRestored target device is /dev/disk5s1.\n"
    "\tRemounting target volume...done\nRestore completed successfully.\n";

Event step(int s) {
    return Event::stepTo(s);
}
Event label(const char* text) {
    return Event::label(QString::fromUtf8(text));
}
Event tag(int t, int pass) {
    return Event::tagOf(t, pass);
}

// The events the whole of kTranscript must give. "Validating target" and "Validating source" also
// move the step to 3 and 4, while "done" and the blank after the prompt give nothing. The first
// pass alone brings step 5.
std::vector<Event> expectedTranscriptEvents() {
    std::vector<Event> events{step(3),
                              label("Validating target..."),
                              step(4),
                              label("Validating source..."),
                              Event::prompt(),
                              label("Validating sizes..."),
                              label("Cloning..."),
                              step(5)};
    // One tag for each number of a pass: "....10" gives tag(1, 1) and "....100" gives tag(10, 1).
    for (int t = 1; t <= 10; ++t) {
        events.push_back(tag(t, 1));
    }
    events.push_back(label("Cloning..."));
    for (int t = 1; t <= 10; ++t) {
        events.push_back(tag(t, 2));
    }
    events.push_back(label("Restored target device is /dev/disk5s1."));
    events.push_back(label("Remounting target volume..."));
    events.push_back(label("Restore completed successfully."));
    return events;
}

struct Parsed {
    std::vector<Event> events;
    bool bothPassesEnded = false;
    QString lastWords;
};

// finish() must come before the verdict is read, since a last line without a line feed, as in
// lastHundredWithoutLineEnd, only counts once it is flushed.
Parsed parse(const QList<QByteArray>& chunks) {
    jobs::AsrOutputParser parser;
    Parsed parsed;
    for (const QByteArray& chunk : chunks) {
        const auto events = parser.feed(chunk);
        parsed.events.insert(parsed.events.end(), events.begin(), events.end());
    }
    const auto rest = parser.finish();
    parsed.events.insert(parsed.events.end(), rest.begin(), rest.end());
    parsed.bothPassesEnded = parser.bothPassesEnded();
    parsed.lastWords = parser.lastWords();
    return parsed;
}

// The last piece may be shorter: 10 bytes in pieces of 3 give 3, 3, 3 and 1. An empty text gives
// no chunks.
QList<QByteArray> inPiecesOf(const QByteArray& text, qsizetype size) {
    QList<QByteArray> chunks;
    for (qsizetype i = 0; i < text.size(); i += size) {
        chunks.append(text.mid(i, size));
    }
    return chunks;
}

TEST(AsrOutputParser, ReadsACloneTranscript) {
    const Parsed parsed = parse({kTranscript});
    EXPECT_EQ(parsed.events, expectedTranscriptEvents());
    EXPECT_TRUE(parsed.bothPassesEnded);
}

// The pipe may cut the output anywhere, in the middle of "[ny]", of "100" or of a character, or hand it over
// whole: the verdict and every report stay the same.
TEST(AsrOutputParser, GivesTheSameEventsWhereverThePipeCutsTheOutput) {
    const std::vector<Event> expected = expectedTranscriptEvents();
    // The cut runs up to the size itself, so cut 0 feeds an empty first chunk and the last cut an
    // empty second one.
    for (qsizetype cut = 0; cut <= kTranscript.size(); ++cut) {
        const Parsed parsed = parse({kTranscript.left(cut), kTranscript.mid(cut)});
        ASSERT_EQ(parsed.events, expected) << "cut at " << cut;
        ASSERT_TRUE(parsed.bothPassesEnded) << "cut at " << cut;
    }
    // Pieces of 1 byte split every two-byte character, every "[ny]" and every "100".
    for (const qsizetype size : {1, 2, 3, 5, 7, 64}) {
        const Parsed parsed = parse(inPiecesOf(kTranscript, size));
        EXPECT_EQ(parsed.events, expected) << "pieces of " << size;
        EXPECT_TRUE(parsed.bothPassesEnded);
    }
}

TEST(AsrOutputParser, AnswersThePromptOnce) {
    // The mark is split after "[n". The second "[ny]: " on a later line must not give a second
    // prompt event.
    const Parsed parsed =
        parse({"\tErase contents of /dev/disk5s1 (/V)? [n", "y]: ", "\n", "again? [ny]: \n"});
    EXPECT_EQ(std::count(parsed.events.begin(), parsed.events.end(), Event::prompt()), 1);
    EXPECT_EQ(parsed.events.front(), Event::prompt()) << "at the moment the mark is complete";
}

// Without an echo of the answer the tool may go on on the prompt's line, and a message of the system may cut
// a pass's line: the passes still count.
TEST(AsrOutputParser, APassStaysWholeOnThePromptsLineAndAcrossAnInterleavedMessage) {
    // The kernel's lines hold digits ("1455", "5", "22") that must not count as a pass's numbers.
    // The pass's numbers go on after each interruption.
    const QByteArray cutPass =
        "\tReplicating  ....10....20nx_kernel_mount:1455: : checkpoint search: largest xid 5, best xid 5 @ "
        "1\n"
        "....30....40....50\nfailed to get properties for device disk5, error = 22\n"
        "....60....70....80....90....100\n";
    const Parsed parsed = parse(inPiecesOf(
        "\tErase contents of /dev/disk5s1 (/V)? [ny]: " + cutPass + "\tVerifying  " + kProgress, 3));
    // With no "Validating" lines before it, the prompt comes first. Only the first pass brings
    // step 5, and the second pass only repeats the label.
    std::vector<Event> expected{Event::prompt(), label("Cloning..."), step(5)};
    for (int pass = 1; pass <= 2; ++pass) {
        for (int t = 1; t <= 10; ++t) {
            expected.push_back(tag(t, pass));
        }
        if (pass == 1) {
            expected.push_back(label("Cloning..."));
        }
    }
    EXPECT_EQ(parsed.events, expected);
    EXPECT_TRUE(parsed.bothPassesEnded);
}

struct VerdictRow {
    const char* name;
    QList<QByteArray> chunks;
    bool bothPassesEnded;
    QString lastWords;  // beyond the steps, their "done" and the passes' dots and numbers
};

class Verdicts : public ::testing::TestWithParam<VerdictRow> {};

TEST_P(Verdicts, CountOnlyTheHundredsOfTheCopyPassesAndKeepTheLastWords) {
    const Parsed parsed = parse(GetParam().chunks);
    EXPECT_EQ(parsed.bothPassesEnded, GetParam().bothPassesEnded);
    EXPECT_EQ(parsed.lastWords, GetParam().lastWords);
}

// The rows trace these rules. "10" and "0" in two chunks still make a hundred, while a hundred
// outside a pass counts for nothing but can be the last words. Controls are dropped or blanked
// ("\x1b[31m" shows as " [31m", and BEL with a tab becomes one space) while markup stays as text.
// 300 letters are kept as 199 plus an ellipsis character, and a binary line leaves the last words
// as they were.
INSTANTIATE_TEST_SUITE_P(
    AsrOutputParser, Verdicts,
    ::testing::Values(
        VerdictRow{"onePassOnly", {"\tReplicating  " + kProgress}, false, ""},
        VerdictRow{"hundredSplitInTwo", {"\tReplicating  ....10", "0\n\tVerifying  ....1", "00"}, true, ""},
        VerdictRow{"tenIsNoHundred", {"\tReplicating  ....10\n\tVerifying  ....10\n"}, false, ""},
        VerdictRow{"hundredsOutsideAPass",
                   {"\tValidating target...100\nRestored target device is /dev/disk100.\n100\n100\n"},
                   false,
                   "100"},
        VerdictRow{"lastHundredWithoutLineEnd", {"\tRestoring  ....100\n\tVerifying  ....100"}, true, ""},
        VerdictRow{
            "failureAfterAStep",
            {"\tValidating sizes...", "Could not restore - Target is too small\n\tVerifying  ....10\n"},
            false,
            "Could not restore - Target is too small"},
        VerdictRow{"failureInAPass",
                   {"\tReplicating  ....10....2", "0Could not restore - Input/output error"},
                   false,
                   "Could not restore - Input/output error"},
        VerdictRow{"successLines", {kTranscript}, true, "Restore completed successfully."},
        VerdictRow{"controlsAndMarkup",
                   {"\tasr: <b>\x1b[31mbad\x07\tdisk</b> \n\tValidating x...\ndone\n"},
                   false,
                   "asr: <b> [31mbad disk</b>"},
        VerdictRow{
            "cutAtItsLength", {QByteArray(300, 'w') + "\n"}, false, QString(199, u'w') + QChar(0x2026)},
        VerdictRow{"binaryLineSaysNothing",
                   {"\tCould not restore\n\xff\xfe\xc3\x28\xa0\xa1\x00\xf0\x28\x8c\xbc\x80\n"},
                   false,
                   "Could not restore"}),
    [](const ::testing::TestParamInfo<VerdictRow>& row) { return row.param.name; });

struct HostileRow {
    const char* name;
    QList<QByteArray> chunks;
    std::vector<Event> expected;
};

void PrintTo(const HostileRow& row, std::ostream* out) {
    *out << row.name;
}

class HostileOutput : public ::testing::TestWithParam<HostileRow> {};

// The processor time this thread has used: unlike the wall clock, the machine's other work adds nothing.
std::chrono::nanoseconds threadCpuTime() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // The timespec's seconds and nanoseconds are added into one duration.
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Output no asr prints: read in time linear in its length (a quadratic reading of a megabyte takes
// minutes), its valid text kept.
TEST_P(HostileOutput, ReadsInLinearTimeAndKeepsTheValidText) {
    // Only the parse between the two readings is timed. The 10000 ms bound is far above linear
    // time and far below a quadratic reading of a megabyte.
    const auto start = threadCpuTime();
    EXPECT_EQ(parse(GetParam().chunks).events, GetParam().expected);
    const auto used = std::chrono::duration_cast<std::chrono::milliseconds>(threadCpuTime() - start);
    EXPECT_LT(used.count(), 10000) << "milliseconds of processor time";
}

// 1 << 20 is 1048576 blanks, with no line feed.
const QByteArray kMegabyteOfBlanks = QByteArray(1 << 20, ' ');

// In wordsAndBlanks, "a " repeated 2048 times is 4096 bytes, kept as 4095 once trimmed. A megabyte
// of 1s gives no tag, so only "....10" counts as tag(1, 1). "\xef\xbf\xbd" is U+FFFD in UTF-8:
// each byte that cannot be decoded becomes one, while "\xc3" and "\xa8" in two chunks still join
// into one character.
INSTANTIATE_TEST_SUITE_P(
    AsrOutputParser, HostileOutput,
    ::testing::Values(HostileRow{"blanksWithoutLineFeed", {kMegabyteOfBlanks}, {}},
                      HostileRow{"blanksBeforeAStep",
                                 {kMegabyteOfBlanks + "Validating target...done\n"},
                                 {step(3), label("Validating target...")}},
                      // A line is kept up to its limit only.
                      HostileRow{"wordsAndBlanks",
                                 {QByteArray("a ").repeated(1 << 19) + "\n"},
                                 {Event::label(QString(QByteArray("a ").repeated(2048).trimmed()))}},
                      HostileRow{"blanksInAPass",
                                 {"\tRestoring  " + kMegabyteOfBlanks + "....100\n"},
                                 {label("Cloning..."), step(5), tag(10, 1)}},
                      HostileRow{"digitsInAPass",
                                 {"\tRestoring  ...." + QByteArray(1 << 20, '1') + "....10\n"},
                                 {label("Cloning..."), step(5), tag(1, 1)}},
                      HostileRow{"invalidUtf8",
                                 {"\tValidating \xff\xfe target...done\nVolume \xc3", "\xa8\x80 ok\n"},
                                 {label("Validating \xef\xbf\xbd\xef\xbf\xbd target..."),
                                  label("Volume \xc3\xa8\xef\xbf\xbd ok")}},
                      HostileRow{"invalidUtf8AtAPieceEnd",
                                 {"\tVolume a\xe2\xdf\xdf", "b\n"},
                                 {label("Volume a\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                                        "b")}}),
    [](const ::testing::TestParamInfo<HostileRow>& row) { return std::string(row.param.name); });

TEST(AsrOutputParser, ShowsNoTextFromTheFirstPassUntilTheSecondHasEnded) {
    // The text between the passes and after the second one is held back until the second pass has
    // ended. The third "Verifying" gives a "Cloning..." label but no tag, and "Still copying..."
    // never shows.
    const Parsed parsed = parse({"\tRestoring  ....50\nnoise between the passes\n\tVerifying  ....100\n",
                                 "\tStill copying...\n", "\tVerifying  ....100\n", "Done.\n"});
    const std::vector<Event> expected{label("Cloning..."), step(5),    tag(5, 1),
                                      label("Cloning..."), tag(10, 2), label("Cloning..."),
                                      label("Done.")};
    EXPECT_EQ(parsed.events, expected) << "a third pass gives no tag; the text after the second 100 shows";
}

TEST(AsrOutputParser, StepTextsShowWhenTheirEllipsisArrives) {
    jobs::AsrOutputParser parser;
    // feed() returns only the events that the given chunk completes, so two dots give nothing yet.
    EXPECT_TRUE(parser.feed("\tValidating target..").empty());
    EXPECT_EQ(parser.feed("."), (std::vector<Event>{step(3), label("Validating target...")}));
    EXPECT_TRUE(parser.feed("done\n\tRepartitioning target device").empty()) << "\"done\" changes nothing";
    // A step text with no known step number gives a label without a step event.
    EXPECT_EQ(parser.feed("...\n"), std::vector<Event>{label("Repartitioning target device...")});
    EXPECT_TRUE(parser.feed("\tRestored target device is /dev/disk5").empty());
    // finish() flushes the unterminated line as a label, even without its ellipsis.
    EXPECT_EQ(parser.finish(), std::vector<Event>{label("Restored target device is /dev/disk5")});
}

}  // namespace
