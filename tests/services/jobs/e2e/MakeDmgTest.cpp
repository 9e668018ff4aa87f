/*
 * End-to-end tests for the MakeDmg worker, run against a simulated Mac (SimMac) whose tools, such
 * as hdiutil and zip, record each call and can be given faults. On the image road, a test calls
 * makeTmpDmgWithPath and the ImageScreen delegate starts the copy from beginToCopyDmg. The test
 * then waits until the screen holds an error or a report at 100, settles, and checks the recorded
 * hdiutil verbs, the reports and the image's content, read back by attaching the image. On the
 * archive road, doZipWithPath is checked through zip's argument list and the archive's listing.
 * Parameter rows cover content, failures, cancels, a taken mount point, and hostile trees run in
 * this process or as the user nobody, and the Image TearDown demands that no image stays attached.
 */
#include "platform/ToolProcess.h"
#include "services/jobs/ItemNames.h"
#include "services/jobs/MakeDmg.h"

#include "tests/services/jobs/e2e/JobsSupport.h"

#include <QProcess>
#include <QRegularExpression>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testsupport::SimMac;
using testsupport::waitUntil;

namespace {

const QString kHdiutil = QStringLiteral("hdiutil");
const QString kImageName = QStringLiteral("Tavrun(2026-12-09 10:15:00)");
// The image file the worker makes in the destination, named by kImageName plus ".dmg"; every
// image-road test passes kImageName to the worker, so checks can name the file in advance.
const QString kImage = "/Volumes/Dest/" + kImageName + ".dmg";

// The node's name is the last non-empty section of the path: "/Volumes/Src/docs/" gives "docs",
// and "/" gives an empty name, which the itemWithoutAName row depends on. Passing father links a
// child to its parent; the caller still has to push the child into the parent's children.
std::unique_ptr<FileNode> node(const QString& path, bool folder, qint64 state, FileNode* father = nullptr) {
    auto n = std::make_unique<FileNode>(path, path.section('/', -1, -1, QString::SectionSkipEmpty), folder,
                                        father);
    n->setState(state);
    return n;
}

// A checked root named by the bytes on disk, as a listing makes it.
std::unique_ptr<FileNode> nativeRoot(const QByteArray& folder, const QByteArray& name) {
    // The name comes from the raw bytes, while the path is decoded as UTF-8. For a name such as
    // caf\xE9 the two therefore differ, as they do for a listed entry whose name is not UTF-8.
    auto n = std::make_unique<FileNode>(nullptr, name.toStdString(), false);
    n->setPath(QString::fromUtf8(folder + '/' + name));
    return n;
}

// A file made by its bytes on disk.
void writeNative(const SimMac& sim, const QByteArray& macPath, const QByteArray& content) {
    QFile file;
    // Opens by the raw path bytes so that a name which is not UTF-8 reaches the disk unchanged.
    // The ASSERTs return from this void helper early, and AutoCloseHandle makes QFile close the
    // descriptor when it goes out of scope.
    const int fd = ::open((QFile::encodeName(sim.root()) + macPath).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
    file.write(content);
}

// Every entry below a host folder by its bytes ("\xE9" for a byte that is not UTF-8), sorted; a file's
// content after " = ", a link's target after " -> ".
QStringList bytesTreeOf(const QString& hostFolder) {
    namespace fs = std::filesystem;
    const fs::path top(QFile::encodeName(hostFolder).toStdString());
    QStringList names;
    std::error_code error;
    // An error stops the walk without failing the test, so a missing folder gives an empty list.
    // Because the iterator does not follow directory links, a link is listed but never entered.
    for (auto it = fs::recursive_directory_iterator(top, error); !error && it != fs::end(it);
         it.increment(error)) {
        // Paths are made relative to the top folder, so an image's root entries read as "docs",
        // not as a host path.
        QString name = jobs::readablePath(it->path().lexically_relative(top).native());
        if (it->is_symlink()) {
            name += " -> " + jobs::readablePath(fs::read_symlink(it->path()).native());
        } else if (it->is_regular_file()) {
            std::ifstream file(it->path(), std::ios::binary);
            // The whole file is read in binary; "docs/a.txt" holding "alpha" becomes "docs/a.txt =
            // alpha".
            name += " = " + QString::fromStdString({std::istreambuf_iterator<char>(file), {}});
        }
        names << name;
    }
    // Sorting makes the result independent of the order in which the directory returns its
    // entries.
    names.sort();
    return names;
}

// The Create Disk Image screen as the worker sees it: it starts the copy when the image is ready.
class ImageScreen : public MakeDmgDelegate {
public:
    // Each report is kept for later checks. The onReport hook lets a row act at a chosen report:
    // mark a volume busy, unplug a drive or cancel.
    void copyFileToDmgWithFileName(const QString& text, float percent) override {
        reports.emplace_back(text, percent);
        if (onReport) {
            onReport(text, percent);
        }
    }
    void beginToCopyDmg() override {
        ++began;
        if (worker != nullptr && copyOnBegin) {
            // The delegate starts the copy stage itself, with the roots it holds. With copyOnBegin
            // false, the worker is left waiting after the image is ready, which the beforeTheCopy
            // row relies on.
            worker->doCopyFilesToDmgWithDmg(roots);
        }
    }
    void makeDmgFailWithError(const QString& error) override { errors << error; }

    // A job counts as ended on its first error, or once its last report reaches 100. The waits in
    // make, zip and run all poll this.
    bool ended() const { return !errors.isEmpty() || (!reports.empty() && reports.back().second >= 100); }
    // The chosen items as checked roots.
    void choose(const SimMac& sim, const QStringList& paths) {
        for (const QString& path : paths) {
            // Every chosen path becomes a fully checked root; whether it is a folder is read from
            // the host file system at the time of the call.
            roots.push_back(node(path, QFileInfo(sim.host(path)).isDir(), FileNode::kChecked));
        }
    }

    MakeDmg* worker = nullptr;
    FileNodeList roots;
    bool copyOnBegin = true;
    // Text and percent in the order they arrive; for zip, the text holds chunks of the tool's
    // output.
    std::vector<std::pair<QString, float>> reports;
    std::function<void(const QString&, float)> onReport;
    // Counts beginToCopyDmg calls, so a cancel row can wait for the moment the image is ready.
    int began = 0;
    QStringList errors;  // the reasons of failures
};

class Image : public ::testing::Test {
public:
    // Two exFAT drives are attached, "Src" holding two files under docs plus photo.jpg, and "Dest"
    // as the destination. The delegate is set before any job runs, and screen.worker lets
    // beginToCopyDmg reach the worker.
    void SetUp() override {
        source = sim.attach("usb-exfat", {"--name", "Src"});
        sim.attach("usb-exfat", {"--name", "Dest"});
        writeHostFile(sim.host("/Volumes/Src/docs/a.txt"), "alpha");
        writeHostFile(sim.host("/Volumes/Src/docs/deep/b.txt"), "beta");
        writeHostFile(sim.host("/Volumes/Src/photo.jpg"), "jpeg");
        worker = std::make_unique<MakeDmg>();
        worker->setMakeDmgDelegate(&screen);
        screen.worker = worker.get();
    }

    void TearDown() override {
        // The worker is destroyed before settling so that its job has stopped. Only then can the
        // absence of MakeDmg::kMountPoint prove that nothing was left attached.
        worker.reset();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(QFileInfo::exists(sim.host(MakeDmg::kMountPoint))) << "no image is left attached";
    }

    // With the default size of 1000, the recorded create call carries "-size 50001000", as the
    // content test expects.
    void make(const QString& folder, qint64 size = 1000) {
        worker->makeTmpDmgWithPath(folder, kImageName, size);
        // Stops the test if the job neither fails nor reaches 100 within kJobTimeoutMs, rather
        // than checking a half-done job.
        ASSERT_TRUE(waitUntil([&] { return screen.ended(); }, kJobTimeoutMs));
        ASSERT_TRUE(settle());
    }

    // The content of an image file, attached the way a person opens it.
    QStringList contentOf(const QString& image) const {
        const testsupport::ToolRun attached = sim.run("/usr/bin/hdiutil", {"attach", image});
        EXPECT_EQ(attached.exitCode, 0) << attached.err.toStdString();
        // The last tab-separated field of hdiutil attach's output is the mount point; trimmed
        // drops its trailing newline.
        const QString mountPoint = QString::fromUtf8(attached.out.split('\t').last().trimmed());
        const QStringList content = bytesTreeOf(sim.host(mountPoint));
        // Detached again so that TearDown's check for kMountPoint and later attaches are not
        // disturbed by this reading.
        sim.run("/usr/bin/hdiutil", {"detach", mountPoint});
        return content;
    }

    SimMac sim;
    QString source;
    ImageScreen screen;
    std::unique_ptr<MakeDmg> worker;
};

using Reports = std::vector<std::pair<QString, float>>;

const QStringList kDocsAndPhoto{"/Volumes/Src/docs", "/Volumes/Src/photo.jpg"};
// One configuration report at 10, then the first root at 10 as the copy starts, then each root as
// it ends at its share of 100. With two roots that is docs at 50 and photo.jpg at 100.
const Reports kDocsAndPhotoReports{{"Configuration setting ...", 10.0F},
                                   {"/Volumes/Src/docs", 10.0F},
                                   {"/Volumes/Src/docs", 50.0F},
                                   {"/Volumes/Src/photo.jpg", 100.0F}};
const QStringList kDocsAndPhotoContent{"docs", "docs/a.txt = alpha", "docs/deep", "docs/deep/b.txt = beta",
                                       "photo.jpg = jpeg"};
// The detach the worker issues by the image's fixed mount point; the forced form adds "-force".
const QStringList kDetach{"detach", "/Volumes/TavrunDmg"};
const QStringList kForcedDetach{"detach", "/Volumes/TavrunDmg", "-force"};

// Each row ends with an image that holds exactly the chosen items, however its detach went.
struct ContentRow {
    const char* name;
    QStringList items;
    // Runs before the test body chooses its items, so a row can change the source, set a hook or
    // run a whole earlier job.
    std::function<void(Image&)> prepare;
    Reports reports;
    // Every detach call the job records, in order, including retries and forced ones.
    QList<QStringList> detaches;
    QStringList content;
};

class ImageContent : public Image, public ::testing::WithParamInterface<ContentRow> {};

TEST_P(ImageContent, HoldsTheChosenItemsUnderTheirOwnNames) {
    // Runs first, so the staleImageOfAnEarlierJob row can run and clear its own job before this
    // test chooses its items again.
    if (GetParam().prepare) {
        GetParam().prepare(*this);
    }
    screen.choose(sim, GetParam().items);
    const QFile::Permissions destination = QFileInfo(sim.host("/Volumes/Dest")).permissions();
    make("/Volumes/Dest");
    EXPECT_EQ(QFileInfo(sim.host("/Volumes/Dest")).permissions(), destination);
    EXPECT_EQ(screen.errors, QStringList());
    EXPECT_EQ(screen.reports, GetParam().reports);
    const QString& image = kImage;
    ASSERT_FALSE(verbCalls(sim, kHdiutil, "create").isEmpty());
    // The image is created from the clone work folder; the requested size of 1000 plus 50000000
    // gives "50001000".
    EXPECT_EQ(verbCalls(sim, kHdiutil, "create").last(),
              (QStringList{"create", image, "-volname", "TavrunDmg", "-size", "50001000", "-fs", "HFS+",
                           "-format", "UDRW", "-srcfolder", "/tmp/com.Belmora.clone"}));
    EXPECT_EQ(verbCalls(sim, kHdiutil, "mount").last(), (QStringList{"mount", image}));
    EXPECT_EQ(verbCalls(sim, kHdiutil, "detach"), GetParam().detaches);
    // The work folder must be gone once the job has ended.
    EXPECT_FALSE(QFileInfo::exists(sim.host("/tmp/com.Belmora.clone")));
    EXPECT_EQ(contentOf(image), GetParam().content);
}

INSTANTIATE_TEST_SUITE_P(
    Image, ImageContent,
    ::testing::Values(
        ContentRow{"plainItems", kDocsAndPhoto, {}, kDocsAndPhotoReports, {kDetach}, kDocsAndPhotoContent},
        ContentRow{"blankNameAndTrailingSlash",
                   {"/Volumes/Src/ ", "/Volumes/Src/docs/"},
                   [](Image& f) { writeHostFile(f.sim.host("/Volumes/Src/ "), "blank"); },
                   {{"Configuration setting ...", 10.0F},
                    {"/Volumes/Src/ ", 10.0F},
                    {"/Volumes/Src/ ", 50.0F},
                    {"/Volumes/Src/docs/", 100.0F}},
                   {kDetach},
                   {"  = blank", "docs", "docs/a.txt = alpha", "docs/deep", "docs/deep/b.txt = beta"}},
        ContentRow{"busyUntilForced",
                   kDocsAndPhoto,
                   [](Image& f) {
                       // Some process holds the image's volume from the middle of the copy on: the detach is
                       // tried three times, then forced.
                       f.screen.onReport = [&f](const QString&, float percent) {
                           // 50 is the report after docs is copied, so the volume turns busy
                           // between the copy and the detach. That is the point where three plain
                           // detaches fail and a forced one follows.
                           if (percent == 50.0F) {
                               const QString volume =
                                   f.sim.info(MakeDmg::kMountPoint).value("DeviceIdentifier").toString();
                               f.sim.simctl({"set", volume, "Busy", "true"});
                           }
                       };
                   },
                   kDocsAndPhotoReports,
                   {kDetach, kDetach, kDetach, kForcedDetach},
                   kDocsAndPhotoContent},
        // An earlier job could not detach its image even by force; this one detaches it first, and removes
        // the file of that failed job, which stood at the same name.
        ContentRow{"staleImageOfAnEarlierJob",
                   kDocsAndPhoto,
                   [](Image& f) {
                       // Four failing detaches cover the first job's three tries and its forced
                       // one, so that job fails and leaves its image attached. The second job then
                       // records six detaches: the first job's four, one that takes the stale
                       // image, and one for its own image.
                       f.sim.addFault({{"Tool", "hdiutil"},
                                       {"Verb", "detach"},
                                       {"Action", "exit"},
                                       {"ExitStatus", 16},
                                       {"Times", 4}});
                       // The earlier job runs on the same fixture and the same image name, so its
                       // file stands where this test's image will be made.
                       f.screen.choose(f.sim, kDocsAndPhoto);
                       f.make("/Volumes/Dest");
                       EXPECT_EQ(f.screen.errors, QStringList{"hdiutil detach ended with status 16"});
                       EXPECT_TRUE(QFileInfo::exists(f.sim.host(MakeDmg::kMountPoint)));
                       // Cleared so that the test body's checks see only the second job's reports,
                       // errors and roots.
                       f.screen.reports.clear();
                       f.screen.errors.clear();
                       f.screen.roots.clear();
                   },
                   kDocsAndPhotoReports,
                   {kDetach, kDetach, kDetach, kForcedDetach, kDetach, kDetach},
                   kDocsAndPhotoContent},
        // Another user made the work folder and planted a file in it: the job works in a folder of its own,
        // so the planted file never reaches the image.
        ContentRow{"workFolderOfAnotherUser",
                   kDocsAndPhoto,
                   [](Image& f) {
                       const QString folder = f.sim.host("/tmp/com.Belmora.clone");
                       writeHostFile(folder + "/planted.txt", "planted");
                       // The work folder is handed to another owner before the job; the expected
                       // content, without planted.txt, shows the job used a folder of its own.
                       ASSERT_EQ(::chown(QFile::encodeName(folder).constData(), 65534, 65534), 0);
                   },
                   kDocsAndPhotoReports,
                   {kDetach},
                   kDocsAndPhotoContent}),
    [](const ::testing::TestParamInfo<ContentRow>& row) { return row.param.name; });

TEST_F(Image, OnTheRootVolumeGoesIntoAPrivateFolder) {
    screen.choose(sim, {"/Volumes/Src/photo.jpg"});
    // Size 0 with a destination of "/": create gets "-size 50000000", and the image goes into
    // /Tavrun_dmg rather than onto the root.
    make("/", 0);
    EXPECT_EQ(screen.reports, (std::vector<std::pair<QString, float>>{{"Configuration setting ...", 10.0F},
                                                                      {"/Volumes/Src/photo.jpg", 10.0F},
                                                                      {"/Volumes/Src/photo.jpg", 100.0F}}));
    const QString image = "/Tavrun_dmg/" + kImageName + ".dmg";
    ASSERT_EQ(verbCalls(sim, kHdiutil, "create").size(), 1);
    EXPECT_EQ(verbCalls(sim, kHdiutil, "create").first().mid(1, 5),
              (QStringList{image, "-volname", "TavrunDmg", "-size", "50000000"}));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sim.host("/Tavrun_dmg")).constData(), &st), 0);
    // Mode 0700 with no recorded chmod call means the folder was created with that mode directly.
    EXPECT_EQ(st.st_mode & 07777, 0700U) << "no world-writable folder";
    EXPECT_TRUE(toolCalls(sim, "chmod").isEmpty());
    EXPECT_EQ(contentOf(image), QStringList{"photo.jpg = jpeg"});
}

