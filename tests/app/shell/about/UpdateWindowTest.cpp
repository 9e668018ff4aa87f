/*
 * Exercises the update check and its window against a loopback web server. The fixture points the
 * network probe and the release description's address at that server. It writes a resource bundle
 * whose VersionCheck is 100, and it records opened addresses instead of opening them. A
 * KVCheckUpdateWindowController window starts the check. Tests poll which of its five views is
 * visible once the checking view hides, and compare it with the outcome expected for each served
 * description, failed fetch or way of closing. The fetch limit and fade duration are shortened,
 * then restored in the fixture's destructor after the global queue has drained.
 */
#include "app/shell/KVCheckUpdateWindowController.h"
#include "app/shell/TCPreferenceWindowController.h"
#include "app/shell/UpdateCheck.h"
#include "platform/Bundle.h"
#include "platform/Dispatch.h"
#include "platform/PropertyList.h"
#include "platform/Workspace.h"
#include "services/utilities/KVPublicUtilities.h"
#include "tests/support/TestEnv.h"
#include "tests/support/kit/UserInput.h"
#include "tests/support/shell/ShellTestSupport.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/TCImageWindow.h"
#include "ui-kit/windows/WindowFade.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

using namespace std::chrono_literals;

// The fetch limit given to the check. A never-answered fetch must take at least this long, and the
// close test waits twice this.
constexpr auto kLimit = 300ms;

// A web server on the loopback address, served by the test's event loop; a path without an answer is never
// answered, and a path streamed is answered with an endless body, sent as fast as the client takes it.
class LocalWebServer {
public:
    // Listens on a free loopback port. Each connection is answered from the tables below when its
    // first request data arrives.
    LocalWebServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* socket = server_.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                // The request line splits on spaces into method, path and protocol, so "GET /probe
                // HTTP/1.1" yields "/probe"; value(1) gives an empty path when there is no second
                // field.
                const QString path = QString::fromLatin1(socket->readAll().split(' ').value(1));
                // Counted on every readyRead, which is what the tests read as the number of
                // requests to a path.
                requests[path] += 1;
                // Streamed paths are checked first. A path in neither table gets no reply and its
                // connection stays open, which is how "never answered" is served.
                if (streamed_.contains(path)) {
                    stream(socket, streamed_.value(path));
                } else if (answers_.contains(path)) {
                    socket->write(answers_.value(path));
                    socket->disconnectFromHost();
                }
            });
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    // Builds a complete response with the given status, a placeholder reason phrase, an exact
    // Content-Length and Connection: close.
    void answer(const QString& path, int status, const QByteArray& body) {
        answerWith(path, "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
    }
    // The answer as it goes on the wire, then the connection closed.
    void answerWith(const QString& path, const QByteArray& raw) { answers_[path] = raw; }
    // An answer that announces `announced` bytes (nothing when negative) and sends data until the client
    // goes.
    void streamAnswer(const QString& path, qint64 announced) { streamed_[path] = announced; }
    QHash<QString, int> requests;

private:
    // A negative length sends an HTTP/1.0 head with no Content-Length, so the body ends only when
    // the connection closes; otherwise the announced length is sent however much really follows.
    static void stream(QTcpSocket* socket, qint64 announced) {
        socket->write(announced < 0 ? QByteArray("HTTP/1.0 200 X\r\n\r\n")
                                    : "HTTP/1.1 200 X\r\nContent-Length: " + QByteArray::number(announced) +
                                          "\r\n\r\n");
        // Keeps the write buffer topped up in 64 KiB chunks until 1 MiB is pending, for example
        // sixteen chunks from empty. It stops once the socket is no longer connected.
        const auto more = [socket] {
            const QByteArray chunk(64 * 1024, 'x');
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   socket->bytesToWrite() < 1024 * 1024) {
                socket->write(chunk);
            }
        };
        // Rerun after every write, so the body refills as fast as the client drains it. The socket
        // as context drops the connection with the socket.
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        more();
    }

    QTcpServer server_;
    // Raw responses by path, sent once and followed by a disconnect.
    QHash<QString, QByteArray> answers_;
    // Announced length by path for endless answers; a negative value means no length.
    QHash<QString, qint64> streamed_;
};

