#pragma once

#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace shell {

// The update window's check, kept off the main thread's back: the network probe runs on the global queue;
// when it answers, the release description is read from the link table's "IniURL" address on the main
// thread's event loop, never waited for. What arrives is a description only when it is a whole property-list
// dictionary with a whole-number "VersionCheck", read within the time limit and no longer than a description
// can be (no more than that is ever held); anything else is reported as unreadable. Destroying the check
// drops whatever is still under way: nothing is reported after that.
class UpdateCheck : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::seconds kFetchLimit{60};
    // A description is a few kilobytes; no more than this is held.
    static constexpr qint64 kDescriptionByteLimit = 256 * 1024;

    explicit UpdateCheck(QObject* parent = nullptr);
    ~UpdateCheck() override;
    UpdateCheck(const UpdateCheck&) = delete;
    UpdateCheck& operator=(const UpdateCheck&) = delete;

    // Once per check.
    void start();

    // "IniURL" of the link table; a file address names a Mac path. Nothing when there is no usable address.
    static std::optional<QUrl> descriptionAddress();
    // Tests shorten the fetch's limit; zero restores the default.
    static void setFetchLimitForTesting(std::chrono::milliseconds limit);

signals:
    void noNetwork();
    void descriptionFetched(const QVariantMap& description);
    void descriptionUnreadable();

private:
    void probeAnswered(bool online);
    void fetch();
    void replyFinished();
    // Headers or data arrived: a description that is or says it is too long is dropped.
    void replyGrew();
    void fetchTimedOut();
    // Ends the fetch and says so.
    void fail();
    void dropReply();

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QTimer deadline_;
};

}  // namespace shell