TEST_F(Image, EmptySelectionDetachesAndEnds) {
    // With no roots chosen, the job still detaches its image once and ends with an empty report at
    // 100.
    make("/Volumes/Dest");
    EXPECT_EQ(screen.reports.back(), std::pair(QString(), 100.0F));
    EXPECT_EQ(verbCalls(sim, kHdiutil, "detach").size(), 1);
}

// Each row makes the image road fail in its own way; the job says why, and nothing is left attached.
struct FailureRow {
    const char* name;
    QString reason;
    std::function<void(const SimMac&, ImageScreen&)> prepare;
    // The number of hdiutil mount calls the row expects.
    int mounts;  // hdiutil calls expected
    int detaches;
    // An optional extra check, run after the common ones.
    std::function<void(const SimMac&)> verify = {};
};

class ImageFailure : public Image, public ::testing::WithParamInterface<FailureRow> {};

void imageRemoved(const SimMac& sim) {
    EXPECT_FALSE(QFileInfo::exists(sim.host(kImage))) << "the image this run made is removed";
}

TEST_P(ImageFailure, IsReportedAndLeavesNothingAttached) {
    screen.choose(sim, {"/Volumes/Src/docs", "/Volumes/Src/photo.jpg"});
    GetParam().prepare(sim, screen);
    make("/Volumes/Dest");
    EXPECT_EQ(screen.errors, QStringList{GetParam().reason});
    // The last report must stay below 100 whenever an error was reported.
    EXPECT_FALSE(screen.reports.back().second >= 100) << "no success after a failure";
    EXPECT_EQ(verbCalls(sim, kHdiutil, "mount").size(), GetParam().mounts);
    EXPECT_EQ(verbCalls(sim, kHdiutil, "detach").size(), GetParam().detaches);
    if (GetParam().verify) {
        GetParam().verify(sim);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Image, ImageFailure,
    ::testing::Values(
        FailureRow{"imageFileAlreadyThere", kImage + ": File exists",
                   [](const SimMac& sim, ImageScreen&) { writeHostFile(sim.host(kImage), "someone's file"); },
                   0, 0,
                   [](const SimMac& sim) {
                       QFile image(sim.host(kImage));
                       ASSERT_TRUE(image.open(QIODevice::ReadOnly));
                       EXPECT_EQ(image.readAll(), "someone's file") << "it is left as it was";
                   }},
        FailureRow{"createFails", "hdiutil create ended with status 1",
                   [](const SimMac& sim, ImageScreen&) {
                       // create makes its image and then exits with a failure; the half-made image
                       // must be removed.
                       sim.addFault({{"Tool", "hdiutil"}, {"Verb", "create"}, {"Action", "effectThenExit"}});
                   },
                   0, 0, imageRemoved},
        FailureRow{"noSpaceOnTheDestination", "hdiutil: create failed - No space left on device",
                   [](const SimMac& sim, ImageScreen&) {
                       // Reporting the destination's used bytes as its total size leaves no free
                       // space before create runs.
                       const QVariantMap dest = sim.info("/Volumes/Dest");
                       sim.simctl({"set", dest.value("DeviceIdentifier").toString(), "UsedBytes",
                                   dest.value("TotalSize").toString()});
                   },
                   0, 0, imageRemoved},
        // Chosen apart, as a drop chooses them: both would be "photo.jpg" at the image's top.
        FailureRow{"twoRootsOfOneName", "/Volumes/Src/other/photo.jpg: File exists",
                   [](const SimMac& sim, ImageScreen& screen) {
                       // A second root also named photo.jpg, from another folder; one mount and
                       // one detach show the clash is found during the copy into the mounted
                       // image.
                       writeHostFile(sim.host("/Volumes/Src/other/photo.jpg"), "another jpeg");
                       screen.choose(sim, {"/Volumes/Src/other/photo.jpg"});
                   },
                   1, 1, imageRemoved},
        FailureRow{"itemWithoutAName", "/: Invalid argument",
                   [](const SimMac& sim, ImageScreen& screen) { screen.choose(sim, {"/"}); }, 1, 1,
                   imageRemoved},
        FailureRow{"sourceGone", "/Volumes/Src/photo.jpg: No such file or directory",
                   [](const SimMac& sim, ImageScreen&) { QFile::remove(sim.host("/Volumes/Src/photo.jpg")); },
                   1, 1, imageRemoved},
        FailureRow{"sourceUnpluggedDuringTheCopy", "/Volumes/Src: No such file or directory",
                   [](const SimMac& sim, ImageScreen& screen) {
                       // The source drive is unplugged as docs starts copying, so photo.jpg's
                       // source is gone and the reason names the missing volume.
                       screen.onReport = [&sim](const QString& text, float) {
                           if (text == u"/Volumes/Src/docs") {
                               sim.detach(sim.info("/Volumes/Src").value("ParentWholeDisk").toString());
                           }
                       };
                   },
                   1, 1, imageRemoved},
        FailureRow{"mountFails", "hdiutil: mount failed - image not recognized",
                   [](const SimMac& sim, ImageScreen&) {
                       // mount fails outright: nothing was attached, so no detach is expected.
                       sim.addFault({{"Tool", "hdiutil"},
                                     {"Verb", "mount"},
                                     {"Action", "exit"},
                                     {"Stderr", "hdiutil: mount failed - image not recognized"}});
                   },
                   1, 0, imageRemoved},
        // hdiutil names the source's mount point: the image is detached by its disk, the source left alone.
        FailureRow{"mountReportedElsewhere",
                   R"(hdiutil mount named "/Volumes/Src", which does not hold the image)",
                   [](const SimMac& sim, ImageScreen&) {
                       // The next disk number the simulator will hand out, so the faked mount
                       // output names the disk the image would get while pointing at the source's
                       // mount point.
                       const QString disk = "/dev/disk" + sim.state().value("NextDiskNumber").toString();
                       sim.addFault({{"Tool", "hdiutil"},
                                     {"Verb", "mount"},
                                     {"Action", "output"},
                                     {"Lines", QStringList{disk + "\tGUID_partition_scheme\t\n",
                                                           disk + "s1\tApple_HFS\t/Volumes/Src\n"}}});
                   },
                   1, 1,
                   [](const SimMac& sim) {
                       imageRemoved(sim);
                       EXPECT_TRUE(QFileInfo::exists(sim.host("/Volumes/Src/photo.jpg")));
                   }},
        FailureRow{"detachDetachesButFails", "hdiutil detach ended with status 1",
                   [](const SimMac& sim, ImageScreen&) {
                       // detach takes effect and then exits with a failure; one detach is enough
                       // because the image is off.
                       sim.addFault({{"Tool", "hdiutil"}, {"Verb", "detach"}, {"Action", "effectThenExit"}});
                   },
                   1, 1, imageRemoved},
        // Refused but for the file's drive being full: forced off, as the failed job's image goes anyway.
        FailureRow{"destinationFullAtTheDetach", "hdiutil: detach failed - No space left on device",
                   [](const SimMac& sim, ImageScreen&) {
                       // Fails once only, so the second detach succeeds.
                       sim.addFault({{"Tool", "hdiutil"},
                                     {"Verb", "detach"},
                                     {"Action", "exit"},
                                     {"Stderr", "hdiutil: detach failed - No space left on device"},
                                     {"Times", 1}});
                   },
                   1, 2, imageRemoved}),
    [](const ::testing::TestParamInfo<FailureRow>& row) { return row.param.name; });

// Another volume already holds "/Volumes/TavrunDmg": ours mounts beside it and is filled there; the other
// is left as it was.
struct TakenRow {
    const char* name;
    // Attaches a volume that holds /Volumes/TavrunDmg first, and returns its disk so the test can
    // detach it at the end.
    std::function<QString(const SimMac&)> attachOther;  // its disk
};

class MountPointTaken : public Image, public ::testing::WithParamInterface<TakenRow> {};

TEST_P(MountPointTaken, TheImageIsFilledWhereItWasMounted) {
    const QString other = GetParam().attachOther(sim);
    // The other volume's tree, taken before the job, must be the same after it.
    const QStringList before = treeOf(sim.host(MakeDmg::kMountPoint), true);
    screen.choose(sim, {"/Volumes/Src/photo.jpg"});
    make("/Volumes/Dest");
    EXPECT_EQ(screen.errors, QStringList());
    EXPECT_EQ(treeOf(sim.host(MakeDmg::kMountPoint), true), before);
    // Ours mounts at "/Volumes/TavrunDmg 1" and is detached there only, never at the other
    // volume's point.
    EXPECT_EQ(verbCalls(sim, kHdiutil, "detach"), (QList<QStringList>{{"detach", "/Volumes/TavrunDmg 1"}}));
    EXPECT_EQ(contentOf(kImage), QStringList{"photo.jpg = jpeg"});
    sim.run("/usr/bin/hdiutil", {"detach", other});
}

INSTANTIATE_TEST_SUITE_P(
    Image, MountPointTaken,
    ::testing::Values(TakenRow{"byAnImage", [](const SimMac& sim) { return attachImage(sim, "TavrunDmg"); }},
                      TakenRow{"byADriveOfThatName",
                               [](const SimMac& sim) {
                                   return sim.attach("usb-hfs", {"--name", "TavrunDmg"});
                               }}),
    [](const ::testing::TestParamInfo<TakenRow>& row) { return row.param.name; });

// A cancel at any moment: nothing more is reported and no image stays attached.
void cancel(MakeDmg& worker) {
    // The cancel flag is set before stopMakeDmg, as the archive cancel test does.
    worker.setIsCancelCopy(true);
    worker.stopMakeDmg();
}

struct CancelRow {
    const char* name;
    std::function<void(const SimMac&, ImageScreen&, MakeDmg&)> arrange;
    // Polled after the job starts; once it holds, the test cancels.
    std::function<bool(const SimMac&, const ImageScreen&)> moment;  // then the test cancels
    std::size_t reports;                                            // all the reports the screen gets
    int detaches;
    // Set only when the test inspects the mounted image while its detach is being delayed.
    std::optional<QStringList> heldAtDetach = {};  // what the image holds once the copy has stopped
    // The delay fault's UntilFile gate; empty when no tool is held.
    QString held = {};  // hdiutil's verb that waits at a gate the test never opens, until the cancel stops it
};

class ImageCancel : public Image, public ::testing::WithParamInterface<CancelRow> {};

const QString kGate = QStringLiteral("/tmp/gate");

// The cancel comes while hdiutil runs `verb`.
CancelRow whileHeld(const char* name, const QString& verb, std::size_t reports, int detaches) {
    // No arrange step; the moment is the first recorded call of verb, which is then held until the
    // cancel.
    return {
        name,
        {},
        [verb](const SimMac& sim, const ImageScreen&) { return !verbCalls(sim, kHdiutil, verb).isEmpty(); },
        reports,
        detaches,
        std::nullopt,
        verb};
}

TEST_P(ImageCancel, LeavesNoImageAttached) {
    screen.choose(sim, {"/Volumes/Src/docs", "/Volumes/Src/photo.jpg"});
    if (GetParam().arrange) {
        GetParam().arrange(sim, screen, *worker);
    }
    if (!GetParam().held.isEmpty()) {
        // Holds only the first call of the verb, for up to 600000 ms or until kGate exists, so the
        // cancel always lands while the tool runs.
        sim.addFault({{"Tool", "hdiutil"},
                      {"Verb", GetParam().held},
                      {"Action", "delay"},
                      {"DelayMs", 600000},
                      {"UntilFile", kGate},
                      {"Times", 1}});
    }
    worker->makeTmpDmgWithPath("/Volumes/Dest", kImageName, 1000);
    ASSERT_TRUE(waitUntil([&] { return GetParam().moment(sim, screen); }, kJobTimeoutMs));
    cancel(*worker);
    if (!GetParam().held.isEmpty()) {
        // The cancel must stop the held tool itself rather than wait for it.
        EXPECT_TRUE(waitUntil([] { return platform::ToolProcess::runningCount() == 0; }, kJobTimeoutMs))
            << "the cancel stops hdiutil " << GetParam().held.toStdString();
        // The gate opens only after the check, so a tool the cancel missed would go on, and its
        // effect would show in the counts below.
        writeHostFile(sim.host(kGate), "");  // a tool not stopped goes on
    }
    if (GetParam().heldAtDetach) {
        // The duringTheCopy row delays detach by 3000 ms, long enough for the mounted image to be
        // read here.
        ASSERT_TRUE(waitUntil([&] { return !verbCalls(sim, kHdiutil, "detach").isEmpty(); }, kJobTimeoutMs))
            << "the cancelled job detaches its image";
        EXPECT_EQ(bytesTreeOf(sim.host(MakeDmg::kMountPoint)), *GetParam().heldAtDetach);
    }
    ASSERT_TRUE(settle());
    EXPECT_EQ(screen.reports.size(), GetParam().reports);
    EXPECT_EQ(screen.errors, QStringList());
    EXPECT_EQ(verbCalls(sim, kHdiutil, "detach").size(), GetParam().detaches);
    // Every cancel row ends with no image file in the destination.
    EXPECT_FALSE(QFileInfo::exists(sim.host(kImage))) << "the image this run made is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Image, ImageCancel,
    ::testing::Values(
        whileHeld("whileCreating", "create", 1, 0), whileHeld("whileMounting", "mount", 1, 0),
        // The stopped detach leaves the image attached: the detach after the cancel takes it.
        whileHeld("whileDetaching", "detach", 3, 2),
        CancelRow{"beforeTheCopy",
                  [](const SimMac&, ImageScreen& screen, MakeDmg&) { screen.copyOnBegin = false; },
                  [](const SimMac&, const ImageScreen& screen) { return screen.began > 0; }, 1, 1},
        // The cancel comes as the copy of "docs" starts: none of its files is copied (the image's detach
        // waits while the test looks).
        CancelRow{"duringTheCopy",
                  [](const SimMac& sim, ImageScreen& screen, MakeDmg& worker) {
                      // A 3000 ms delay on every detach gives the test time to list the mounted
                      // image.
                      sim.addFault(
                          {{"Tool", "hdiutil"}, {"Verb", "detach"}, {"Action", "delay"}, {"DelayMs", 3000}});
                      screen.onReport = [&worker](const QString& text, float) {
                          // Cancels from inside the report for docs' start, so the expected image
                          // holds nothing (empty heldAtDetach) and only two reports are seen.
                          if (text == u"/Volumes/Src/docs") {
                              cancel(worker);
                          }
                      };
                  },
                  [](const SimMac&, const ImageScreen& screen) { return screen.reports.size() >= 2; }, 2, 1,
                  QStringList()}),
    [](const ::testing::TestParamInfo<CancelRow>& row) { return row.param.name; });

}  // namespace