// A bundle whose "VersionCheck" is 100, with the probe and the release description on the test's own server;
// addresses opened are recorded, the fetch's limit and the fades shortened.
class UpdateCheckTest : public ::testing::Test {
protected:
    // The probe answers 200, so the check goes on to fetch the description at /Tavrun.plist of
    // this server. No answer is registered for that path until a test serves one.
    UpdateCheckTest() {
        server.answer("/probe", 200, "up");
        KVPublicUtilities::setNetworkProbeURLForTesting(server.url("/probe"));
        writePrivateData(server.url("/Tavrun.plist").toString());
        platform::Bundle::setResourcesFolderForTesting(resources.path());
        platform::Workspace::setOpenURLForTesting(
            [this](const QUrl& url) { return opened.append(url), true; });
        shell::UpdateCheck::setFetchLimitForTesting(kLimit);
        kit::WindowFade::setDurationForTesting(250);  // long enough to be seen running on a busy machine
    }
    // Waits for queued background work to finish before the hooks are reset, so that work still
    // sees the test settings.
    ~UpdateCheckTest() override {
        EXPECT_TRUE(testsupport::waitUntil(
            [] { return platform::waitForGlobalQueue(std::chrono::milliseconds::zero()); }));
        kit::WindowFade::setDurationForTesting(0);
        shell::UpdateCheck::setFetchLimitForTesting(0ms);
        platform::Workspace::setOpenURLForTesting({});
        platform::Bundle::setResourcesFolderForTesting({});
    }

    // Writes the bundle's private data: VersionCheck 100 and an IniURL under "en". The ASSERT only
    // returns from this helper.
    void writePrivateData(const QString& iniURL) {
        QFile file(resources.filePath("PrivateData.plist"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(platform::PropertyList::toXml(
            QVariantMap{{"VersionCheck", 100}, {"en", QVariantMap{{"IniURL", iniURL}}}}));
    }
    // Serves the description as an XML property list with status 200.
    void serve(const QVariantMap& description) {
        server.answer("/Tavrun.plist", 200, platform::PropertyList::toXml(description));
    }
    // The view shown once the check has left "checking" (or "checking" when it does not in time).
    static QString settledView(KVCheckUpdateWindowController& update, int timeoutMs = 10000) {
        // The wait's result is ignored: on timeout the views are read as they are, which is how
        // "checking" is returned.
        testsupport::waitUntil([&] { return update.checkProgressView()->isHidden(); }, timeoutMs);
        QStringList shown;
        for (const auto& [view, name] : {std::pair{update.checkProgressView(), "checking"},
                                         {update.noNetworkView(), "no network"},
                                         {update.noUpdateView(), "no update"},
                                         {update.unreadableView(), "unreadable"},
                                         {update.haveUpdateView(), "update"}}) {
            // Hidden views leave empty strings that are removed below, so one visible view gives,
            // for example, "no update", and two give "checking + update".
            shown.append(view->isHidden() ? QString() : QString(name));
        }
        shown.removeAll(QString());
        return shown.join(" + ");
    }
    // Shows the window and waits until it is exposed, so the saved image is of a painted window.
    static void screenshot(KVCheckUpdateWindowController& update, const QString& name) {
        update.window()->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(update.window()));
        shelltest::saveScreenshot(update.window(), name);
    }

    testsupport::TempSimRoot sim;
    QTemporaryDir resources;
    LocalWebServer server;
    QList<QUrl> opened;
};

// view is the expected settledView string. A null heading means the test stops after the view
// check, and rows lists the expected row texts from top to bottom.
struct DescriptionRow {
    const char* name;
    QVariantMap description;
    const char* view;
    const char* heading;
    QStringList rows;
};

class ReleaseDescriptions : public UpdateCheckTest, public ::testing::WithParamInterface<DescriptionRow> {};

// A newer release with `count` feature lines, and the rows the window shows of them.
QVariantMap releaseWithLines(int count) {
    // Keys "1" to count, each "Line n", under a VersionCheck of 101, one above the bundle's 100.
    QVariantMap description{{"VersionCheck", 101}, {"Version", "4.0"}};
    for (int line = 1; line <= count; ++line) {
        description.insert(QString::number(line), QStringLiteral("Line %1").arg(line));
    }
    return description;
}

QStringList rowsUpTo(int count) {
    QStringList rows;
    for (int line = 1; line <= count; ++line) {
        rows.append(QStringLiteral("%1:Line %1").arg(line));
    }
    return rows;
}

// Long enough to wrap in a row, so that rows end up with different heights.
const QString kLong = QStringLiteral(
    "Copies keep every folder's dates and permissions, and a copy that stops half-way can be started again "
    "without copying the files that already arrived; large folders are listed while they are scanned.");

}  // namespace

