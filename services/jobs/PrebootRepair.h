#pragma once

#include "platform/CancelFlag.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <chrono>
#include <optional>

namespace jobs {

// After a clone on Apple silicon or macOS 13 and later: copies the running system's cryptexes
// ("/System/Volumes/Preboot/Cryptexes") onto the Preboot volume of the APFS container on the cloned whole
// disk ("disk4"), after mounting it. The copy goes only into the mount point that this Preboot volume has at
// that moment, never to a fixed "/Volumes/Preboot" that another drive's Preboot may hold: it is looked up
// right before cp starts, cp is given it as a folder that must exist (a mount point that has gone meanwhile,
// with its drive, gets nothing, and no folder is made in its place on the startup disk), and it is looked up
// again once cp has ended. The volumes of the disk that the repair mounted are unmounted again at its end.
//
// Every tool run has a deadline and ends when the stop flag is set. A repair that did not copy the cryptexes
// says why. Blocks on diskutil and cp: for the global queue.
class PrebootRepair {
public:
    enum class Outcome { Copied, Stopped, Failed };

    PrebootRepair(QString targetDisk, platform::CancelFlag stop);

    Outcome run();
    // Why a failed repair did not copy the cryptexes: one sentence for the user.
    const QString& failure() const { return failure_; }

    // The tests' stand-in for cp's ten minutes.
    static void setCopyDeadlineForTesting(std::chrono::milliseconds deadline);

private:
    std::optional<QString> containerAmong(const QVariantList& entries);
    QVariantList volumesIn(const QString& container);
    Outcome copyOnto(const QString& preboot);
    // Where the volume is mounted now, if it lives on the target disk; empty otherwise.
    QString mountPointOf(const QString& volume);
    void unmountAllBut(const QString& container, const QStringList& mountedBefore);
    // Ends the repair: stopped when a stop was asked for, else failed, for `reason` or for a drive that has
    // gone.
    Outcome failed(const QString& reason);

    const QString targetDisk_;
    const platform::CancelFlag stop_;
    QString failure_;
};

}  // namespace jobs
