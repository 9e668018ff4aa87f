/*
 * Runs the simctl command line that builds and drives a simulated Mac. run hands the arguments to
 * dispatch, which picks one command by its first word. A command reports a problem by throwing
 * ToolExit through fail or requireRoot, and run turns that into a message on standard error and an
 * exit status. Commands that change the simulated Mac open a StateTransaction, change its state
 * and commit only at the end. The print commands only read the state, the event log or the call
 * log.
 */
#include "simmac/simctl/SimCtl.h"

#include "simmac/ToolExit.h"
#include "simmac/diskutil/UnmountPolicy.h"
#include "simmac/presets/DevicePreset.h"
#include "simmac/presets/MacPreset.h"
#include "simmac/state/CallLog.h"
#include "simmac/state/DeviceResolver.h"
#include "simmac/state/EventLog.h"
#include "simmac/state/FileSystemType.h"
#include "simmac/state/SimPaths.h"
#include "simmac/state/SizeText.h"
#include "simmac/state/StateTransaction.h"
#include "simmac/state/Topology.h"
#include "simmac/tools/FaultList.h"

#include "platform/FileSystem.h"
#include "platform/Folder.h"
#include "platform/PropertyList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <cstdio>
#include <string>

namespace simmac {
namespace {

// Writes the bytes as they are, with no text conversion, and flushes at once so the output is out
// before a later error message or exit.
void print(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

// Never returns: the ToolExit it throws is caught in SimCtl::run, which prints the prefixed
// message and returns status 1.
[[noreturn]] void fail(const QString& message) {
    throw ToolExit{1, QStringLiteral("simctl: ") + message};
}

// "--name N" style options after the positional arguments.
QString option(const QStringList& args, const QString& name) {
    // Returns an empty string when the option is absent, so callers treat an empty value and a
    // missing option alike; an option given as the last word fails for want of a value.
    const qsizetype at = args.indexOf(name);
    if (at < 0) {
        return {};
    }
    if (at + 1 >= args.size()) {
        fail(name + QStringLiteral(" needs a value"));
    }
    return args.at(at + 1);
}

// Every command but init calls this before touching state, so a missing or unready sim root ends
// with kNoSimulatedMac rather than status 1.
void requireRoot() {
    if (!SimPaths::rootIsReady()) {
        throw ToolExit{kNoSimulatedMac,
                       QStringLiteral("simctl: TAVRUN_SIM_ROOT does not name a simulated Mac")};
    }
}

// Empties the sim root. Removal takes Mac paths, which are text: an entry whose name is other bytes is first
// moved into ".sim", which goes last.
void emptyRoot(const QString& folder) {
    // The Mac path "/" names the sim root, so this relies on TAVRUN_SIM_ROOT already naming the
    // folder, as init sets it before prepareFolder. When the root cannot be opened or listed, the
    // loop does nothing and the final check fails.
    const auto root = platform::Folder::open(QStringLiteral("/"), false);
    const auto names = root ? root->names() : std::nullopt;
    for (std::size_t i = 0; names && i < names->size(); ++i) {
        const std::string& name = names->at(i);
        const QString text = QFile::decodeName(QByteArray::fromStdString(name));
        // A name whose bytes do not survive decoding to text and encoding back cannot be passed to
        // remove, so it is renamed into .sim under a name made unique by its index, for example
        // set-aside-3 for the fourth entry.
        if (QFile::encodeName(text).toStdString() != name) {
            const std::string aside = ".sim/set-aside-" + std::to_string(i);
            ::renameat(root->descriptor(), name.c_str(), root->descriptor(), aside.c_str());
        } else if (name != ".sim") {
            platform::FileSystem::remove(QLatin1Char('/') + text);
        }
    }
    // Removing .sim last also removes every entry set aside into it.
    platform::FileSystem::remove(QStringLiteral("/.sim"));
    // Listing again proves the root empty; a failed listing counts as not empty.
    const auto left = root ? root->names() : std::nullopt;
    if (!left || !left->empty()) {
        fail(QStringLiteral("cannot empty ") + folder);
    }
}

// A sim root that already holds a simulated Mac is made anew; any other folder must be empty.
void prepareFolder(const QString& folder) {
    QDir dir(folder);
    // Hidden and system entries count, so a folder holding only dot files is not empty.
    if (dir.exists() && !dir.isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        // Only a folder carrying .sim/state.plist is taken for an earlier simulated Mac and wiped;
        // any other non-empty folder is refused untouched.
        if (!QFileInfo::exists(folder + QStringLiteral("/.sim/state.plist"))) {
            fail(folder + QStringLiteral(" is not empty"));
        }
        emptyRoot(folder);
    }
    // mkpath also succeeds when the folder already exists, as it does after emptyRoot.
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("cannot create ") + folder);
    }
}

int init(const QStringList& args) {
    const qsizetype at = args.indexOf(QStringLiteral("--preset"));
    // Exactly three words are needed: the folder, plus --preset with its value, in either order;
    // --preset at index 2 has no value after it. For example "m --preset P" and "--preset P m"
    // both leave "m" once the two option words are removed.
    if (args.size() != 3 || at < 0 || at == 2) {
        fail(QStringLiteral("usage: simctl init <dir> --preset <%1>")
                 .arg(MacPreset::names().join(QLatin1Char('|'))));
    }
    const QString preset = args.at(at + 1);
    QStringList positional = args;
    positional.remove(at, 2);
    if (!MacPreset::names().contains(preset)) {
        fail(QStringLiteral("unknown preset \"%1\" (known: %2)")
                 .arg(preset, MacPreset::names().join(QStringLiteral(", "))));
    }
    // A relative folder is resolved against the current folder and cleaned, so the environment and
    // later paths hold one absolute form.
    const QString folder = QDir::cleanPath(QDir::current().absoluteFilePath(positional.first()));
    // Set first because the later steps work on Mac paths of the sim root this variable names.
    qputenv("TAVRUN_SIM_ROOT", QFile::encodeName(folder));
    prepareFolder(folder);
    if (!MacPreset::install(preset)) {
        fail(QStringLiteral("cannot lay out the simulated Mac in ") + folder);
    }
    return 0;
}

DevicePreset::Options attachOptions(const QStringList& args) {
    DevicePreset::Options options;
    options.name = option(args, QStringLiteral("--name"));
    if (const QString size = option(args, QStringLiteral("--size")); !size.isEmpty()) {
        // An unparsable size becomes 0, so it fails the same way as a zero or negative one.
        options.size = SizeText::decimal(size).value_or(0);
        if (options.size <= 0) {
            fail(QStringLiteral("not a size: ") + size);
        }
    }
    if (const QString fs = option(args, QStringLiteral("--fs")); !fs.isEmpty()) {
        // An unknown short name maps to an empty name and fails.
        options.fileSystem = FileSystemType::fromShortName(fs).value_or(QString());
        if (options.fileSystem.isEmpty()) {
            fail(QStringLiteral("unknown file system \"%1\" (exfat, fat32, fat16, hfs, jhfs, apfs)").arg(fs));
        }
    }
    return options;
}

int attach(const QStringList& args) {
    if (args.isEmpty()) {
        fail(QStringLiteral(
            "usage: simctl attach <device-preset|detached diskN> [--name N] [--size S] [--fs F]"));
    }
    requireRoot();
    StateTransaction tx;
    SimState& state = tx.state();
    DetachedDisk entry;
    // The first word is looked up as the identifier of a detached disk; only when none matches is
    // it taken as a device preset, and only then are the options read.
    const auto detached = std::find_if(state.detached.begin(), state.detached.end(),
                                       [&](const DetachedDisk& d) { return d.disk.id() == args.first(); });
    if (detached != state.detached.end()) {
        entry = *detached;
        // The entry leaves the detached list in the same transaction that plugs it in, so after
        // commit the disk is no longer listed as detached.
        state.detached.erase(detached);
    } else {
        entry = DevicePreset::make(args.first(), attachOptions(args.mid(1)), state);
    }
    const QString id = Topology(tx).plug(entry);
    tx.commit();
    // The new identifier goes to standard output as one line, only after commit.
    print(id.toUtf8() + '\n');
    return 0;
}

int detach(const QStringList& args) {
    // Only --eject changes what happens; any other second word, --unplug included, detaches
    // without asking the unmount policy.
    if (args.isEmpty() || args.size() > 2) {
        fail(QStringLiteral("usage: simctl detach <disk> [--unplug|--eject]"));
    }
    requireRoot();
    const bool eject = args.contains(QStringLiteral("--eject"));
    StateTransaction tx;
    SimState& state = tx.state();
    const auto node = DeviceResolver::resolve(state, args.first());
    if (!node) {
        fail(QStringLiteral("no such disk: ") + args.first());
    }
    // A partition or volume given by name detaches the whole physical disk it lies on.
    const QString diskId = state.physicalDiskOf(*node);
    if (eject) {
        // With --eject, any volume whose unmount is refused stops the detach before anything is
        // committed.
        for (const QString& id : UnmountPolicy::volumesOf(state, diskId)) {
            if (const auto dissenter = UnmountPolicy::dissenter(state, *state.node(id).volume)) {
                fail(UnmountPolicy::refusal(diskId, *dissenter).join(QLatin1Char(' ')));
            }
        }
    }
    // Keeping the disk puts it in the detached list, so attach can bring it back by its
    // identifier.
    if (!Topology(tx).unplug(diskId, true)) {
        fail(diskId + QStringLiteral(" holds the root volume and cannot be detached"));
    }
    tx.commit();
    return 0;
}

QVariant parseValue(const QString& text) {
    // Values are tried in order: the words true and false, then a whole number, then a property
    // list when the text begins with '<', and otherwise the text itself. For example "42" becomes
    // the number 42, while "1.5" and "0x10" stay text.
    if (text == QLatin1String("true") || text == QLatin1String("false")) {
        return text == QLatin1String("true");
    }
    bool isNumber = false;
    const qlonglong number = text.toLongLong(&isNumber);
    if (isNumber) {
        return number;
    }
    if (text.startsWith(QLatin1Char('<'))) {
        if (auto value = platform::PropertyList::fromBytes(text.toUtf8())) {
            return *value;
        }
    }
    return text;
}

// Keys whose change would break the link between the inventory and the folders, or its structure.
bool structural(const QString& key) {
    // Extra is listed so the dictionary of unknown keys cannot be replaced wholesale.
    static const QStringList keys{QStringLiteral("DeviceIdentifier"),
                                  QStringLiteral("MountPoint"),
                                  QStringLiteral("VolumeUUID"),
                                  QStringLiteral("Partitions"),
                                  QStringLiteral("APFSVolumes"),
                                  QStringLiteral("APFSPhysicalStore"),
                                  QStringLiteral("Kind"),
                                  QStringLiteral("SnapshotOf"),
                                  QStringLiteral("Extra")};
    return keys.contains(key);
}

template <typename T>
void setKey(T& item, const QString& key, const QVariant& value, const QStringList& optionalKeys) {
    // The item is changed through its map form and rebuilt with fromMap.
    QVariantMap map = item.toMap();
    // The listed optional keys are set directly even when the map lacks them; any other key new to
    // the map goes into the Extra dictionary, so setting Foo to 1 on a disk yields Extra {Foo: 1}.
    if (map.contains(key) || optionalKeys.contains(key)) {
        map.insert(key, value);
        item = T::fromMap(map);
    } else {
        QVariantMap extra = map.value(QStringLiteral("Extra")).toMap();
        extra.insert(key, value);
        map.insert(QStringLiteral("Extra"), extra);
        item = T::fromMap(map);
    }
}

int set(const QStringList& args) {
    if (args.size() != 3) {
        fail(QStringLiteral("usage: simctl set <node> <key> <value>"));
    }
    requireRoot();
    const QString& key = args.at(1);
    // Structural keys are refused before the state is opened.
    if (structural(key)) {
        fail(key + QStringLiteral(" cannot be set; mount, unmount or erase instead"));
    }
    StateTransaction tx;
    const auto id = DeviceResolver::resolve(tx.state(), args.first());
    if (!id) {
        fail(QStringLiteral("no such node: ") + args.first());
    }
    const NodeRef node = tx.state().node(*id);
    const QVariant value = parseValue(args.at(2));
    // Whole disks and volumes accept different optional keys.
    if (node.isWhole()) {
        setKey(*node.disk, key, value,
               {QStringLiteral("RAIDMaster"), QStringLiteral("CoreStorageEncrypted")});
    } else {
        setKey(*node.volume, key, value, {QStringLiteral("DiskUUID")});
    }
    tx.commit();
    return 0;
}

int fault(const QStringList& args) {
    if (args.size() != 2 || args.first() != QLatin1String("add")) {
        fail(QStringLiteral("usage: simctl fault add <plist dictionary>"));
    }
    requireRoot();
    QByteArray text = args.at(1).toUtf8();
    // A bare dictionary is wrapped in an XML property-list header and plist element, so
    // "<dict>…</dict>" can be passed alone; text that already starts with either header after
    // trimming is taken as it is.
    if (!text.trimmed().startsWith("<?xml") && !text.trimmed().startsWith("<plist")) {
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" + text + "</plist>";
    }
    const auto rule = platform::PropertyList::dictionaryFromBytes(text);
    if (!rule) {
        fail(QStringLiteral("a fault rule is a property-list dictionary"));
    }
    // Fault rules are appended outside any StateTransaction.
    if (!FaultList::append(*rule)) {
        fail(QStringLiteral("cannot write the fault rules"));
    }
    return 0;
}

int printState() {
    requireRoot();
    // Reads the current state without a transaction, so nothing is written.
    const SimState state = StateTransaction::current();
    print(platform::PropertyList::toXml(state.toMap()));
    return 0;
}

int printEvents() {
    requireRoot();
    for (const SimEvent& e : EventLog::readAll()) {
        // One line per event with six tab-separated fields; an empty field still leaves its tab.
        print(QStringList{QString::number(e.seq), e.name, e.bsd, e.mountPoint, e.volumeName, e.oldMountPoint}
                  .join(QLatin1Char('\t'))
                  .toUtf8() +
              '\n');
    }
    return 0;
}

int printCalls() {
    requireRoot();
    for (const QJsonObject& call : CallLog::readAll()) {
        // One compact JSON object per line.
        print(QJsonDocument(call).toJson(QJsonDocument::Compact) + '\n');
    }
    return 0;
}

int dispatch(const QStringList& args) {
    // With no arguments the command is empty and falls through to the usage failure.
    const QString command = args.value(0);
    const QStringList rest = args.mid(1);
    if (command == QLatin1String("init")) {
        return init(rest);
    }
    if (command == QLatin1String("attach")) {
        return attach(rest);
    }
    if (command == QLatin1String("detach")) {
        return detach(rest);
    }
    if (command == QLatin1String("set")) {
        return set(rest);
    }
    if (command == QLatin1String("fault")) {
        return fault(rest);
    }
    if (command == QLatin1String("state")) {
        return printState();
    }
    if (command == QLatin1String("events")) {
        return printEvents();
    }
    if (command == QLatin1String("calls")) {
        return printCalls();
    }
    // fail never returns, so no return is needed after it.
    fail(QStringLiteral("usage: simctl init|attach|detach|set|fault|state|events|calls …"));
}

}  // namespace

int SimCtl::run(const QStringList& args) {
    // Only ToolExit is caught; any other exception leaves run.
    try {
        return dispatch(args);
    } catch (const ToolExit& exit) {
        // The message is converted to the local encoding before it is written.
        std::fprintf(stderr, "%s\n", exit.message.toLocal8Bit().constData());
        return exit.status;
    }
}

}  // namespace simmac