TEST_P(ReleaseDescriptions, DecideTheViewListEveryNumberedLineInOrderAndOfferTheDownload) {
    serve(GetParam().description);
    KVCheckUpdateWindowController update;
    // Shown before the view settles, like the modal run shows it, so that row layout happens in a
    // visible window.
    update.window()->show();  // as its modal run shows it, before the check ends
    ASSERT_EQ(settledView(update), GetParam().view);
    // A table row without a heading expects no release listing, so there are no rows to check.
    if (GetParam().heading == nullptr) {
        return;
    }
    EXPECT_EQ(update.versionLabel()->text(), GetParam().heading);
    EXPECT_EQ(update.versionLabel()->textFormat(), Qt::PlainText);
    auto rows = update.showVersionScrollView()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // Sorted by vertical position, since findChildren does not promise layout order.
    std::ranges::sort(rows, {}, [](QLabel* row) { return row->y(); });
    QStringList texts;
    int top = 0;
    for (QLabel* row : rows) {
        texts.append(row->text());
        EXPECT_EQ(row->textFormat(), Qt::PlainText) << "markup from the network is not rendered";
        QTextDocument toolTip;
        toolTip.setHtml(row->toolTip());
        // The tool tip is parsed as HTML. Its plain text must equal the row text after the first
        // colon, so markup from the description has to appear escaped, as literal characters.
        EXPECT_EQ(toolTip.toPlainText(), row->text().mid(row->text().indexOf(':') + 1))
            << "nor in the tool tip";
        EXPECT_EQ(row->y(), top) << "stacked from the top, without gap or overlap";
        // Each row is at least 20 pixels high and at least as tall as its wrapped text needs at
        // its width.
        EXPECT_GE(row->height(), std::max(20, row->heightForWidth(row->width()))) << "the whole text shows";
        // QRect::bottom is inclusive, so a row at y 0 with height 20 has bottom 19 and the next
        // row must start at 20.
        top = row->geometry().bottom() + 1;
    }
    EXPECT_EQ(texts, GetParam().rows);
    const int listHeight = update.showVersionScrollView()->height();
    EXPECT_GE(listHeight, top) << "no row below the list's end";
    // With no rows the list is exactly 121 high. Otherwise the max yields listHeight only when it
    // is at least 121, so this checks that minimum.
    EXPECT_EQ(listHeight, rows.isEmpty() ? 121 : std::max(listHeight, 121));
    screenshot(update, QStringLiteral("update-available-%1").arg(GetParam().name));
    // The screenshot showed the window, so every row must now be visible, not just laid out.
    for (QLabel* row : rows) {
        EXPECT_TRUE(row->isVisible()) << "row shown: " << row->text().toStdString();
    }
    QTest::mouseClick(update.installButton(), Qt::LeftButton, {}, update.installButton()->rect().center());
    EXPECT_EQ(opened, QList<QUrl>{KVCheckUpdateWindowController::kDownloadURL}) << "Install Now";
    // Install Now leaves the window open.
    EXPECT_TRUE(update.window()->isVisible());
}

