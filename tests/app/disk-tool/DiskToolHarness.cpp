/*
 * Drives the disk-tool repair screen for tests and answers the dialogs it raises while they run.
 * The sim object records diskutil calls and holds disk state. Harness installs shorter delays and
 * a system-version source, opens and shows the screen, then finds volumes by name through the
 * screen's list, clicks their row cards and buttons, and types names. diskutilCalls, identifierOf
 * and node read back sim, while holdVerb and openGate pause one verb and release it through a
 * file. DialogAnswers polls top-level windows on timers and answers the first running dialog its
 * callback accepts.
 */
#include "tests/app/disk-tool/DiskToolHarness.h"

#include "app/disk-tool/VolumeRowCard.h"
#include "platform/Dispatch.h"
#include "services/utilities/KVPublicUtilities.h"
#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/tables/CustomTableView.h"
#include "ui-kit/windows/StatusAttachedWindow.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace disktooltest {

// These are the delays a Harness can be given so the screen's waits take milliseconds. Any fields
// not assigned here keep whatever Delays starts them at.
RepairDiskViewController::Delays fastDelays() {
    using std::chrono::milliseconds;
    RepairDiskViewController::Delays delays;
    delays.firstAid = milliseconds(20);
    delays.formatEnd = milliseconds(20);
    delays.reloadGate = milliseconds(1100);
    delays.slowList = milliseconds(300);
    return delays;
}

// Returns the first running StatusAttachedWindow whose hosted view passes isKind, or null if there
// is none. Windows of other types fail the dynamic_cast and are skipped.
StatusAttachedWindow* runningDialogWindow(const std::function<bool(QWidget*)>& isKind) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = dynamic_cast<StatusAttachedWindow*>(widget);
        if (kittest::isRunning(window) && window->view() && isKind(window->view())) {
            return window;
        }
    }
    return nullptr;
}

DialogAnswers::~DialogAnswers() = default;

// Polls every 20 ms. Each tick offers every running top-level window to answer, and polling stops
// for good once answer returns true for one window.
void DialogAnswers::whenRunning(std::function<bool(QWidget*)> answer) {
    auto timer = std::make_unique<QTimer>();
    QTimer* raw = timer.get();
    raw->setInterval(20);
    QObject::connect(raw, &QTimer::timeout, raw, [raw, answer = std::move(answer)] {
        raw->stop();  // an answer may wait in an event loop of its own: no second call meanwhile
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (kittest::isRunning(window) && answer(window)) {
                return;
            }
        }
        // No window was answered on this tick, so polling resumes.
        raw->start();
    });
    raw->start();
    // DialogAnswers owns each timer, so polling ends when it is destroyed, and pending() can count
    // the timers still waiting.
    timers_.push_back(std::move(timer));
}

void DialogAnswers::whenError(std::function<void(const QString& message)> seen, QWidget* below,
                              const QString& shot) {
    // below is held as a QPointer, so if the widget is destroyed before the dialog appears, the
    // overlay shot is skipped.
    whenRunning([seen = std::move(seen), below = QPointer<QWidget>(below), shot](QWidget* window) {
        auto* dialog = dynamic_cast<TCImageWindow*>(window);
        if (!dialog) {
            return false;
        }
        TextImageButton* done = nullptr;
        // The first TextImageButton found is kept as the button that dismisses the dialog.
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            done = done ? done : dynamic_cast<TextImageButton*>(button);
        }
        QString message;
        // If several labels wrap, the text of the last one wins.
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->wordWrap()) {
                message = label->text();  // the message wraps; titles do not
            }
        }
        // A dialog without such a button is not answered, so polling goes on.
        if (!done) {
            return false;
        }
        seen(message);
        screenshot(dialog, QStringLiteral("error-dialog"));
        if (below) {
            screenshotOver(below, dialog, shot);
        }
        clickButton(done);
        return true;
    });
}

// Counts the answers whose timers are active. An answer whose callback is running right now is not
// counted, because its timer is stopped meanwhile.
int DialogAnswers::pending() const {
    return static_cast<int>(
        std::count_if(timers_.begin(), timers_.end(), [](const auto& t) { return t->isActive(); }));
}