namespace {

// The archive path in the destination, built from kImageName with ".zip".
const QString kArchive = "/Volumes/Dest/" + kImageName + ".zip";

// The names `zipinfo` lists in an archive; a symbolic link's name followed by "@".
QStringList listing(const QString& hostArchive) {
    QProcess unzip;
    // unzip -Z runs zipinfo mode; the tool is the host's, not the simulator's.
    unzip.start("unzip", {"-Z", hostArchive});
    EXPECT_TRUE(unzip.waitForFinished(30000));
    QStringList names;
    // "lrwxrwxrwx  3.0 unx        2 bx stor 26-Dec-09 12:14 Volumes/Src/docs/deep/up"
    static const QRegularExpression entry("^([-dl])\\S{9}\\s+(?:\\S+\\s+){7}(.+)$");
    for (const QString& line : QString::fromUtf8(unzip.readAllStandardOutput()).split('\n')) {
        if (const auto match = entry.match(line); match.hasMatch()) {
            names << match.captured(2) + (match.captured(1) == u"l" ? "@" : "");
        }
    }
    names.sort();
    return names;
}

class Archive : public Image {
public:
    // Adds an unchosen file and a name full of shell characters. docs gets state 2 with two
    // children, photo.jpg and the odd name get 1, and skip.txt gets 0. The expected argument list
    // shows docs passed by its children and skip.txt left out.
    void SetUp() override {
        Image::SetUp();
        writeHostFile(sim.host("/Volumes/Src/skip.txt"), "not chosen");
        writeHostFile(sim.host("/Volumes/Src/$(reboot) a;b.txt"), "odd name");
        auto docs = node("/Volumes/Src/docs", true, 2);
        docs->children().push_back(node("/Volumes/Src/docs/a.txt", false, 1, docs.get()));
        docs->children().push_back(node("/Volumes/Src/docs/deep", true, 1, docs.get()));
        roots.push_back(std::move(docs));
        roots.push_back(node("/Volumes/Src/photo.jpg", false, 1));
        roots.push_back(node("/Volumes/Src/skip.txt", false, 0));
        roots.push_back(node("/Volumes/Src/$(reboot) a;b.txt", false, 1));
    }