// The cases are as follows. An equal VersionCheck means no update. A VersionCheck given as the
// string "101" still counts as newer. Only keys written as positive numbers without a leading zero
// become rows, in numeric order, so "10" follows "4" and "0", "01", "-3" and "Date" are dropped.
// Markup stays literal. From 3000 lines the window lists the first 100.
INSTANTIATE_TEST_SUITE_P(
    Table, ReleaseDescriptions,
    ::testing::Values(
        DescriptionRow{"EqualVersions", {{"VersionCheck", 100}, {"1", "old"}}, "no update", nullptr, {}},
        DescriptionRow{"NewerWithThreeLines",
                       {{"VersionCheck", 101},
                        {"Version", "1.1.0"},
                        {"1", "Faster copies"},
                        {"2", "Disk images of chosen files"},
                        {"3", "First Aid on APFS volumes"}},
                       "update",
                       "New features of version 1.1.0:",
                       {"1:Faster copies", "2:Disk images of chosen files", "3:First Aid on APFS volumes"}},
        DescriptionRow{"OnlyTheTwoVersionKeys",
                       {{"VersionCheck", "101"}, {"Version", "1.1"}},
                       "update",
                       "New features of version 1.1:",
                       {}},
        DescriptionRow{"GapAndExtraKeys",
                       {{"VersionCheck", 101},
                        {"Version", "2.0"},
                        {"1", "a"},
                        {"2", "b"},
                        {"4", "d"},
                        {"10", "j"},
                        {"Date", "2024"},
                        {"0", "zero"},
                        {"01", "lead"},
                        {"-3", "minus"}},
                       "update",
                       "New features of version 2.0:",
                       {"1:a", "2:b", "4:d", "10:j"}},
        DescriptionRow{
            "RowsOfDifferentHeights",
            {{"VersionCheck", 101}, {"Version", "2.1"}, {"1", "Short"}, {"2", kLong}, {"3", "Again"}},
            "update",
            "New features of version 2.1:",
            {"1:Short", "2:" + kLong, "3:Again"}},
        DescriptionRow{
            "MarkupInARow",
            {{"VersionCheck", 101}, {"Version", "<i>3.0</i>"}, {"1", "<b>bold</b> & <a href='x'>a</a>"}},
            "update",
            "New features of version <i>3.0</i>:",
            {"1:<b>bold</b> & <a href='x'>a</a>"}},
        DescriptionRow{"MoreLinesThanTheWindowShows", releaseWithLines(3000), "update",
                       "New features of version 4.0:", rowsUpTo(100)}),
    [](const auto& row) { return std::string(row.param.name); });

struct FetchFailure {
    const char* name;
    // A status of 1 or more is sent with `body` through answer(); 0 registers nothing, so the
    // connection stays open unanswered.
    int status;  // 0: never answered; -1: `body` is all the server sends before it closes
    QByteArray body;
};

class UnreadableDescriptions : public UpdateCheckTest, public ::testing::WithParamInterface<FetchFailure> {};

// Only a readable description of no newer release says the user is up to date.
TEST_P(UnreadableDescriptions, SayTheUpdateInformationCouldNotBeRead) {
    // This selects how the failure is served, as set out in the field comment on status.
    if (GetParam().status > 0) {
        server.answer("/Tavrun.plist", GetParam().status, GetParam().body);
    } else if (GetParam().status < 0) {
        server.answerWith("/Tavrun.plist", GetParam().body);
    }
    QElapsedTimer clock;
    clock.start();
    KVCheckUpdateWindowController update;
    update.window();
    EXPECT_EQ(settledView(update), "unreadable");
    // At least one request reached the server, and a retry after a closed connection may add more.
    EXPECT_GE(server.requests.value("/Tavrun.plist"), 1) << "a closed connection is tried again";
    // Only the unanswered case has to wait out the fetch limit, so it takes at least 300 ms. The
    // other cases may end sooner.
    EXPECT_GE(clock.elapsed(), GetParam().status == 0 ? std::chrono::milliseconds(kLimit).count() : 0);
    screenshot(update, "update-unreadable");
}

