/*
 * Drives the bootable-clone screen against a simulated Mac. Recorder sits between the engine and
 * the screen as the engine's delegate: it forwards each report, then records the progress values
 * and the changes of status. Harness builds the window, shortens the restore delay and polls every
 * 10 ms for open dialogs, answering each one once through a queued action. Errors are recorded and
 * dismissed, the clone question follows confirmWith, stop questions follow stopAnswers in order,
 * and the end window is recorded as a Result and closed. Tests choose or pick a disk, call
 * cloneNow, then waitForEnd.
 */
#include "tests/app/bootable/e2e/CloneHarness.h"

#include "app/bootable/CloneSystemEndWindowController.h"
#include "app/bootable/MakeSureCancelCloneSystemVC.h"
#include "app/bootable/MakeSureToCloneSystemVC.h"
#include "app/dialogs/ErrorWindowController.h"
#include "app/sources/DiskListViewController.h"
#include "app/sources/SelectDiskViewController.h"
#include "app/sources/SelectValueView.h"
#include "platform/Dispatch.h"
#include "services/jobs/KVBootable.h"
#include "tests/support/kit/KitTestSupport.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/DiskListView.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace bootabletest {

// Forwards first, so progressValue reads the value this report has just set.
void Recorder::KVUINotify(const KVProgressRecord& record) {
    screen_->KVUINotify(record);
    values << screen_->progressValue();
    noteStatus();
    if (onReport) {
        onReport(record);
    }
}

// Counts tags separately from values, so a test can tell tag steps from other reports.
void Recorder::changeProTimeWithTag(int tag, int pass) {
    screen_->changeProTimeWithTag(tag, pass);
    values << screen_->progressValue();
    ++tags;
    if (onTag) {
        onTag(tag, pass);
    }
}

void Recorder::changeProLabelValue(const QString& text) {
    screen_->changeProLabelValue(text);
    noteStatus();
}

void Recorder::noteStatus() {
    const QString status = screen_->pathLabel()->text();
    // Only changes are kept: the same text twice in a row is recorded once, while A, B, A gives
    // three entries.
    if (statuses.isEmpty() || statuses.last() != status) {
        statuses << status;
    }
}

Harness::Harness(const QString& preset) : sim(preset) {
    // A 10 ms restore delay keeps each run short.
    KVBootable::setRestoreDelayForTesting(std::chrono::milliseconds(10));
    window = std::make_unique<QWidget>();
    window->resize(SelectDrivceViewController::kScreenSize.toSize());
    screen = new SelectDrivceViewController(window.get());
    screen->setDelegate(&tabs);
    recorder = std::make_unique<Recorder>(screen);
    KVBootable::KVShareInstance()->KVSetDelegate(recorder.get());
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QObject::connect(&watch_, &QTimer::timeout, [this] { answer(); });
    // The timer keeps firing inside the nested event loops of modal dialogs, which is how those
    // dialogs get answered.
    watch_.start(10);
}

Harness::~Harness() {
    KVBootable* engine = KVBootable::KVShareInstance();
    // The timer is still running here, so a dialog opened by a late report is answered while the
    // engine winds down.
    engine->KVStop();
    // Still answering: a window that the engine's last report opens after a failed wait would otherwise
    // hold the teardown in its modal loop for good.
    EXPECT_TRUE(waitForEngine());
    watch_.stop();
    // Cleared before the members are destroyed, so the shared engine never reports to a deleted
    // recorder.
    engine->KVSetDelegate(nullptr);
    // The screen is a child of the window and dies with it, so the raw pointer is dropped first.
    screen = nullptr;
    window.reset();
}

void Harness::respond(QWidget* dialog, std::function<void()> act) {
    // The timer fires again before the queued action runs, so a dialog already being answered is
    // skipped. answering_ is cleared after the action, so a later dialog can be answered.
    if (answering_ == dialog) {
        return;
    }
    answering_ = dialog;
    // Runs from the event loop rather than inside the timer tick, with watch_ as context, so the
    // action is dropped if the harness goes away first.
    QTimer::singleShot(0, &watch_, [this, act = std::move(act)] {
        act();
        answering_.clear();
    });
}

