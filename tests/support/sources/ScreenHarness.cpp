/*
 * Drives a source and destination screen as a user would, for screen tests. The constructor fixes
 * the job clock and makes the window. open must come before the rest: it records the screen and
 * starts two 10 ms timers that answer error dialogs and confirmations as they appear. attach and
 * writeFile fill the simulated Mac. pick, drop, chooseSet, chooseAllFiles and start drive the
 * screen, most of them ending in settle. The destructor stops the timers, frees the window, waits
 * for background work and restores the clock.
 */
#include "tests/support/sources/ScreenHarness.h"

#include "app/dialogs/ErrorWindowController.h"
#include "app/sources/CopyTypeChooser.h"
#include "app/sources/DiskListViewController.h"
#include "app/sources/DiskListWC.h"
#include "app/sources/LComboBox.h"
#include "app/sources/ListFileViewController.h"
#include "app/sources/OutputNames.h"
#include "app/sources/SelectDiskViewController.h"
#include "app/sources/SelectValueView.h"
#include "app/sources/SourceDestinationScreen.h"
#include "platform/Dispatch.h"
#include "tests/support/TestEnv.h"
#include "tests/support/kit/KitTestSupport.h"
#include "ui-kit/controls/CancelTextImageButton.h"
#include "ui-kit/controls/ImageControl.h"
#include "ui-kit/controls/TextImageButton.h"
#include "ui-kit/windows/QNPopoverController.h"
#include "ui-kit/windows/QNPopoverWindow.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDirIterator>
#include <QLabel>

#include <gtest/gtest.h>