    void zip() {
        // The archive road takes its roots directly; beginToCopyDmg plays no part here.
        worker->doZipWithPath(kArchive, roots);
        ASSERT_TRUE(waitUntil([&] { return screen.ended(); }, kJobTimeoutMs));
        ASSERT_TRUE(settle());
    }

    FileNodeList roots;
};

// Each row adds to the chosen items; the archive holds exactly them.
struct ContentOfArchiveRow {
    const char* name;
    std::function<void(const SimMac&)> prepare;
    // Entries added to the expected listing beyond the five that every row holds.
    QStringList added;  // to the listing
};

class ArchiveContent : public Archive, public ::testing::WithParamInterface<ContentOfArchiveRow> {};

TEST_P(ArchiveContent, ListsExactlyTheCheckedItems) {
    if (GetParam().prepare) {
        GetParam().prepare(sim);
    }
    // Folders end with "/" in the listing. Entries sit under their full source paths, because zip
    // is given absolute paths.
    QStringList expected{"Volumes/Src/$(reboot) a;b.txt", "Volumes/Src/docs/a.txt", "Volumes/Src/docs/deep/",
                         "Volumes/Src/docs/deep/b.txt", "Volumes/Src/photo.jpg"};
    expected += GetParam().added;
    expected.sort();
    zip();
    EXPECT_EQ(screen.errors, QStringList());
    ASSERT_GE(screen.reports.size(), 2U);
    EXPECT_EQ(screen.reports.back(), std::pair(QString(), 100.0F));
    QString output;  // zip's output chunks, cut wherever the pipe cut them
    // Every report before the last is a piece of zip's output, below 100. Joined, they must hold
    // one "  adding: " line per entry: five for checkedItems.
    for (std::size_t i = 0; i + 1 < screen.reports.size(); ++i) {
        EXPECT_LT(screen.reports[i].second, 100.0F) << "100 only once zip has ended well";
        output += screen.reports[i].first;
    }
    EXPECT_EQ(output.count("  adding: "), expected.size()) << output.toStdString();
    ASSERT_EQ(toolCalls(sim, "zip").size(), 1);
    QStringList argv = toolCalls(sim, "zip").first();
    // After "-r", "-y", "-MM" and "-b", index 4 is the folder given with -b. It is removed from
    // the list and checked separately.
    const QString work = argv.takeAt(4);  // where zip's temporary file goes
    EXPECT_TRUE(work.startsWith("/Volumes/Dest/.tavrun-zip-")) << work.toStdString();
    EXPECT_FALSE(QFileInfo::exists(sim.host(work)));
    // The odd name reaches zip as one argument, unchanged, after the two children of docs and
    // photo.jpg.
    EXPECT_EQ(argv, (QStringList{"-r", "-y", "-MM", "-b", kArchive, "/Volumes/Src/docs/a.txt",
                                 "/Volumes/Src/docs/deep", "/Volumes/Src/photo.jpg",
                                 "/Volumes/Src/$(reboot) a;b.txt"}));
    EXPECT_EQ(listing(sim.host(kArchive)), expected);
    // The umask is read by setting it to 0 and restoring it at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sim.host(kArchive)).constData(), &st), 0);
    // A mask of 022 gives 0644: zip's own mode for a new file, so the worker did not change the
    // archive's mode.
    EXPECT_EQ(st.st_mode & 0777U, 0666U & ~mask) << "as zip makes an archive of its own";
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveContent,
    ::testing::Values(ContentOfArchiveRow{"checkedItems", {}, {}},
                      // Followed, the first would repeat the volume inside itself and the second would bring
                      // the host's own file into an archive of the simulated Mac.
                      ContentOfArchiveRow{"linksStoredAsLinks",
                                          [](const SimMac& sim) {
                                              // "up" points back above docs, and "host" points
                                              // outside the simulated Mac. Both must appear as
                                              // links, shown with "@".
                                              const QString deep = sim.host("/Volumes/Src/docs/deep/");
                                              ASSERT_TRUE(QFile::link("../..", deep + "up"));
                                              ASSERT_TRUE(QFile::link("/etc/passwd", deep + "host"));
                                          },
                                          {"Volumes/Src/docs/deep/host@", "Volumes/Src/docs/deep/up@"}}),
    [](const ::testing::TestParamInfo<ContentOfArchiveRow>& row) { return row.param.name; });

struct ZipFailureRow {
    const char* name;
    // Anchored with ^ and $ in the test, so regex characters such as "." must be escaped.
    QString reason;  // a pattern it matches whole
    QVariantMap fault;
    std::function<void(Archive&)> prepare = {};
};

class ArchiveFailure : public Archive, public ::testing::WithParamInterface<ZipFailureRow> {};

// Unplugs the destination's disk; its disk.
QString unplugDestination(const SimMac& sim) {
    // Detaches the whole disk behind /Volumes/Dest.
    const QString disk = sim.info("/Volumes/Dest").value("ParentWholeDisk").toString();
    sim.detach(disk);
    return disk;
}

TEST_P(ArchiveFailure, LeavesNoArchive) {
    // The destination's content before the job; after a failure it must match again once any
    // unplugged drive is back.
    const QStringList destination = bytesTreeOf(sim.host("/Volumes/Dest"));
    const QString disk = sim.info("/Volumes/Dest").value("ParentWholeDisk").toString();
    if (!GetParam().fault.isEmpty()) {
        sim.addFault(GetParam().fault);
    }
    if (GetParam().prepare) {
        GetParam().prepare(*this);
    }
    zip();
    ASSERT_EQ(screen.errors.size(), 1);
    EXPECT_TRUE(QRegularExpression("^" + GetParam().reason + "$").match(screen.errors.first()).hasMatch())
        << screen.errors.first().toStdString();
    for (const auto& report : screen.reports) {
        EXPECT_LT(report.second, 100.0F);
    }
    if (!QFileInfo::exists(sim.host("/Volumes/Dest"))) {
        sim.simctl({"attach", disk});  // a drive unplugged during the job comes back
    }
    // Waits rather than checking once, because leftovers may be removed only after the job's end
    // is reported.
    EXPECT_TRUE(
        waitUntil([&] { return bytesTreeOf(sim.host("/Volumes/Dest")) == destination; }, kJobTimeoutMs))
        << "nothing is left on the destination: "
        << bytesTreeOf(sim.host("/Volumes/Dest")).join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Archive, ArchiveFailure,
    ::testing::Values(
        ZipFailureRow{"nothingWritten",
                      "zip ended with status 12",
                      {{"Tool", "zip"}, {"Action", "exit"}, {"ExitStatus", 12}}},
        ZipFailureRow{"writtenThenFailed",
                      "zip ended with status 18",
                      {{"Tool", "zip"}, {"Action", "effectThenExit"}, {"ExitStatus", 18}}},
        ZipFailureRow{"toolsOwnWords",
                      "zip I/O error: No space left on device\nzip error: Output file write failure",
                      {{"Tool", "zip"},
                       {"Action", "exit"},
                       {"ExitStatus", 14},
                       {"Stdout",
                        "  adding: Volumes/Src/photo.jpg (stored 0%)\n"
                        "zip I/O error: No space left on device\n"
                        "zip error: Output file write failure\n"}}},
        ZipFailureRow{"killed", "zip crashed", {{"Tool", "zip"}, {"Action", "signal"}, {"Signal", 9}}},
        ZipFailureRow{"destinationUnplugged",
                      "/Volumes/Dest: No such file or directory",
                      {},
                      [](Archive& f) { unplugDestination(f.sim); }},
        // zip's temporary file goes away with the drive, and comes back with it.
        ZipFailureRow{
            "destinationUnpluggedMidway",
            "(.*\n)?zip I/O error: No such file or directory\nzip error: Could not create output file .*",
            {},
            [](Archive& f) {
                // More output than a pipe holds: zip is still writing when the first report comes.
                const QString many = f.sim.host("/Volumes/Src/many/");
                // 2500 files, each named by its number followed by 200 "x", make more "adding"
                // output than a pipe holds.
                for (int i = 0; i < 2500; ++i) {
                    writeHostFile(many + QString::number(i) + QString(200, 'x'), "x");
                }
                f.roots.push_back(node("/Volumes/Src/many", true, FileNode::kChecked));
                // std::exchange makes only the first report unplug the drive; later reports find
                // unplugged already true.
                f.screen.onReport = [&f, unplugged = false](const QString&, float) mutable {
                    if (!std::exchange(unplugged, true)) {
                        unplugDestination(f.sim);
                    }
                };
            }},
        // A checked item gone since it was chosen.
        ZipFailureRow{"itemVanished",
                      "/Volumes/Src/photo\\.jpg: No such file or directory",
                      {},
                      [](Archive& f) { ASSERT_TRUE(QFile::remove(f.sim.host("/Volumes/Src/photo.jpg"))); }}),
    [](const ::testing::TestParamInfo<ZipFailureRow>& row) { return row.param.name; });

TEST_F(Archive, AlreadyThereIsNeitherChangedNorRemoved) {
    // An archive already stands at the target name; the job must refuse before ever starting zip.
    writeHostFile(sim.host(kArchive), "someone's archive");
    zip();
    EXPECT_EQ(screen.errors, QStringList{kArchive + ": File exists"});
    EXPECT_TRUE(toolCalls(sim, "zip").isEmpty());
    QFile file(sim.host(kArchive));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "someone's archive");
}

