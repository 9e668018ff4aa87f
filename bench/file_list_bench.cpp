// The file list with 200,000 entries at the root of a volume, shown in its window: how long a check click,
// the select-all box, opening a folder, choosing a row far down and a move of the arrow key hold the main
// thread (from the call until every event it caused, the repaint included, has been handled), and the heap
// bytes per entry that the open list costs beside its nodes; and the screen's road through the list on a
// real folder of 200,000 files, five times over (OpenDoneCycles, below). Build with optimisation and no
// sanitizers (-DCMAKE_BUILD_TYPE=Release -DTAVRUN_TESTS=OFF); it runs offscreen unless QT_QPA_PLATFORM says
// otherwise.
//
// Measured on the 8-core build machine under a load of about 20: a check click 1.9 ms (72.5 ms when the
// whole model was reset and every root expanded again), the select-all box 2.7 ms (69.5), opening or
// closing a folder 3.6 ms (40.9), an arrow key 2.0 ms, a row far down 5.7 ms; the list's own heap 21.5
// bytes per entry beside 336 bytes per node. The open and Done cycles under a load of about 15: rows after
// 396-411 ms beside a listing of 388-442 ms (1,081-1,100 ms while the list waited for its one-second timer),
// the main thread held at most 17-26 ms at an opening, 17-20 ms at a re-opening and 9-12 ms at a closing
// (124-142, 63-66 and 30-33 ms while the roots were sorted, copied and freed there), 74.8 MB after the first
// cycle and 64.6 MB after the fifth (89.2 MB, then 112.7-135.5 MB, while freed trees kept their pages).

#include "app/sources/DiskListWC.h"
#include "app/sources/FileOutlineModel.h"
#include "app/sources/ListFileViewController.h"
#include "app/sources/SelectDiskViewController.h"
#include "app/sources/SourceDestinationScreen.h"
#include "platform/Dispatch.h"
#include "services/files/EumeRoot.h"
#include "services/files/FileNode.h"
#include "ui-kit/tables/NewOutlineView.h"
#include "ui-kit/windows/TCImageWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <utility>