Harness::Harness(const QString& preset, const RepairDiskViewController::Delays& delays) : sim(preset) {
    StatusAttachedWindow::setSystemVersionFunction(&KVPublicUtilities::getSystemVersion);
    // The delays are static, so they apply to every screen created until the destructor resets
    // them.
    RepairDiskViewController::setDelaysForTesting(delays);
}

Harness::~Harness() {
    // The screen first, so that nothing new starts; then the work already started ends on this Mac.
    screen.reset();
    EXPECT_TRUE(platform::waitForGlobalQueue(std::chrono::minutes(1)));
    // Restoring the default delays keeps later tests from running with this harness's values.
    RepairDiskViewController::setDelaysForTesting({});
}

void Harness::open() {
    // Parks the pointer in the screen's bottom-right corner, so any hover state does not depend on
    // where the pointer was left.
    QCursor::setPos(QGuiApplication::primaryScreen()->geometry().bottomRight());
    screen = std::make_unique<RepairDiskViewController>();
    screen->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
    // loadData starts the volume scan, and open fails unless the list settles within kListLoadMs.
    screen->loadData();
    ASSERT_TRUE(waitForList());
}

bool Harness::settled() const {
    // Settled means a screen exists, no scan is running and no reload is pending.
    return screen && !screen->isScanning() && !screen->isReloadPending();
}

bool Harness::waitForList() const {
    return waitFor([this] { return settled(); }, kListLoadMs);
}

bool Harness::waitForListWhere(const std::function<bool()>& done) const {
    // done is only checked once the list has settled, so it never sees a half-loaded list.
    return waitFor([&] { return settled() && done(); }, kListLoadMs);
}

QStringList Harness::names() const {
    QStringList list;
    for (const VolumeObj& volume : screen->allVolumes()) {
        list << volume.volumeName;
    }
    return list;
}

int Harness::rowOf(const QString& name) const {
    // Returns -1 when no volume has the name. With duplicate names, the first one wins.
    return static_cast<int>(names().indexOf(name));
}

const VolumeObj* Harness::volume(const QString& name) const {
    const int row = rowOf(name);
    return row < 0 ? nullptr : &screen->allVolumes()[static_cast<size_t>(row)];
}

disktool::VolumeRowCard* Harness::cell(int row) const {
    return screen->card(row);
}

bool Harness::select(const QString& name) {
    const int row = rowOf(name);
    QWidget* card = row < 0 ? nullptr : cell(row);
    if (!card) {
        return false;
    }
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(2, 2));  // the card's own background
    // True only if the click actually selected that row.
    return screen->selectedIndex() == row;
}

TextImageButton* Harness::button(const char* identifier) const {
    // Only the selected card's buttons are searched, by matching the identifier text of each
    // button kind. The result is null with no selection or no match.
    disktool::VolumeRowCard* card = cell(screen->selectedIndex());
    for (int index = 0; card && index < disktool::VolumeRowCard::kButtonCount; ++index) {
        const auto which = static_cast<disktool::VolumeRowCard::Button>(index);
        if (disktool::VolumeRowCard::identifier(which) == QLatin1String(identifier)) {
            return card->button(which);
        }
    }
    return nullptr;
}

bool Harness::usable(const char* identifier) const {
    TextImageButton* found = button(identifier);
    // A hidden button and an unusable one both count as not usable.
    return found && found->isVisible() && found->isUsable();
}

QString Harness::title(const char* identifier) const {
    TextImageButton* found = button(identifier);
    return found && found->textField() ? found->textField()->text() : QString();
}

void Harness::click(const char* identifier) {
    TextImageButton* found = button(identifier);
    ASSERT_TRUE(found) << identifier;
    clickButton(found);
}

QPoint Harness::pointOnRow(int row, int y, int x) const {
    QWidget* card = cell(row);
    // A negative x means the card's horizontal centre. A row without a card gives a null point.
    return card ? card->mapToGlobal(QPoint(x < 0 ? card->width() / 2 : x, y)) : QPoint();
}

void Harness::doubleClick(const QPoint& global) {
    QWidget* window = screen->window();
    // The double-click is sent to the top-level window at the mapped point, so it lands on
    // whichever widget lies there.
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, window->mapFromGlobal(global));
}