namespace screentest {

ScreenHarness::ScreenHarness(const QString& preset, const QDateTime& time, const QString& diskPreset,
                             const QString& shotFolder)
    : sim(preset), diskPreset_(diskPreset), shotFolder_(shotFolder) {
    // Every time the screen asks for is this fixed moment, until the destructor clears it.
    sources::setClockForTesting([time] { return time; });
    window = std::make_unique<QWidget>();
    window->resize(776, 558);
}

// The timers stop first, so no answer runs during teardown. The global queue is drained after the
// window goes, and the clock is put back last.
ScreenHarness::~ScreenHarness() {
    errorWatch_.stop();
    questionWatch_.stop();
    window.reset();
    EXPECT_TRUE(platform::waitForGlobalQueue(std::chrono::minutes(1)));
    sources::setClockForTesting({});
}

void ScreenHarness::open(sources::SourceDestinationScreen* screen) {
    screen_ = screen;
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    // Each timer polls every 10 ms for its own kind of window and answers it in place.
    QObject::connect(&errorWatch_, &QTimer::timeout, [this] { answerError(); });
    QObject::connect(&questionWatch_, &QTimer::timeout, [this] { answerQuestion(); });
    errorWatch_.start(10);
    questionWatch_.start(10);
}

void ScreenHarness::answerError() {
    // Answered only while the dialog's window is running, so each dialog is recorded once before
    // it is clicked away.
    if (ErrorWindowController* dialog = screen_->errorWC(); dialog && kittest::isRunning(dialog->window())) {
        errors << dialog->errorLabel()->text();
        kittest::saveOnDesktop(dialog->window(), errorShot(errors.last()), shotFolder_);
        kittest::click(dialog->okButton());
    }
}

void ScreenHarness::answerQuestion() {
    if (!confirmWith) {
        return;
    }
    // true clicks accept, false clicks cancel; with confirmWith unset, questions are left for the
    // test.
    if (const std::optional<Question> asked = question(); asked && kittest::isRunning(asked->window)) {
        ++confirmations;
        kittest::click(*confirmWith ? asked->accept : asked->cancel);
    }
}

// The name depends only on the count: the third error gives "error-3". Subclasses may name it from
// the message.
QString ScreenHarness::errorShot(const QString& /*message*/) const {
    return QStringLiteral("error-%1").arg(errors.size());
}

void ScreenHarness::attach(const QString& name, const Files& files, const QString& preset) {
    const QString device = preset.isEmpty() ? diskPreset_ : preset;
    QStringList options{QStringLiteral("--name"), name};
    // Every preset except "usb-tiny" is made 1 GB.
    if (device != QLatin1String("usb-tiny")) {
        options << QStringLiteral("--size") << QStringLiteral("1G");
    }
    // Maps the volume name to what attach returned, which the header calls the whole disk.
    disks.insert(name, sim.attach(device, options));
    for (auto file = files.begin(); file != files.end(); ++file) {
        // Each key is a path relative to the volume: "Photos/beach.jpg" on "Src" goes to
        // /Volumes/Src/Photos/beach.jpg.
        writeFile(QStringLiteral("/Volumes/%1/%2").arg(name, file.key()), file.value());
    }
}

void ScreenHarness::writeFile(const QString& macPath, const QByteArray& content) const {
    const QString host = sim.host(macPath);
    QDir().mkpath(QFileInfo(host).path());
    QFile out(host);
    // Passes only when the whole content was written.
    EXPECT_TRUE(out.open(QIODevice::WriteOnly) && out.write(content) == content.size()) << host.toStdString();
}

bool ScreenHarness::pick(qint32 diskFrom, const QString& volumeName, const QString& shot) {
    // 1 picks the source panel; any other value picks the destination.
    SelectValueView* panel = diskFrom == 1 ? screen_->selectFromVC() : screen_->selectToVC();
    panel->mouseDownAction();  // a click on the panel's background
    SelectDiskViewController* picker = screen_->diskPicker().selectDiskVC();
    if (!picker ||
        !testsupport::waitUntil([&] { return picker->isVisible() && !picker->isLoading(); }, 60000)) {
        return false;
    }
    if (!shot.isEmpty()) {
        kittest::saveOnDesktop(screen_->diskPicker().popoverController()->popoverWindow(), shot, shotFolder_);
    }
    for (DiskListViewController* tile : picker->tiles()) {
        // The first tile whose volume has this name is clicked at (20, 20) inside its view.
        if (tile->volumeObj().volumeName == volumeName) {
            QTest::mouseClick(tile->aView(), Qt::LeftButton, {}, QPoint(20, 20));
            // Succeeds only once the picker has closed and the screen has settled after the
            // choice.
            return testsupport::waitUntil([&] { return !screen_->diskPicker().isVisible(); }, 60000) &&
                   settle();
        }
    }
    panel->mouseDownAction();  // a second click closes the picker
    return false;
}

void ScreenHarness::pickBoth(const QString& source, const QString& destination) {
    ASSERT_TRUE(pick(1, source));
    ASSERT_TRUE(pick(2, destination));
}

void ScreenHarness::drop(const QStringList& paths) {
    screen_->selectFromVC()->viewDragAction(paths);
    settle();
}

void ScreenHarness::chooseSet(const std::function<void(ListFileViewController&)>& choose) {
    LComboBox* combo = screen_->lComboBox();
    // A hidden search button means "some files" is not chosen yet, so type 1 is chosen first;
    // otherwise the current choice stands.
    if (combo->searchButton()->isHidden()) {
        combo->doSelect();
        screen_->copyTypeChooser()->selectFormatbyType(1);
    }
    // Registered before the search button is pressed, because the list window opens from that
    // press and must be answered once its scan ends.
    answers.when(
        [this] {
            DiskListWC* list = screen_->diskListWC();
            return list && kittest::isRunning(list->window()) && !list->listFileVC()->isScan();
        },
        [this, choose] {
            choose(*screen_->diskListWC()->listFileVC());
            if (!fileListShot_.isEmpty()) {
                kittest::saveOnDesktop(screen_->diskListWC()->window(), fileListShot_, shotFolder_);
            }
            kittest::click(screen_->diskListWC()->listFileVC()->doneButton());
        });
    combo->searchButtonAction();
    settle();
}

void ScreenHarness::chooseAllFiles() {
    LComboBox* combo = screen_->lComboBox();
    EXPECT_TRUE(combo->isCanOpen());
    combo->doSelect();
    screen_->copyTypeChooser()->selectFormatbyType(0);
    settle();
}

void ScreenHarness::start() {
    kittest::click(screen_->cloneButton());
    settle();
}

void ScreenHarness::runToEnd() {
    start();
    EXPECT_TRUE(platform::waitForGlobalQueue(
        std::chrono::minutes(1)));  // what the worker still had to say has been said
    EXPECT_TRUE(settle());
}

bool ScreenHarness::anyModalWindow() {
    return QApplication::activeModalWidget() != nullptr;
}

// Each check waits 10 ms, and any busy check resets the count, so it needs 10 idle checks in a row
// (about 100 ms of quiet) within a minute.
bool ScreenHarness::settle() {
    int quiet = 0;
    return testsupport::waitUntil(
        [&] {
            const bool idle =
                !screen_->isScanning() && !QApplication::activeModalWidget() && !answers.pending();
            quiet = idle ? quiet + 1 : 0;
            QTest::qWait(10);
            return quiet >= 10;
        },
        60000);
}

bool ScreenHarness::startUsable() const {
    return screen_->cloneButton()->isUsable();
}

QString ScreenHarness::panelName(qint32 diskFrom) const {
    return (diskFrom == 1 ? screen_->selectFromVC() : screen_->selectToVC())->nameLabel()->text();
}

bool ScreenHarness::exists(const QString& macPath) const {
    return QFileInfo::exists(sim.host(macPath));
}

Files ScreenHarness::filesUnder(const QString& macFolder) const {
    return filesBelow(sim.host(macFolder));
}

Files filesBelow(const QString& root) {
    Files files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        QFile file(it.next());
        // The key drops the root and its separator: root "/r" and file "/r/a/b.txt" give
        // "a/b.txt". A file that cannot be read is stored with empty content.
        files.insert(file.fileName().mid(root.size() + 1),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : "");
    }
    return files;
}

void uncheck(ListFileViewController& list, const QStringList& names) {
    // Only the root nodes are matched by name; entries below them are not searched.
    for (const auto& node : *list.rootNodeArr()) {
        if (names.contains(node->name())) {
            list.setObjectValue(sources::FileColumn::CheckBox, node.get());
        }
    }
}

}  // namespace screentest