// CutOff announces 5000 bytes, sends only a fragment and closes. ClosedWithoutAnAnswer closes at
// once. The last case pads a valid newer description with 300 KiB, which must count as unreadable
// rather than as an update.
INSTANTIATE_TEST_SUITE_P(
    Table, UnreadableDescriptions,
    ::testing::Values(FetchFailure{"NeverAnswered", 0, {}},
                      FetchFailure{"NotFound", 404, "<plist><dict/></plist>"},
                      FetchFailure{"NotAPropertyList", 200, "<html>newer!</html>"},
                      FetchFailure{"WithoutAVersionCheck", 200,
                                   platform::PropertyList::toXml(QVariantMap{{"Version", "9.0"}})},
                      FetchFailure{
                          "CutOff", -1,
                          "HTTP/1.1 200 X\r\nContent-Length: 5000\r\n\r\n<?xml version=\"1.0\"?><plist>"},
                      FetchFailure{"ClosedWithoutAnAnswer", -1, {}},
                      FetchFailure{"LongerThanADescriptionCanBe", 200,
                                   platform::PropertyList::toXml(QVariantMap{
                                       {"VersionCheck", 101}, {"Padding", QString(300 * 1024, u'x')}})}),
    [](const auto& row) { return std::string(row.param.name); });

class EndlessAnswers : public UpdateCheckTest, public ::testing::WithParamInterface<qint64> {};

// An answer that announces gigabytes, or no length at all, and keeps coming is cut off at the description's
// limit: no more of it is ever held.
TEST_P(EndlessAnswers, AreNeverHeldBeyondTheLimit) {
    // The parameter is the announced length, so 2,000,000,000 or -1 for none.
    server.streamAnswer("/Tavrun.plist", GetParam());
    shell::UpdateCheck check;
    bool unreadable = false;
    QObject::connect(&check, &shell::UpdateCheck::descriptionUnreadable, [&] { unreadable = true; });
    check.start();
    // The check's network reply is found as its child once the fetch has started, and then it is
    // watched.
    ASSERT_TRUE(testsupport::waitUntil([&] { return check.findChild<QNetworkReply*>() != nullptr; }));
    auto* reply = check.findChild<QNetworkReply*>();
    qint64 held = 0;
    // held records the largest count received so far, and below, the largest count buffered at
    // once.
    QObject::connect(reply, &QNetworkReply::downloadProgress,
                     [&](qint64 received, qint64 /*total*/) { held = std::max(held, received); });
    QObject::connect(reply, &QIODevice::readyRead,
                     [&, reply] { held = std::max(held, reply->bytesAvailable()); });
    ASSERT_TRUE(testsupport::waitUntil([&] { return unreadable; })) << "the check's end";
    // At most one byte beyond the limit may ever have been held.
    EXPECT_LE(held, shell::UpdateCheck::kDescriptionByteLimit + 1);
}

INSTANTIATE_TEST_SUITE_P(Table, EndlessAnswers, ::testing::Values(2'000'000'000, -1),
                         [](const auto& row) { return row.param < 0 ? "NoLength" : "TwoGigabytes"; });

// The description is read from a file: URL under the simulated root, and the newer VersionCheck
// shows the update view.
TEST_F(UpdateCheckTest, ADescriptionInAFileOfTheMacIsReadAndNoAddressCannotBe) {
    sim.writeFile("/Library/Updates/Tavrun.plist",
                  platform::PropertyList::toXml(QVariantMap{{"VersionCheck", 101}, {"Version", "1.2"}}));
    writePrivateData("file:///Library/Updates/Tavrun.plist");
    KVCheckUpdateWindowController fromFile;
    fromFile.window();
    EXPECT_EQ(settledView(fromFile), "update");
    // An empty IniURL gives the check no address to fetch, which must end in "unreadable".
    writePrivateData({});
    KVCheckUpdateWindowController withoutAddress;
    withoutAddress.window();
    EXPECT_EQ(settledView(withoutAddress), "unreadable");
}

// Over the white panels a white window needs an edge of its own, on every side.
TEST_F(UpdateCheckTest, TheAboutAndUpdateWindowsStandOffTheWindowBehindByAnEdge) {
    TCPreferenceWindowController about;
    KVCheckUpdateWindowController update;
    // The edge colour sampled at the middle of the left, right and bottom sides. The top is not
    // sampled.
    const QColor edge(0xC4, 0xCA, 0xD8);
    for (TCImageWindow* window : {about.window(), update.window()}) {
        const QImage shown = window->grab().toImage();
        const int w = shown.width();
        const int h = shown.height();
        for (const QPoint at : {QPoint(0, h / 2), QPoint(w - 1, h / 2), QPoint(w / 2, h - 1)}) {
            const QColor seen = shown.pixelColor(at);
            // The summed channel difference must stay under 40. For example, (0xC0, 0xCA, 0xD8)
            // differs by 4 and passes.
            EXPECT_LT(std::abs(seen.red() - edge.red()) + std::abs(seen.green() - edge.green()) +
                          std::abs(seen.blue() - edge.blue()),
                      40)
                << window->windowTitle().toStdString() << " at " << at.x() << "," << at.y();
        }
    }
}

TEST_F(UpdateCheckTest, NoNetworkShowsItsViewAndFetchesNothing) {
    // A port opened and then closed again, so the probe is refused and the check finds no network.
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost);
    KVPublicUtilities::setNetworkProbeURLForTesting(
        QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closed.serverPort())));
    closed.close();
    serve({{"VersionCheck", 101}});
    KVCheckUpdateWindowController update;
    update.window();
    screenshot(update, "update-checking");
    EXPECT_EQ(settledView(update), "no network");
    // Without a network the description is never requested.
    EXPECT_EQ(server.requests.value("/Tavrun.plist"), 0);
    screenshot(update, "update-no-network");
}