QLineEdit* Harness::renameField() const {
    disktool::VolumeRowCard* card = cell(screen->selectedIndex());
    return card ? card->renameField() : nullptr;
}

void Harness::typeNewName(const QString& typed) {
    click("rename");
    QLineEdit* field = renameField();
    ASSERT_TRUE(field && field->isVisible());
    // The field is cleared first, so the typed text replaces the old name.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // One key press carrying the whole text, as an input method would deliver it.
    QTest::sendKeyEvent(QTest::Press, field, Qt::Key_unknown, typed, Qt::NoModifier);
}

QList<QStringList> Harness::diskutilCalls(const QString& verb) const {
    QList<QStringList> calls;
    for (const QJsonObject& call : sim.calls()) {
        // Only start records of diskutil calls are kept. An empty verb keeps them all; otherwise
        // argv[0] must equal the verb.
        if (call.value(QStringLiteral("phase")) != QStringLiteral("start") ||
            call.value(QStringLiteral("tool")) != QStringLiteral("diskutil")) {
            continue;
        }
        QStringList argv;
        for (const QJsonValue& arg : call.value(QStringLiteral("argv")).toArray()) {
            argv << arg.toString();
        }
        if (verb.isEmpty() || argv.value(0) == verb) {
            calls << argv;
        }
    }
    return calls;
}

namespace {

// Searches each disk's Partitions and APFSVolumes for the identifier, and returns an empty map if
// none matches.
QVariantMap findNode(const QVariantList& disks, const QString& identifier) {
    for (const QVariant& disk : disks) {
        const QVariantMap map = disk.toMap();
        for (const char* list : {"Partitions", "APFSVolumes"}) {
            for (const QVariant& entry : map.value(QLatin1String(list)).toList()) {
                if (entry.toMap().value(QStringLiteral("DeviceIdentifier")) == identifier) {
                    return entry.toMap();
                }
            }
        }
    }
    return {};
}

}  // namespace

QString Harness::identifierOf(const QString& volumeName) const {
    // Searches the listing that sim reports, not sim.state(), and returns the first match's
    // identifier, or an empty string.
    for (const QVariant& disk : sim.list().value(QStringLiteral("AllDisksAndPartitions")).toList()) {
        for (const char* list : {"Partitions", "APFSVolumes"}) {
            for (const QVariant& entry : disk.toMap().value(QLatin1String(list)).toList()) {
                if (entry.toMap().value(QStringLiteral("VolumeName")) == volumeName) {
                    return entry.toMap().value(QStringLiteral("DeviceIdentifier")).toString();
                }
            }
        }
    }
    return {};
}

QVariantMap Harness::node(const QString& identifier) const {
    return findNode(sim.state().value(QStringLiteral("Disks")).toList(), identifier);
}

void Harness::holdVerb(const QString& verb) {
    // Adds a fault for the next single use of the verb, with kListLoadMs as its delay and a gate
    // file named after the verb. openGate creates that file.
    sim.addFault({{"Tool", "diskutil"},
                  {"Verb", verb},
                  {"Action", "delay"},
                  {"DelayMs", kListLoadMs},
                  {"UntilFile", "/Users/Shared/gate-" + verb},
                  {"Times", 1}});
}

void Harness::openGate(const QString& verb) {
    // The gate path goes through sim.host, and opening it for writing creates the file.
    QFile gate(sim.host("/Users/Shared/gate-" + verb));
    EXPECT_TRUE(gate.open(QIODevice::WriteOnly)) << gate.fileName().toStdString();
}

QString screenshotOver(QWidget* below, QWidget* above, const QString& name) {
    // Both windows' grabs are painted at their frame positions into a picture the size of their
    // united frames, transparent elsewhere, and then saved through screenshot.
    const QRect area = below->frameGeometry().united(above->frameGeometry());
    QLabel picture;
    QPixmap both(area.size());
    both.fill(Qt::transparent);
    QPainter painter(&both);
    painter.drawPixmap(below->frameGeometry().topLeft() - area.topLeft(), below->grab());
    painter.drawPixmap(above->frameGeometry().topLeft() - area.topLeft(), above->grab());
    painter.end();
    picture.setPixmap(both);
    picture.resize(both.size());
    return screenshot(&picture, name);
}

}  // namespace disktooltest
