/*
 * Checks a zip run against the chosen items. A first walk records a hash of every entry's
 * zip-style name, and each "adding:" report in zip's output marks its hash as reported. missing()
 * then walks the items again to name the first entry still unmarked. Since sortOnce freezes the
 * expected set at the first lookup, every expect call must come before the first take or missing.
 */
#include "services/jobs/ArchiveCheck.h"

#include "services/files/FileNode.h"
#include "services/jobs/ItemNames.h"

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace jobs {
namespace {

const QByteArray kAdding = QByteArrayLiteral("  adding: ");
const QByteArray kStoredMark = QByteArrayLiteral(" (");
// At most this many warnings and errors are kept, however much zip prints.
constexpr std::size_t kMessagesKept = 1000;

bool isError(const QByteArray& line) {
    return line.startsWith("zip error:") || line.startsWith("zip I/O error:");
}

}  // namespace

ArchiveCheck::ArchiveCheck(platform::CancelFlag cancel) : cancel_(std::move(cancel)), walk_(*this, nullptr) {}

bool ArchiveCheck::expect(const FileNode& chosen) {
    // The naming pass walks the recorded items again and records none.
    if (!naming_) {
        chosen_.push_back(&chosen);
    }
    const bool walked = walk_.reach(chosen) && walk_.walk(chosen);
    failure_ = walk_.failure() ? walk_.failure()->text() : QString();
    return walked;
}

int ArchiveCheck::expectEntry(const platform::FolderWalk::Entry& entry, bool folder) {
    const bool chosenFolder = folder && entry.role == platform::FolderWalk::Role::Chosen;
    // This is the native path without its first slash, as zip prints it, so /Users/a/f gives
    // Users/a/f; the + 1 below counts that dropped slash.
    QByteArray name = QByteArray::fromStdString(entry.folder.nativePathOf(entry.name)).mid(1);
    // zip opens each entry by its path: a longer one is never stored.
    if (name.size() + 1 >= PATH_MAX) {
        return ENAMETOOLONG;
    }
    if (folder) {
        name += '/';
    }
    if (!naming_) {
        count_ += chosenFolder ? 0 : 1;  // a chosen folder counts by the entries below it
        expected_.push_back(hashOf(name));
    } else if (unreported(name)) {
        // goOn then turns false, so the walk stops here.
        leftOut_ = name;  // found: the walk ends here
    }
    return 0;
}

std::size_t ArchiveCheck::hashOf(const QByteArray& name) const {
    return qHash(name, QHashSeed::globalSeed());
}

void ArchiveCheck::sortOnce() {
    if (sorted_) {
        return;
    }
    std::sort(expected_.begin(), expected_.end());
    // An entry expected twice is kept once, and reported_ gets one flag per hash.
    expected_.erase(std::unique(expected_.begin(), expected_.end()), expected_.end());
    reported_.assign(expected_.size(), false);
    sorted_ = true;
}

std::optional<std::size_t> ArchiveCheck::unreported(const QByteArray& name) {
    sortOnce();
    const std::size_t hash = hashOf(name);
    const auto at = std::lower_bound(expected_.begin(), expected_.end(), hash);
    const auto index = static_cast<std::size_t>(at - expected_.begin());
    // An absent name and an already reported one both give nothing, so a repeated report of one
    // name counts once.
    if (at == expected_.end() || *at != hash || reported_[index]) {
        return std::nullopt;
    }
    return index;
}

int ArchiveCheck::visit(const platform::FolderWalk::Entry& entry) {
    return expectEntry(entry, false);
}

// The partly checked folders on the way to a chosen item are not given to zip.
int ArchiveCheck::enter(const platform::FolderWalk::Entry& entry, platform::Folder& /*inner*/,
                        std::optional<platform::Folder>& /*companion*/) {
    return entry.role == platform::FolderWalk::Role::OnTheWay ? 0 : expectEntry(entry, true);
}

void ArchiveCheck::take(const QByteArray& chunk) {
    partLine_ += chunk;
    qsizetype start = 0;
    // A line cut between chunks waits in partLine_, so "  adding: a (st" followed by "ored 0%)"
    // and a line break make one line.
    for (qsizetype end = partLine_.indexOf('\n'); end >= 0; end = partLine_.indexOf('\n', start)) {
        takeLine(partLine_.mid(start, end - start));
        start = end + 1;
    }
    partLine_.remove(0, start);
}

// "  adding: <name> (stored 0%)": the name ends at the last " (" of the report.
bool ArchiveCheck::stored(const QByteArray& report) {
    // The last mark is taken because names may hold " (" too: "x (1) (stored 0%)" gives "x (1)".
    const qsizetype mark = report.lastIndexOf(kStoredMark);
    const std::optional<std::size_t> index = mark >= 0 ? unreported(report.left(mark)) : std::nullopt;
    if (index) {
        reported_[*index] = true;
    }
    return index.has_value();
}

void ArchiveCheck::takeLine(const QByteArray& line) {
    if (openReport_) {
        // A name with a line break arrives over several lines, so each next line is tried as its
        // continuation.
        openReport_->append('\n').append(line);
        if (stored(*openReport_)) {
            openReport_.reset();
            return;
        }
        // Once it has grown to PATH_MAX bytes it can no longer be a name, so it is dropped.
        if (openReport_->size() >= PATH_MAX) {
            openReport_.reset();
        }
    }
    // The line is still read on its own, since it may start a new report.
    if (line.startsWith(kAdding)) {
        const QByteArray report = line.mid(kAdding.size());
        if (!stored(report) && !openReport_) {
            openReport_ = report;
        }
    } else if ((line.contains("zip warning:") || isError(line)) && messages_.size() < kMessagesKept) {
        messages_.push_back(line.trimmed());
    }
}

QString ArchiveCheck::missing() {
    sortOnce();
    if (std::find(reported_.begin(), reported_.end(), false) == reported_.end()) {
        return {};
    }
    // Walked again, the first entry zip left out names itself; one that vanished meanwhile is no loss.
    naming_ = true;
    leftOut_.reset();
    QString unwalked;
    // Stops at the first entry left out, or at the first item that cannot be walked.
    for (auto chosen = chosen_.begin(); !leftOut_ && unwalked.isEmpty() && chosen != chosen_.end();
         ++chosen) {
        // A walk also ends false when goOn stops it at the found entry, so leftOut_ tells that
        // case apart.
        if (!expect(**chosen) && !leftOut_) {
            unwalked = failure_;
        }
    }
    naming_ = false;
    if (!leftOut_) {
        // When nothing is found, this is empty if the entries vanished, or else why an item could
        // not be walked.
        return unwalked;
    }
    QString text =
        readablePath('/' + leftOut_->toStdString()) + QStringLiteral(": not stored in the archive");
    // The message is matched on the name without a folder's trailing slash.
    const QByteArray name = leftOut_->endsWith('/') ? leftOut_->chopped(1) : *leftOut_;
    const auto said = std::find_if(messages_.begin(), messages_.end(),
                                   [&name](const QByteArray& message) { return message.endsWith(name); });
    if (said != messages_.end()) {
        text += QStringLiteral(" (") + readablePath(said->toStdString()) + QLatin1Char(')');
    }
    return text;
}

QString ArchiveCheck::errors() const {
    QStringList lines;
    for (const QByteArray& message : messages_) {
        // Warnings are left out here.
        if (isError(message)) {
            lines << readablePath(message.toStdString());
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace jobs