TEST_F(UpdateCheckTest, AWindowGoneDuringTheProbeHearsNothingAndFetchesNothing) {
    serve({{"VersionCheck", 101}});
    // The temporary is destroyed at the end of this statement, while its probe is still under way.
    KVCheckUpdateWindowController{}.window();  // gone before the probe can answer
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return platform::waitForGlobalQueue(std::chrono::milliseconds::zero()); }));
    // Delivers the probe's posted result now that its window is gone.
    QCoreApplication::sendPostedEvents();  // the probe's answer, to nobody
    // A later window's whole check: a fetch of the gone one would have reached the server before it.
    KVCheckUpdateWindowController later;
    later.window();
    EXPECT_NE(settledView(later), "checking");
    // Two probes, the gone window's and the later one's, but a single fetch, which is the later
    // window's.
    EXPECT_EQ(server.requests.value("/probe"), 2);
    EXPECT_EQ(server.requests.value("/Tavrun.plist"), 1);
}

TEST_F(UpdateCheckTest, AWindowClosedDuringTheFetchStaysAsItWas) {
    KVCheckUpdateWindowController update;
    update.window();
    // Closes only once the fetch has reached the server, so the close falls inside the fetch.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests.value("/Tavrun.plist") == 1; }));
    update.closeWindowAction();
    QTimer passed;  // started after the fetch's limit, and longer
    passed.setSingleShot(true);
    passed.start(kLimit * 2);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !passed.isActive(); })) << "past the fetch's limit";
    // A timeout of 0 reads the views at once: the view the window had when it closed must remain.
    EXPECT_EQ(settledView(update, 0), "checking") << "the limit passed after the close: no view changes";
}

TEST_F(UpdateCheckTest, EscapeClosesAlsoWhileItChecks) {
    // A limit of ten minutes keeps the check running until Escape is pressed.
    shell::UpdateCheck::setFetchLimitForTesting(std::chrono::minutes(10));  // checking until it closes
    KVCheckUpdateWindowController update;
    bool checking = false;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(testsupport::waitUntil([&] { return server.requests.value("/Tavrun.plist") == 1; }));
        checking = update.checkProgressView()->isVisible();
        // Made active so that the key event is handled by this window.
        QApplication::setActiveWindow(update.window());
        QTest::keyClick(update.window(), Qt::Key_Escape);
    });
    EXPECT_EQ(kit::ModalRun::runModalForWindow(update.window()), kit::ModalRun::kResponseStop);
    EXPECT_TRUE(checking);
    EXPECT_FALSE(update.window()->isVisible());
}