namespace {

constexpr int kEntries = 200000;

// The volume's root: the files, then one folder whose three files are listed already.
SharedFileNodeList volumeRoot() {
    auto roots = std::make_shared<FileNodeList>();
    roots->reserve(kEntries + 1);
    for (int i = 0; i < kEntries; ++i) {
        const QString name = QStringLiteral("file%1.txt").arg(i, 6, 10, QLatin1Char('0'));
        roots->push_back(
            std::make_unique<FileNode>(QStringLiteral("/Volumes/Big/") + name, name, false, nullptr));
        roots->back()->setSize(1000);
    }
    auto folder = std::make_unique<FileNode>(QStringLiteral("/Volumes/Big/Folder"), QStringLiteral("Folder"),
                                             true, nullptr);
    for (int i = 0; i < 3; ++i) {
        const QString name = QStringLiteral("inner%1.txt").arg(i);
        folder->children().push_back(std::make_unique<FileNode>(QStringLiteral("/Volumes/Big/Folder/") + name,
                                                                name, false, folder.get()));
    }
    roots->push_back(std::move(folder));
    return roots;
}

// Handles every event that is waiting, and those that handling them posts.
void settle() {
    for (int pass = 0; pass < 3; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

struct OpenList {
    OpenList() {
        window.window()->show();
        settle();
        window.listFileVC()->setArrForListWithArr(volumeRoot(), QStringLiteral("/Volumes/Big"));
        settle();
    }
    ListFileViewController& list() { return *window.listFileVC(); }
    FileNode* root(int index) { return list().rootNodeArr()->at(static_cast<std::size_t>(index)).get(); }

    DiskListWC window;
};

// One action per iteration, timed until the main thread is free again.
void timeActions(benchmark::State& state, const std::function<void(OpenList&, int)>& action) {
    OpenList open;
    int round = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        action(open, round++);
        settle();
        state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    }
}

void checkClick(benchmark::State& state) {
    timeActions(state, [](OpenList& open, int round) {
        open.list().setObjectValue(sources::FileColumn::CheckBox, open.root((round * 7919) % kEntries));
    });
}

void selectAllBox(benchmark::State& state) {
    timeActions(state, [](OpenList& open, int /*round*/) { open.list().setAllSelectOrNoSelect(); });
}

void openAndCloseAFolder(benchmark::State& state) {
    timeActions(state, [](OpenList& open, int round) {
        NewOutlineView* outline = open.list().outlineView();
        const QModelIndex folder = open.list().model()->indexForNode(open.root(kEntries));
        outline->setExpanded(folder, round % 2 == 0);
    });
}

// A row far down the list, chosen with the mouse: the outline finds its row number and draws it lit.
void selectADeepRow(benchmark::State& state) {
    timeActions(state, [](OpenList& open, int round) {
        FileNode* row = open.root(kEntries - 1000 + round % 2);
        if (round == 0) {
            open.list().outlineView()->scrollTo(open.list().model()->indexForNode(row));
        }
        open.list().shouldSelectItem(row);
    });
}

void arrowKey(benchmark::State& state) {
    timeActions(state, [](OpenList& open, int round) {
        QKeyEvent key(QEvent::KeyPress, round % 2 == 0 ? Qt::Key_Down : Qt::Key_Up, Qt::NoModifier);
        QCoreApplication::sendEvent(open.list().outlineView(), &key);
    });
}

// Heap bytes per entry of the open list beside its nodes, counted in a process of its own with one heap
// arena, so that mallinfo2() sees every allocation: the list's total less what the same tree costs alone.
int printBytesPerEntry() {
    const auto heap = [] { return static_cast<double>(mallinfo2().uordblks); };
    const double start = heap();
    SharedFileNodeList tree = volumeRoot();
    const double nodes = heap() - start;
    tree.reset();
    const double before = heap();
    {
        OpenList open;
        const double list = heap() - before;
        std::printf("%.1f %.1f\n", nodes / kEntries, (list - nodes) / kEntries);
    }
    return 0;
}

void bytesPerEntry(benchmark::State& state) {
    for (auto _ : state) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("MALLOC_ARENA_MAX"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bytes-per-entry")});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        state.counters["node_bytes_per_entry"] = figures.value(0).toDouble();
        state.counters["list_bytes_per_entry"] = figures.value(1).toDouble();
    }
}

// The screen's road through the file list, five times over, on a real folder of kEntries files: the magnifier
// (a fresh scan the first time, the choice handed back after), then "Done" once the rows show. Measured: how
// long the rows take beside the folder's listing alone, the longest the main thread is held at an opening,
// a re-opening and a closing (the gap between the ticks of a 1 ms timer), and the resident size after the
// first and the fifth cycle. Run in a process of its own, so that the resident size is the road's.

class CycleScreen : public sources::SourceDestinationScreen {
    Q_OBJECT

public:
    CycleScreen() : SourceDestinationScreen(sources::kCopyDiskSteps, QString(), QString(), nullptr) {}
    void cloneButtonAction() override {}
};

// Ticks every millisecond and keeps, since it was last asked, the longest gap between two ticks (the wall
// time the main thread was held) and the most processor time the main thread spent within one gap (the part
// that was its own work, not a wait for a processor on a busy machine).
class Heartbeat {
public:
    struct Gap {
        double wallMs = 0;
        double busyMs = 0;
    };

    Heartbeat() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 busy = threadTime();
            longest_.wallMs = std::max(longest_.wallMs, static_cast<double>(now - last_) / 1e6);
            longest_.busyMs = std::max(longest_.busyMs, static_cast<double>(busy - lastBusy_) / 1e6);
            last_ = now;
            lastBusy_ = busy;
            if (onTick) {
                onTick();
            }
        });
        clock_.start();
        lastBusy_ = threadTime();
        timer_.start();
    }
    Gap takeLongest() { return std::exchange(longest_, Gap{}); }
    std::function<void()> onTick;

private:
    static qint64 threadTime() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
    }

    QTimer timer_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 lastBusy_ = 0;
    Gap longest_;
};