// zip has written its archive but not ended: a cancel stops it and takes the unfinished archive away.
TEST_F(Archive, CancelTerminatesZipAndLeavesNoArchive) {
    // zip does its work and then hangs without ending, so the archive exists while zip still runs.
    sim.addFault({{"Tool", "zip"}, {"Action", "hang"}, {"AfterEffect", true}});
    worker->doZipWithPath(kArchive, roots);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(sim.host(kArchive)) && !screen.reports.empty(); },
                          kJobTimeoutMs));
    const std::size_t reports = screen.reports.size();
    worker->setIsCancelCopy(true);
    EXPECT_TRUE(worker->isCancelCopy());
    worker->stopMakeDmg();
    ASSERT_TRUE(settle());
    EXPECT_FALSE(QFileInfo::exists(sim.host(kArchive)));
    // The count of reports taken at cancel time must not grow.
    EXPECT_EQ(screen.reports.size(), reports) << "nothing is reported after a cancel";
    EXPECT_EQ(screen.errors, QStringList());
    const QJsonObject last = sim.calls().last();
    EXPECT_EQ(last.value("tool").toString(), "zip");
    // The simulator's last recorded call for zip is its start, with no end, so zip was stopped
    // rather than finishing.
    EXPECT_EQ(last.value("phase").toString(), "start") << "zip was stopped before it ended";
}

}  // namespace