void Harness::answer() {
    if (ErrorWindowController* dialog = screen->errorWC(); dialog && isRunning(dialog->window())) {
        respond(dialog->window(), [this, dialog] {
            errors << dialog->errorLabel()->text();
            if (!errorShot.isEmpty()) {
                screenshot(dialog->window(), std::exchange(errorShot, QString()));
            }
            click(dialog->okButton());
        });
    }
    // The clone question is answered only while confirmWith holds a value: true clicks doneButton,
    // false clicks cancelButton.
    if (MakeSureToCloneSystemVC* question = screen->makeSureWC();
        question && confirmWith && isRunning(question->window())) {
        respond(question->window(), [this, question, done = *confirmWith] {
            ++confirmations;
            questionText = question->messageLabel()->text();
            click(done ? static_cast<QAbstractButton*>(question->doneButton()) : question->cancelButton());
        });
    }
    if (MakeSureCancelCloneSystemVC* question = screen->cancelWC();
        question && !stopAnswers.isEmpty() && isRunning(question->window())) {
        // Each answered stop question takes the next entry of stopAnswers: true clicks its
        // cancelButton, false its doneButton.
        respond(question->window(), [question, stop = stopAnswers.takeFirst()] {
            click(stop ? static_cast<QAbstractButton*>(question->cancelButton()) : question->doneButton());
        });
    }
    if (CloneSystemEndWindowController* result = screen->endWC(); result && isRunning(result->window())) {
        respond(result->window(), [this, result] {
            const bool failed = result->failView()->isVisible();
            const QLabel* reason = result->reasonLabel();
            // Records whether the fail view shows, the error label, the screen's status label at
            // that moment, whether the Full Disk Access button shows, and the reason only when its
            // label is visible.
            results << Result{failed, result->errorLable()->text(), screen->pathLabel()->text(),
                              result->checkFullButton()->isVisibleTo(result->window()),
                              reason->isVisibleTo(result->window()) ? reason->text() : QString()};
            // std::exchange clears the name, so only the first result window is captured.
            if (!resultShot.isEmpty()) {
                screenshot(result->window(), std::exchange(resultShot, QString()));
            }
            click(failed ? result->failCancelButton() : result->succCancelButton());
        });
    }
}

QString Harness::attach(const QString& size, const QString& preset, const QString& name) {
    return sim.attach(preset, {QStringLiteral("--name"), name, QStringLiteral("--size"), size});
}

bool Harness::pick(const QString& disk) {
    screen->selectToVC()->mouseDownAction();
    SelectDiskViewController* picker = screen->diskPicker().selectDiskVC();
    // Fails when there is no picker, or when it is not shown and done loading within the wait.
    if (picker == nullptr || !waitFor([&] { return picker->isVisible() && !picker->isLoading(); })) {
        return false;
    }
    for (DiskListViewController* tile : picker->tiles()) {
        // Tiles are matched by volumePath against the disk identifier; the click lands 20 pixels
        // into the tile.
        if (tile->volumeObj().volumePath == disk) {
            QTest::mouseClick(tile->aView(), Qt::LeftButton, {}, QPoint(20, 20));
            return waitFor([&] {
                return !screen->diskPicker().isVisible() && QApplication::activeModalWidget() == nullptr;
            });
        }
    }
    // No tile matched the disk.
    screen->selectToVC()->mouseDownAction();  // closes the picker
    return false;
}

void Harness::choose(const QString& disk) {
    // Builds the volume record straight from the identifier; on failure the ASSERT leaves this
    // method before any selection.
    const auto record = SelectDiskViewController::KVAddDiskToUSBObj(disk);
    ASSERT_TRUE(record) << disk.toStdString();
    screen->doSelectDiskWithVolume(*record);  // no picker was opened from the source panel
    EXPECT_TRUE(waitFor([] { return QApplication::activeModalWidget() == nullptr; }));
}

void Harness::startHeld(const QString& disk) {
    // With Times 1, the first killall call hangs and holds the clone mid-run, so a test can stop
    // it there.
    sim.addFault({{QStringLiteral("Tool"), QStringLiteral("killall")},
                  {QStringLiteral("Action"), QStringLiteral("hang")},
                  {QStringLiteral("Times"), 1}});
    choose(disk);
    const qsizetype before = recorder->values.size();
    cloneNow();
    // Two new progress values show that the first steps ran before the hold.
    ASSERT_TRUE(waitFor([&] { return recorder->values.size() >= before + 2; })) << "the first steps";
}

void Harness::cloneNow() {
    // Counts confirmations before the click, then waits for a new one whose answer has fully run,
    // as shown by answering_ being cleared again.
    const int before = confirmations;
    click(screen->cloneButton());
    EXPECT_TRUE(waitFor([&] { return confirmations > before && answering_.isNull(); })) << "no question";
}

bool Harness::waitForEnd() {
    using State = SelectDrivceViewController::RunState;
    // The run is over once the screen has left both Cloning and Repairing and no modal widget is
    // open; the engine's queue must then drain as well.
    return waitFor([&] {
               return screen->runState() != State::Cloning && screen->runState() != State::Repairing &&
                      QApplication::activeModalWidget() == nullptr;
           }) &&
           waitForEngine();
}

bool Harness::waitForEngine() {
    // Polls the global queue in 1 ms slices until it is idle or the wait gives up.
    const bool idle = waitFor([] { return platform::waitForGlobalQueue(std::chrono::milliseconds(1)); });
    // Delivers the reports the engine queued for the main thread, so the recorder and dialogs have
    // them before the caller checks.
    QCoreApplication::sendPostedEvents();  // the engine's last reports, queued for the main thread
    return idle;
}

bool Harness::startUsable() const {
    return screen->cloneButton()->isUsable();
}

QString Harness::panelName() const {
    return screen->selectToVC()->nameLabel()->text();
}

}  // namespace bootabletest
