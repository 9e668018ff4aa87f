/*
 * Restores a source volume onto a target volume in the SimState, writing its progress as fragments
 * with a pause before each. run() fixes the order: validate target, validate source, optionally
 * confirm, check sizes, reformat a target of another file-system family, prepare the target, copy
 * the content in ten steps, verify, then remount. Each phase works from a fresh state snapshot or
 * a StateTransaction and first calls ensurePresent. That check fails once the source or the
 * watched target no longer names the volume it did. Every failure throws ToolExit with status 1.
 */
#include "simmac/asr/AsrRestore.h"

#include "simmac/ToolExit.h"
#include "simmac/diskutil/UnmountPolicy.h"
#include "simmac/state/ContentCopy.h"
#include "simmac/state/ContentFolder.h"
#include "simmac/state/DeviceResolver.h"
#include "simmac/state/FileSystemType.h"
#include "simmac/state/SimPaths.h"
#include "simmac/state/StateTransaction.h"
#include "simmac/state/SystemVersion.h"
#include "simmac/state/Topology.h"
#include "simmac/state/UsageMeter.h"

#include "platform/FileSystem.h"

#include <cerrno>
#include <functional>

#include <unistd.h>

namespace simmac {
namespace {

// The copy is split into ten steps, and progress reports step * 10, from 10 to 100.
constexpr int kSteps = 10;

[[noreturn]] void fail(const QString& message) {
    throw ToolExit{1, message};
}

// The size a restore can fill: an APFS volume's container, or the partition.
qint64 capacity(const SimState& state, const QString& id) {
    const ConstNodeRef node = state.node(id);
    // An APFS volume can grow into its whole container, so the container's size counts; otherwise
    // the partition volume's own size does.
    return node.disk->isContainer() ? node.disk->whole.size : node.volume->size;
}

// The Preboot and Recovery volumes a bootable APFS container carries, copied (empty, unmounted) from the
// source's container when the target's has none.
void addSystemVolumes(StateTransaction& tx, const QString& sourceId, const QString& targetId) {
    SimState& state = tx.state();
    const Disk* sourceContainer = state.node(sourceId).disk;
    Disk* target = state.node(targetId).disk;
    // System volumes are added only when both source and target are containers.
    if (!sourceContainer->isContainer() || !target->isContainer()) {
        return;
    }
    for (const char* role : {"Preboot", "Recovery"}) {
        const auto has = [&](const Disk& d) {
            return std::any_of(d.apfsVolumes.begin(), d.apfsVolumes.end(),
                               [&](const Volume& v) { return v.role == QLatin1String(role); });
        };
        // A role is skipped when the source lacks it or the target already has one, so each role
        // is added at most once.
        if (!has(*sourceContainer) || has(*target)) {
            continue;
        }
        // A fresh UUID and the target's next child id give the new volume its own content folder
        // and device node.
        Volume v = Topology::apfsVolume(QLatin1String(role), state.newUuid());
        v.id = target->nextChildId();
        v.role = QLatin1String(role);
        platform::FileSystem::mkpath(SimPaths::store(v.uuid));  // an unmounted volume's content folder
        target->apfsVolumes.append(v);
        // The appearance is recorded in the transaction and applied at commit.
        tx.record(QStringLiteral("diskAppeared"), v.id, {}, v.name);
    }
}

// Whether `id` still names the volume that had `uuid`: a disk unplugged (and maybe plugged in again)
// takes its nodes with it.
bool holds(const SimState& state, const QString& id, const QString& uuid) {
    const ConstNodeRef node = state.node(id);
    // A missing node is false. A node whose UUID changed, as after a reformat, is also false even
    // though the id still resolves.
    return node && node.volume->uuid == uuid;
}

}  // namespace

AsrRestore::AsrRestore(ToolContext& ctx, QString source, QString target, bool prompt)
    : ctx_(ctx), source_(std::move(source)), target_(std::move(target)), prompt_(prompt) {}

int AsrRestore::run() {
    // targetId is not const, because repartitionIfNeeded may hand back a different node.
    QString targetId = validateTarget();
    const QString sourceId = validateSource(targetId);
    if (prompt_) {
        confirm(targetId);
    }
    validateSizes(sourceId, targetId);
    targetId = repartitionIfNeeded(sourceId, targetId);
    // Taken after any repartition, so the target's file system here already shares the source's
    // family.
    const SimState sourceState = StateTransaction::current();
    ensurePresent(sourceState);
    const bool apfs = FileSystemType::isApfs(sourceState.node(targetId).volume->fileSystem);
    const ContentFolder content = ContentFolder::of(sourceState, *sourceState.node(sourceId).volume);
    // prepareTarget runs before the copy is built, so the target is emptied and re-identified
    // before any file is copied.
    ContentCopy copy(content, prepareTarget(sourceId, targetId));
    if (!copy.isReady()) {
        fail(QStringLiteral("Could not restore - Input/output error"));
    }
    pass(apfs ? QStringLiteral("Replicating") : QStringLiteral("Restoring"), [&](int step) {
        // Example with 25 items: step 1 copies 0–1 and step 10 copies 22–24. Multiplying before
        // dividing makes each step start where the last ended, so every item is copied once.
        for (std::size_t i = copy.size() * (step - 1) / kSteps; i < copy.size() * step / kSteps; ++i) {
            if (!copy.copy(i)) {
                fail(QStringLiteral("Could not restore - Input/output error"));
            }
        }
    });
    // Verifying only prints its dots and percentages; no work runs.
    pass(QStringLiteral("Verifying"), [](int) {});
    fragment(QStringLiteral("\tRestored target device is /dev/%1.\n").arg(targetId));
    fragment(QStringLiteral("\tRemounting target volume..."));
    remount(sourceId, targetId);
    fragment(QStringLiteral("done\n"));
    // The closing line is written only when the system version's major number is 13 or more.
    if (SystemVersion::major() >= 13) {
        fragment(QStringLiteral("Restore completed successfully.\n"));
    }
    return 0;
}

// The pause comes before every write, so the progress text appears piece by piece.
void AsrRestore::fragment(const QString& text) {
    Console::pause(ctx_.config.asrStepDelay);
    ctx_.console.write(text);
}

void AsrRestore::ensurePresent(const SimState& state) const {
    // sourceId_ stays empty until validateSource sets it, so earlier checks look at the target
    // alone.
    const bool sourceGone = !sourceId_.isEmpty() && !holds(state, sourceId_, sourceUuid_);
    if (sourceGone || !holds(state, ctx_.target, ctx_.targetUuid)) {
        fail(ctx_.disappearedMessage());
    }
}

QString AsrRestore::validateTarget() {
    fragment(QStringLiteral("\tValidating target..."));
    const SimState state = StateTransaction::current();
    // An unresolved target, or one without a file system, fails as not found.
    const auto id = DeviceResolver::resolve(state, target_);
    if (!id || !state.node(*id).volume->hasFileSystem()) {
        fail(QStringLiteral("Could not validate target - No such file or directory"));
    }
    const Volume& target = *state.node(*id).volume;
    // A volume that UnmountPolicy reports a dissenter for, or one that is read-only, fails as
    // busy.
    if (UnmountPolicy::dissenter(state, target) || target.readOnly) {
        fail(QStringLiteral("Could not validate target - Resource busy"));
    }
    // Watching records the id and UUID that ensurePresent and ensureTargetPresent compare against
    // from now on.
    ctx_.watch(*id, target.uuid);
    fragment(QStringLiteral("done\n"));
    return *id;
}

QString AsrRestore::validateSource(const QString& targetId) {
    fragment(QStringLiteral("\tValidating source..."));
    const SimState state = StateTransaction::current();
    ensurePresent(state);
    const auto id = DeviceResolver::resolve(state, source_);
    if (!id || !state.node(*id).volume->hasFileSystem()) {
        fail(QStringLiteral("Could not validate source - No such file or directory"));
    }
    // The same volume, or any volume on the target's physical disk, is refused as the source.
    if (*id == targetId || state.physicalDiskOf(*id) == state.physicalDiskOf(targetId)) {
        fail(QStringLiteral("Could not validate source - Invalid argument"));
    }
    // From here on, ensurePresent also fails when the source disappears.
    sourceId_ = *id;
    sourceUuid_ = state.node(*id).volume->uuid;
    fragment(QStringLiteral("done\n"));
    return *id;
}

// Anything but "y" or "Y" as the first byte, or no byte at all, cancels.
void AsrRestore::confirm(const QString& targetId) {
    fragment(QStringLiteral("\tErase contents of /dev/%1 (%2)? [ny]: ").arg(targetId, target_));
    char answer = 0;
    ssize_t n = 0;
    do {
        // Exactly one byte is read, retried only on EINTR; end of input (n == 0) or another error
        // cancels.
        n = ::read(STDIN_FILENO, &answer, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || (answer != 'y' && answer != 'Y')) {
        fail(QStringLiteral("\nCould not restore - Operation canceled"));
    }
    ctx_.console.write(QStringLiteral("\n"));
}

void AsrRestore::validateSizes(const QString& sourceId, const QString& targetId) {
    fragment(QStringLiteral("\tValidating sizes..."));
    const SimState state = StateTransaction::current();
    ensurePresent(state);
    UsageMeter usage(state, ctx_.config.computeUsageFromFiles);
    // The source's used bytes are measured with the configured method and compared against what
    // the target can hold.
    if (usage.used(*state.node(sourceId).volume) > capacity(state, targetId)) {
        fail(QStringLiteral("Could not restore - Target is too small"));
    }
    fragment(QStringLiteral("done\n"));
}

// A target of another file-system family is made over in the source's: an APFS target's store partition
// when the source is not APFS, the partition itself otherwise. The line goes out before the change, so that
// nothing is written while the lock is held.
QString AsrRestore::repartitionIfNeeded(const QString& sourceId, const QString& targetId) {
    const SimState state = StateTransaction::current();
    ensurePresent(state);
    const QString sourceFs = state.node(sourceId).volume->fileSystem;
    if (FileSystemType::sameFamily(sourceFs, state.node(targetId).volume->fileSystem)) {
        // When the families match, the function returns without any output or transaction.
        return targetId;
    }
    fragment(QStringLiteral("\tRepartitioning target device...\n"));
    StateTransaction tx;
    // The check runs again inside the transaction, because the disk may have gone between the
    // snapshot and taking the lock.
    ensurePresent(tx.state());
    const NodeRef target = tx.state().node(targetId);
    // A container target is reformatted through its physical store partition, not the container
    // node.
    const QString node = target.disk->isContainer() ? target.disk->physicalStore : targetId;
    const QString formatted = Topology(tx).format(node, sourceFs, target.volume->name);
    // Formatting yields a new node and UUID, so the watch moves to them before the commit.
    ctx_.watch(formatted, tx.state().node(formatted).volume->uuid);
    tx.commit();
    return formatted;
}

// The target is unmounted, emptied, given a new UUID and the source's file system, and marked damaged until
// the restore has finished. Returns the folder its files go to.
QString AsrRestore::prepareTarget(const QString& sourceId, const QString& targetId) {
    StateTransaction tx;
    ensurePresent(tx.state());
    const QString sourceFs = tx.state().node(sourceId).volume->fileSystem;
    Volume& target = *tx.state().node(targetId).volume;
    // The target is unmounted before its old UUID's content folder is handed to the transaction to
    // discard.
    Topology(tx).mounter().unmount(target);
    tx.discard(SimPaths::store(target.uuid));
    // The fresh UUID gives the target an empty content folder; an APFS volume's diskUuid follows
    // it.
    target.uuid = tx.state().newUuid();
    if (target.isApfs()) {
        target.diskUuid = target.uuid;
    }
    target.fileSystem = sourceFs;
    target.usedBytes = 0;
    target.damaged = true;
    const QString folder = SimPaths::store(target.uuid);
    // The watch is updated inside the transaction, so later presence checks accept the target
    // under its new UUID.
    ctx_.watch(targetId, target.uuid);
    tx.commit();
    // The folder is created after the commit; if it cannot be made, the restore fails with an I/O
    // error.
    if (!platform::FileSystem::mkpath(folder)) {
        fail(QStringLiteral("Could not restore - Input/output error"));
    }
    return folder;
}

// "<title>  ....10....20 … ....100": every number is a write of its own, with a pause before and after it.
void AsrRestore::pass(const QString& title, const std::function<void(int step)>& work) {
    fragment(QLatin1Char('\t') + title + QStringLiteral("  "));
    for (int step = 1; step <= kSteps; ++step) {
        fragment(QStringLiteral("...."));
        work(step);
        // After each step's work the target must still be present, so an unplugged disk stops the
        // pass.
        ctx_.ensureTargetPresent();
        Console::pause(ctx_.config.asrStepDelay);
        ctx_.console.progress(step * 10);
    }
    fragment(QStringLiteral("\n"));
}

void AsrRestore::remount(const QString& sourceId, const QString& targetId) {
    StateTransaction tx;
    ensurePresent(tx.state());
    const QString name = tx.state().node(sourceId).volume->name;
    const NodeRef target = tx.state().node(targetId);
    // In one transaction the target stops being damaged, takes the source's name, is mounted and
    // gains any missing Preboot and Recovery volumes.
    target.volume->damaged = false;
    target.volume->name = name;
    Topology(tx).mounter().mount(*target.volume);
    addSystemVolumes(tx, sourceId, targetId);
    tx.commit();
}

}  // namespace simmac