namespace {

// The source's "disk": a link to the startup volume, partly checked, with its "Users" folder checked. A link
// is one item: no job goes through it to another disk's files.
void chooseThroughALink(Image& f) {
    // Src/disk is a link to the host's "/", chosen as a partly checked folder with one checked
    // child. Both roads must fail on it with "Not a directory" rather than go through it.
    ASSERT_TRUE(QFile::link("/", f.sim.host("/Volumes/Src/disk")));
    auto link = node("/Volumes/Src/disk", true, FileNode::kPartlyChecked);
    link->children().push_back(node("/Volumes/Src/disk/Users", true, FileNode::kChecked, link.get()));
    f.screen.roots.push_back(std::move(link));
}

// "locked" can be listed but not entered (mode 0644).
void chooseLockedFolder(Image& f) {
    // Mode 0644 on a folder lacks the search bit, so its names can be listed but s.txt cannot be
    // opened. This holds for the nobody-user rows, which run without privileges.
    writeHostFile(f.sim.host("/Volumes/Src/locked/s.txt"), "secret");
    ::chmod(QFile::encodeName(f.sim.host("/Volumes/Src/locked")).constData(), 0644);
    f.screen.choose(f.sim, {"/Volumes/Src/docs", "/Volumes/Src/locked"});
}

void chooseUnreadableFile(Image& f) {
    // Mode 0 makes secret.txt unreadable for the unprivileged job.
    writeHostFile(f.sim.host("/Volumes/Src/docs/secret.txt"), "secret");
    ::chmod(QFile::encodeName(f.sim.host("/Volumes/Src/docs/secret.txt")).constData(), 0);
    f.screen.choose(f.sim, {"/Volumes/Src/docs"});
}

// "caf\xE9.txt" (not UTF-8) and "caf\uFFFD.txt", which the first reads as when decoded.
void chooseNamesAlikeButForTheirBytes(Image& f) {
    // Two files whose names look alike once decoded, made by their raw bytes and chosen by their
    // raw bytes.
    writeNative(f.sim, "/Volumes/Src/caf\xe9.txt", "e9");
    writeNative(f.sim, "/Volumes/Src/caf\xef\xbf\xbd.txt", "fffd");
    f.screen.roots.push_back(nativeRoot("/Volumes/Src", "caf\xe9.txt"));
    f.screen.roots.push_back(nativeRoot("/Volumes/Src", "caf\xef\xbf\xbd.txt"));
}

// The simulated tools where the user nobody can start them, wherever the build lies: a copy of the
// multi-call tool beside the simulated Mac, under each name of the build's tool root.
QString toolRootForEveryone(const SimMac& sim) {
    namespace fs = std::filesystem;
    // The new tool root sits beside the simulated Mac's root, outside the build tree, which the
    // user nobody may not be able to reach.
    const fs::path root = QFile::encodeName(QFileInfo(sim.root()).path() + "/tools").toStdString();
    const fs::path tool = root / "simtool";
    const fs::path built = QFile::encodeName(sim.toolRoot()).toStdString();
    for (const fs::directory_entry& link : fs::recursive_directory_iterator(built)) {
        if (link.is_symlink()) {
            fs::create_directories((root / link.path().lexically_relative(built)).parent_path());
            if (!fs::exists(tool)) {
                // The first link's target is copied once as simtool; each link of the built tree
                // is then recreated at the same relative place, pointing at that copy.
                fs::copy_file(fs::read_symlink(link.path()), tool);
            }
            fs::create_symlink(tool, root / link.path().lexically_relative(built));
        }
    }
    return QFile::decodeName(root.c_str());
}

// The hostile trees and names, on both roads: each row's job ends with every chosen entry in the image or the
// archive, or fails naming the entry that is not and why, leaving nothing on the destination. A row run by a
// user without privileges makes its job in a process of the user "nobody".
struct EngineRow {
    const char* name;
    bool zip;
    // Runs the job through runUnprivileged instead of run.
    bool unprivileged;
    std::function<void(Image&)> choose;  // makes the tree and the chosen roots
    QString failure;                     // a pattern the reason matches whole; empty: the job succeeds
    QStringList content = {};            // of the image or the archive that was made
};

// gtest prints a failing row by its name instead of dumping the struct's bytes.
void PrintTo(const EngineRow& row, std::ostream* out) {
    *out << row.name;
}

class Engines : public Image, public ::testing::WithParamInterface<EngineRow> {
protected:
    // The test's folder is removed by names read as UTF-8: the one that is not goes first.
    void TearDown() override {
        // The deep chain and the non-UTF-8 file are removed first, because the base TearDown's
        // removal goes by names read as UTF-8.
        removeChain(sim.host("/Volumes/Src/chain"), "end.txt");
        ::unlink((QFile::encodeName(sim.root()) + "/Volumes/Src/caf\xe9.txt").constData());
        Image::TearDown();
    }