void makeFolder(const QString& folder) {
    const QByteArray base = QFile::encodeName(folder);
    for (int i = 0; i < kEntries; ++i) {
        const QByteArray name = base + "/file" + QByteArray::number(i).rightJustified(6, '0') + ".txt";
        const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
        if (fd >= 0) {
            (void)::ftruncate(fd, i % 1000);
            ::close(fd);
        }
    }
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

void serveFor(std::chrono::milliseconds span) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < span.count()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

void serveUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// Serves the main thread until the global queue is idle (its workers may wait for the main thread), then for
// `span` more.
void quietFor(std::chrono::milliseconds span) {
    serveUntil([] { return platform::waitForGlobalQueue(std::chrono::milliseconds::zero()); });
    serveFor(span);
}

// The shallow scan of the folder alone, to its end.
double listingMs(const QString& folder) {
    struct End : EumeRootDelegate {
        void endScan() override { ended = true; }
        bool ended = false;
    } end;
    EumeRoot scanner;
    scanner.setEumeDelegate(&end);
    QElapsedTimer timer;
    timer.start();
    scanner.eumeAllRootFileNodeWithRootArr(std::make_shared<FileNodeList>(), folder);
    serveUntil([&] { return end.ended; });
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

int printOpenDoneCycles(const QString& folder) {
    constexpr int kCycles = 5;
    const double listing = listingMs(folder);
    CycleScreen screen;
    VolumeObj volume;
    volume.volumeName = QStringLiteral("Big");
    volume.volumePath = volume.volumeMountPoint = folder;
    volume.volumeTotalSizeNum = qint64{1} << 40;
    volume.volumeFreeSizeNum = qint64{1} << 39;
    screen.selectDiskButton(1, nullptr);
    screen.doSelectDiskWithVolume(volume);
    serveUntil([&] { return !screen.diskPicker().selectDiskVC()->isLoading(); });
    quietFor(std::chrono::milliseconds(300));

    Heartbeat beat;
    std::array<double, kCycles> rows{};
    std::array<Heartbeat::Gap, kCycles> opening{};
    std::array<Heartbeat::Gap, kCycles> closing{};
    std::array<double, kCycles> resident{};
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        QElapsedTimer opened;
        bool shown = false;
        beat.takeLongest();
        beat.onTick = [&] {
            DiskListWC* list = screen.diskListWC();
            if (shown || !list) {
                return;
            }
            NewOutlineView* outline = list->listFileVC()->outlineView();
            if (!list->listFileVC()->isScan() && outline->indexAt(QPoint(2, 2)).isValid()) {
                shown = true;
                rows[cycle] = static_cast<double>(opened.nsecsElapsed()) / 1e6;
                opening[cycle] = beat.takeLongest();
                QTimer::singleShot(0, list->listFileVC(), &ListFileViewController::doneButtonAction);
            }
        };
        opened.start();
        screen.doShowSearchView();  // returns when "Done" has closed the list
        beat.onTick = {};
        quietFor(std::chrono::milliseconds(300));
        closing[cycle] = beat.takeLongest();
        resident[cycle] = residentMb();
    }
    const auto worst = [](auto first, auto last) {
        Heartbeat::Gap most;
        for (auto it = first; it != last; ++it) {
            most.wallMs = std::max(most.wallMs, it->wallMs);
            most.busyMs = std::max(most.busyMs, it->busyMs);
        }
        return most;
    };
    const Heartbeat::Gap reopening = worst(opening.begin() + 1, opening.end());
    const Heartbeat::Gap closed = worst(closing.begin(), closing.end());
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f %.1f\n", listing, rows[0],
                *std::max_element(rows.begin() + 1, rows.end()), opening[0].wallMs, opening[0].busyMs,
                reopening.wallMs, reopening.busyMs, closed.wallMs, closed.busyMs, resident[0],
                resident[kCycles - 1]);
    return 0;
}

void openDoneCycles(benchmark::State& state) {
    QTemporaryDir folder;
    makeFolder(folder.path());
    for (auto _ : state) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--open-done-cycles"), folder.path()});
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
        const char* const names[] = {"listing_ms",        "rows_ms",          "reopen_rows_ms",
                                     "open_stall_ms",     "open_busy_ms",     "reopen_stall_ms",
                                     "reopen_busy_ms",    "close_stall_ms",   "close_busy_ms",
                                     "resident_first_mb", "resident_fifth_mb"};
        for (int i = 0; i < 11; ++i) {
            state.counters[names[i]] = figures.value(i).toDouble();
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if (argc > 1 && qstrcmp(argv[1], "--bytes-per-entry") == 0) {
        return printBytesPerEntry();
    }
    if (argc > 2 && qstrcmp(argv[1], "--open-done-cycles") == 0) {
        return printOpenDoneCycles(QString::fromLocal8Bit(argv[2]));
    }
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Iterations(40)->Unit(benchmark::kMillisecond);
    };
    timed(benchmark::RegisterBenchmark("FileList200k/CheckClick", checkClick));
    timed(benchmark::RegisterBenchmark("FileList200k/SelectAllBox", selectAllBox));
    timed(benchmark::RegisterBenchmark("FileList200k/OpenAndCloseAFolder", openAndCloseAFolder));
    timed(benchmark::RegisterBenchmark("FileList200k/SelectADeepRow", selectADeepRow));
    timed(benchmark::RegisterBenchmark("FileList200k/ArrowKey", arrowKey));
    benchmark::RegisterBenchmark("FileList200k/BytesPerEntry", bytesPerEntry)->Iterations(1);
    benchmark::RegisterBenchmark("FileList200k/OpenDoneCycles", openDoneCycles)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

#include "file_list_bench.moc"