// Return presses the shown view's button: "Install Now" opens the download page and leaves the window open;
// "OK" closes it. Tab shows where the focus is.
TEST_F(UpdateCheckTest, ReturnPressesTheShownViewsButtonAndTabShowsTheFocus) {
    // Both rounds serve the same lines: round one with a newer VersionCheck, where Return means
    // Install Now, and round two with an equal one, where Return means OK.
    for (const bool newer : {true, false}) {
        serve({{"VersionCheck", newer ? 101 : 100}, {"Version", "2.0"}, {"1", "Faster"}});
        KVCheckUpdateWindowController update;
        bool openAfterReturn = false;
        QTimer::singleShot(0, [&] {
            settledView(update);
            const QList<QWidget*> chain = kittest::tabChain(update.window());
            EXPECT_FALSE(chain.isEmpty());
            for (QWidget* control : chain) {
                EXPECT_TRUE(kittest::showsFocus(control)) << control->metaObject()->className();
            }
            if (newer) {
                shelltest::saveScreenshot(update.window(), "update-available-focused");
            }
            QTest::keyClick(update.window(), Qt::Key_Return);
            // Read right after Return: only Install Now leaves the window visible.
            openAfterReturn = update.window()->isVisible();
            // Closes in both rounds so that the modal run below returns.
            update.closeWindowAction();
        });
        kit::ModalRun::runModalForWindow(update.window());
        EXPECT_EQ(openAfterReturn, newer);
        EXPECT_EQ(opened.size(), newer ? 1 : 0) << "Install Now opened the download page";
        // Cleared so the second round counts only its own opened addresses.
        opened.clear();
    }
}

struct CloseWay {
    const char* name;
    std::function<void(KVCheckUpdateWindowController&)> close;
    int terminations;  // how often the window asks the application to terminate
};

class UpdateWindowClosing : public UpdateCheckTest, public ::testing::WithParamInterface<CloseWay> {};

TEST_P(UpdateWindowClosing, EndsTheModalRun) {
    serve({{"VersionCheck", 100}});
    KVCheckUpdateWindowController update;
    int terminations = 0;
    // Replaces the termination request with a counter. When it is called, the window must already
    // be hidden and a second ask must answer NSTerminateNow.
    update.setTerminateApplication([&] {
        ++terminations;
        EXPECT_FALSE(update.window()->isVisible()) << "closed before the application is asked again";
        EXPECT_EQ(update.applicationShouldTerminate(), MyNSApplication::NSTerminateNow) << "asked again";
    });
    QTimer::singleShot(0, [&] {
        settledView(update);
        // Runs the parameter's closing action once the view has settled, inside the modal run.
        GetParam().close(update);
    });
    EXPECT_EQ(kit::ModalRun::runModalForWindow(update.window()), kit::ModalRun::kResponseStop);
    EXPECT_FALSE(update.window()->isVisible());
    EXPECT_EQ(terminations, GetParam().terminations);
}

// Four ways of closing. The close button, OK of the no-update view and performClose with its fade
// all end the run without asking to terminate. A quit request is first refused with
// NSTerminateCancel while the window fades, and is then made once, after the window has closed.
INSTANTIATE_TEST_SUITE_P(
    Ways, UpdateWindowClosing,
    ::testing::Values(CloseWay{"CloseButton",
                               [](KVCheckUpdateWindowController& u) {
                                   QTest::mouseClick(u.window()->standardWindowButton(0), Qt::LeftButton);
                               },
                               0},
                      CloseWay{"OkOfTheNoUpdateView",
                               [](KVCheckUpdateWindowController& u) {
                                   QTest::mouseClick(u.noUpdateButton(), Qt::LeftButton, {},
                                                     u.noUpdateButton()->rect().center());
                               },
                               0},
                      CloseWay{"FadesOutOnTheStandardPath",
                               [](KVCheckUpdateWindowController& u) {
                                   u.window()->performClose();
                                   EXPECT_TRUE(u.window()->isVisible()) << "open while it fades";
                               },
                               0},
                      CloseWay{"QuitFadesOutFirstThenQuits",
                               [](KVCheckUpdateWindowController& u) {
                                   EXPECT_EQ(u.applicationShouldTerminate(),
                                             MyNSApplication::NSTerminateCancel);
                                   EXPECT_TRUE(u.shuttingDown());
                                   EXPECT_TRUE(u.window()->isVisible()) << "open while it fades";
                               },
                               1}),
    [](const auto& row) { return std::string(row.param.name); });