    // The job, run in this process; its failures' reasons.
    QStringList run(bool zip) {
        if (zip) {
            // Both roads take screen.roots, so a row's choose step serves the image and the
            // archive alike.
            worker->doZipWithPath(kArchive, screen.roots);
        } else {
            worker->makeTmpDmgWithPath("/Volumes/Dest", kImageName, 1000);
        }
        EXPECT_TRUE(waitUntil([&] { return screen.ended(); }, kJobTimeoutMs));
        EXPECT_TRUE(settle());
        // Returns only the errors; the checks on reports belong to the caller.
        return screen.errors;
    }

    // The job, run by the user "nobody"; nothing when no such process can run.
    std::optional<QStringList> runUnprivileged(bool zip) {
        // Run as root, the simulated Mac's parent is opened to 0755 and the tree is given to
        // 65534:65534, so the job can reach its files.
        if (::geteuid() == 0) {
            ::chmod(QFile::encodeName(QFileInfo(sim.root()).path()).constData(), 0755);
            EXPECT_EQ(QProcess::execute("chown", {"-R", "65534:65534", sim.root()}), 0);
        }
        // The helper's arguments: the road, the target, then each root's path.
        QStringList arguments{zip ? "zip" : "image", zip ? kArchive : "/Volumes/Dest"};
        for (const auto& root : screen.roots) {
            arguments << root->path();
        }
        QProcess job;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the job at tools the user nobody can start (see toolRootForEveryone).
        environment.insert("TAVRUN_TOOL_ROOT", toolRootForEveryone(sim));
        job.setProcessEnvironment(environment);
        job.start(MAKEDMG_AS_USER, arguments);
        EXPECT_TRUE(job.waitForFinished(kJobTimeoutMs)) << "the job of the user nobody ends";
        // Exit status 77 is read as "no process can run as that user here", which makes the test
        // skip.
        if (job.exitCode() == 77) {
            return std::nullopt;
        }
        const QStringList said = QString::fromUtf8(job.readAllStandardOutput()).trimmed().split('\n');
        // Output starting with "failed" gives a single reason made of the remaining lines; any
        // other output counts as success with no errors.
        return said.value(0) == u"failed" ? QStringList{said.mid(1).join('\n')} : QStringList();
    }
};

TEST_P(Engines, EveryChosenEntryIsInTheResultOrTheJobFailsNamingIt) {
    const EngineRow& row = GetParam();
    // Made for every row, so imageKeepsEachItemsPathBelowItsSource has a second photo.jpg to place
    // under "other".
    writeHostFile(sim.host("/Volumes/Src/other/photo.jpg"), "another jpeg");
    row.choose(*this);
    // The destination's content before the job, which a failing row must leave unchanged.
    const QStringList destination = bytesTreeOf(sim.host("/Volumes/Dest"));
    const std::optional<QStringList> errors = row.unprivileged ? runUnprivileged(row.zip) : run(row.zip);
    if (!errors) {
        GTEST_SKIP() << "no process can run as the user nobody here";
    }
    // A row with a failure pattern expects exactly one reason matching it whole, and no leftovers.
    if (!row.failure.isEmpty()) {
        ASSERT_EQ(errors->size(), 1) << errors->join('\n').toStdString();
        EXPECT_TRUE(QRegularExpression("^" + row.failure + "$").match(errors->first()).hasMatch())
            << errors->first().toStdString();
        EXPECT_EQ(bytesTreeOf(sim.host("/Volumes/Dest")), destination)
            << "nothing is left on the destination";
        return;
    }
    EXPECT_EQ(*errors, QStringList());
    // A successful row checks the archive's listing or the image's content, according to its road.
    EXPECT_EQ(row.zip ? listing(sim.host(kArchive)) : contentOf(kImage), row.content);
}

const QString kPermissionDenied = QStringLiteral(": Permission denied");

INSTANTIATE_TEST_SUITE_P(
    Engines, Engines,
    ::testing::Values(
        EngineRow{"imageOfAFolderListedButNotEntered", false, true, chooseLockedFolder,
                  "/Volumes/Src/locked/s\\.txt" + kPermissionDenied},
        EngineRow{"archiveOfAFolderListedButNotEntered", true, true, chooseLockedFolder,
                  "/Volumes/Src/locked/s\\.txt" + kPermissionDenied},
        EngineRow{"imageOfAnUnreadableFile", false, true, chooseUnreadableFile,
                  "/Volumes/Src/docs/secret\\.txt" + kPermissionDenied},
        EngineRow{"archiveOfAnUnreadableFile", true, true, chooseUnreadableFile,
                  "zip I/O error: .*\nzip error: File not found or no read permission \\(was zipping "
                  "Volumes/Src/docs/secret\\.txt\\)"},
        EngineRow{
            "archiveOfAFifo", true, false,
            [](Image& f) {
                // A FIFO in the chosen tree: zip would skip it, so the job fails naming it instead
                // of making an archive without it.
                ASSERT_EQ(::mkfifo(QFile::encodeName(f.sim.host("/Volumes/Src/fifo")).constData(), 0644), 0);
                f.screen.choose(f.sim, {"/Volumes/Src/docs", "/Volumes/Src/fifo"});
            },
            "/Volumes/Src/fifo: not stored in the archive \\(zip warning: ignoring FIFO \\(Named Pipe\\) "
            "- use -FI to read: Volumes/Src/fifo\\)"},
        EngineRow{"archiveOfATreeDeeperThanAPathCanBe", true, false,
                  [](Image& f) {
                      // A chain 2200 levels deep, with end.txt at its bottom; the reason names a
                      // path too long to use.
                      ASSERT_TRUE(testsupport::makeChain(f.sim.host("/Volumes/Src/chain"), 2200, "end.txt"));
                      f.screen.choose(f.sim, {"/Volumes/Src/chain"});
                  },
                  "/Volumes/Src/chain(/d)+: File name too long"},
        EngineRow{"archiveOfNamesThatAreNotUtf8", true, false, chooseNamesAlikeButForTheirBytes,
                  "/Volumes/Src/caf\\\\xE9\\.txt: the name is not valid UTF-8, so zip cannot be given it"},
        EngineRow{"imageOfNamesThatAreNotUtf8",
                  false,
                  false,
                  chooseNamesAlikeButForTheirBytes,
                  {},
                  {"caf\\xE9.txt = e9", "caf\uFFFD.txt = fffd"}},
        EngineRow{"imageKeepsEachItemsPathBelowItsSource",
                  false,
                  false,
                  [](Image& f) {
                      // docs and other are partly checked, and photo.jpg is chosen whole. The
                      // image keeps each item's path below its source folder, so other/photo.jpg
                      // and photo.jpg do not clash as they do in twoRootsOfOneName.
                      auto docs = node("/Volumes/Src/docs", true, FileNode::kPartlyChecked);
                      docs->children().push_back(node("/Volumes/Src/docs/a.txt", false, 1, docs.get()));
                      docs->children().push_back(node("/Volumes/Src/docs/deep", true, 1, docs.get()));
                      auto other = node("/Volumes/Src/other", true, FileNode::kPartlyChecked);
                      other->children().push_back(
                          node("/Volumes/Src/other/photo.jpg", false, 1, other.get()));
                      f.screen.roots.push_back(std::move(docs));
                      f.screen.roots.push_back(std::move(other));
                      f.screen.choose(f.sim, {"/Volumes/Src/photo.jpg"});
                  },
                  {},
                  {"docs", "docs/a.txt = alpha", "docs/deep", "docs/deep/b.txt = beta", "other",
                   "other/photo.jpg = another jpeg", "photo.jpg = jpeg"}},
        EngineRow{"imageStoresLinksAsLinks",
                  false,
                  false,
                  [](Image& f) {
                      // A relative link inside docs and a chosen link to "/" are both stored as
                      // links: "disk -> /" holds no files of another disk.
                      ASSERT_TRUE(QFile::link("../..", f.sim.host("/Volumes/Src/docs/deep/up")));
                      ASSERT_TRUE(QFile::link("/", f.sim.host("/Volumes/Src/disk")));
                      f.screen.choose(f.sim, {"/Volumes/Src/docs", "/Volumes/Src/disk"});
                  },
                  {},
                  {"disk -> /", "docs", "docs/a.txt = alpha", "docs/deep", "docs/deep/b.txt = beta",
                   "docs/deep/up -> ../.."}},
        EngineRow{"imageThroughAPartlyCheckedLink", false, false, chooseThroughALink,
                  "/Volumes/Src/disk: Not a directory"},
        EngineRow{"archiveThroughAPartlyCheckedLink", true, false, chooseThroughALink,
                  "/Volumes/Src/disk: Not a directory"}),
    [](const ::testing::TestParamInfo<EngineRow>& row) { return row.param.name; });

}  // namespace
