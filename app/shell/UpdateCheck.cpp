/*
 * Runs one update check in two hops. start() asks whether the network can be used on the global
 * queue and returns the answer to the main thread through a QPointer, so a destroyed check hears
 * nothing. probeAnswered then reports noNetwork or calls fetch, which resolves the address, issues
 * a GET with a capped read buffer and arms a single-shot deadline. The fetch ends in
 * replyFinished, replyGrew (too long) or fetchTimedOut. Every one of these goes through dropReply,
 * which stops the deadline and disconnects the reply, so a fetch yields one report. The test limit
 * is a file-level value shared by all checks.
 */
#include "app/shell/UpdateCheck.h"

#include "platform/Dispatch.h"
#include "platform/LogCategories.h"
#include "platform/MacPath.h"
#include "platform/PropertyList.h"
#include "platform/TestSettings.h"
#include "services/utilities/KVLinkUrl.h"
#include "services/utilities/KVPublicUtilities.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <utility>

namespace shell {

namespace {

// Set and read on the main thread only, where the fetch runs.
std::chrono::milliseconds testFetchLimit{0};

// Reports only the limit, not the size that was seen, since that size is not fully known when the
// fetch is dropped early.
void logTooLong() {
    qCWarning(lcApp) << "release description longer than" << UpdateCheck::kDescriptionByteLimit
                     << "bytes; not read";
}

// The description read from `bytes`: a dictionary whose "VersionCheck" is a whole number.
std::optional<QVariantMap> readDescription(const QByteArray& bytes) {
    // An unreadable property list or a non-dictionary gives nothing here, so whole stays false.
    std::optional<QVariantMap> description = platform::PropertyList::dictionaryFromBytes(bytes);
    bool whole = false;
    if (description) {
        // A missing key yields an invalid QVariant whose conversion fails, leaving whole false and
        // the description rejected.
        description->value(QStringLiteral("VersionCheck")).toLongLong(&whole);
    }
    return whole ? description : std::nullopt;
}

}  // namespace

UpdateCheck::UpdateCheck(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    // One deadline per fetch; dropReply stops it whichever way the fetch ends.
    deadline_.setSingleShot(true);
    deadline_.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait up to 5 % early
    connect(&deadline_, &QTimer::timeout, this, &UpdateCheck::fetchTimedOut);
}

UpdateCheck::~UpdateCheck() {
    dropReply();
}

void UpdateCheck::start() {
    // The guard is read only on the main thread, inside the second hop, so a check destroyed
    // during the probe is never touched.
    QPointer<UpdateCheck> self(this);
    platform::globalAsync([self] {
        // The probe may block, which is why it runs on the global queue rather than on the main
        // thread.
        const bool online = KVPublicUtilities::isCanBeUseNetWork();
        platform::mainAsync([self, online] {
            if (self) {
                self->probeAnswered(online);
            }
        });
    });
}

std::optional<QUrl> UpdateCheck::descriptionAddress() {
    const std::optional<QString> text = KVLinkUrl::GetUrl(QStringLiteral("IniURL"));
    if (!text) {
        return std::nullopt;
    }
    // Strict parsing rejects malformed text; a relative address is refused too, since there is
    // nothing to resolve it against.
    const QUrl address(*text, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative()) {
        return std::nullopt;
    }
    if (!address.isLocalFile()) {
        return address;
    }
    // A file address is turned into a host path; if hostPath gives none, there is no usable
    // address.
    const std::optional<QString> host = platform::hostPath(address.toLocalFile());
    return host ? std::optional(QUrl::fromLocalFile(*host)) : std::nullopt;
}

void UpdateCheck::setFetchLimitForTesting(std::chrono::milliseconds limit) {
    // exchange stores the new limit and hands the old one to restoreAfterTest, which puts it back
    // when the test ends.
    platform::restoreAfterTest([old = std::exchange(testFetchLimit, limit)] { testFetchLimit = old; });
}

void UpdateCheck::probeAnswered(bool online) {
    if (online) {
        fetch();
    } else {
        emit noNetwork();
    }
}

void UpdateCheck::fetch() {
    const std::optional<QUrl> address = descriptionAddress();
    if (!address) {
        qCWarning(lcApp) << "no usable address for the release description";
        emit descriptionUnreadable();
        return;
    }
    reply_ = manager_->get(QNetworkRequest(*address));
    // The reply holds no more than that: a longer answer waits in the network until it is dropped.
    reply_->setReadBufferSize(kDescriptionByteLimit + 1);
    connect(reply_, &QNetworkReply::finished, this, &UpdateCheck::replyFinished);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &UpdateCheck::replyGrew);
    connect(reply_, &QNetworkReply::readyRead, this, &UpdateCheck::replyGrew);
    // A zero or negative test limit falls back to kFetchLimit, 60 s, that is 60,000 ms.
    deadline_.start(testFetchLimit > testFetchLimit.zero() ? testFetchLimit
                                                           : std::chrono::milliseconds(kFetchLimit));
}

void UpdateCheck::replyFinished() {
    std::optional<QVariantMap> description;
    if (reply_->error() == QNetworkReply::NoError) {
        // Asking for one byte past the limit tells an answer of exactly 262,144 bytes, which is
        // accepted, from a longer one, which is refused.
        const QByteArray bytes = reply_->read(kDescriptionByteLimit + 1);
        if (bytes.size() > kDescriptionByteLimit) {
            logTooLong();
        } else {
            description = readDescription(bytes);
            if (!description) {
                qCInfo(lcApp) << "release description not readable";
            }
        }
    } else {
        qCInfo(lcApp) << "release description not fetched:" << reply_->errorString();
    }
    // Dropped before the signal, so the deadline cannot fire later and reply_ is already null when
    // handlers run.
    dropReply();
    if (description) {
        emit descriptionFetched(*description);
    } else {
        emit descriptionUnreadable();
    }
}

void UpdateCheck::replyGrew() {
    // Without a Content-Length header the QVariant is invalid and reads as 0, so only the bytes
    // already buffered are judged.
    const qint64 announced = reply_->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (reply_->bytesAvailable() > kDescriptionByteLimit || announced > kDescriptionByteLimit) {
        logTooLong();
        fail();
    }
}

void UpdateCheck::fetchTimedOut() {
    qCInfo(lcApp) << "no release description within the limit";
    fail();
}

void UpdateCheck::fail() {
    dropReply();
    emit descriptionUnreadable();
}

void UpdateCheck::dropReply() {
    deadline_.stop();
    // reply_ is cleared first; the reply is disconnected before abort(), because abort emits
    // finished, which would otherwise re-enter replyFinished. deleteLater is used because this may
    // run inside one of the reply's own signals.
    if (QNetworkReply* reply = std::exchange(reply_, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

}  // namespace shell
