#include "services/utilities/KVLog.h"

#include "platform/FileSystem.h"
#include "platform/LogCategories.h"
#include "platform/PrivateFile.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>

#include <cstdarg>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString kLogFolder = QStringLiteral("/tmp");
const QString kLogFile = QStringLiteral("/tmp/KorvelBootableDataRecovery.txt");

struct LogFile {
    std::mutex mutex;
    std::unique_ptr<QFile> file;
};

LogFile& logFile() {
    static LogFile* instance = new LogFile;  // never destroyed: workers may log while the process ends
    return *instance;
}

int openLocked(LogFile& log) {
    if (log.file) {
        return 0;
    }
    platform::FileSystem::mkpath(kLogFolder);
    log.file = platform::openPrivateFileForAppend(kLogFile);
    return log.file ? 0 : -1;
}

// The format is checked where the caller's arguments are: at KVLog's callers.
__attribute__((format(printf, 1, 0))) QByteArray formatted(const char* format, va_list arguments) {
    va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length < 0) {
        return {};
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, arguments);
    return QByteArray(text.data(), length);
}

// A record is one line of text: a control character of the message (a line feed in a volume name, a
// terminal's escape) is written as "\xHH", so no message can forge a record or reach a terminal that shows
// the file. A C1 control is the UTF-8 sequence C2 80 to C2 9F and goes the same way.
QByteArray escaped(const QByteArray& message) {
    QByteArray line;
    line.reserve(message.size());
    for (qsizetype i = 0; i < message.size(); ++i) {
        const auto byte = static_cast<unsigned char>(message.at(i));
        const auto next = static_cast<unsigned char>(i + 1 < message.size() ? message.at(i + 1) : 0);
        const qsizetype control = byte < 0x20 || byte == 0x7F                    ? 1
                                  : byte == 0xC2 && next >= 0x80 && next <= 0x9F ? 2
                                                                                 : 0;
        if (control == 0) {
            line += message.at(i);
            continue;
        }
        for (const char c : message.mid(i, control)) {
            line += "\\x" + QByteArray(1, c).toHex().toUpper();
        }
        i += control - 1;
    }
    return line;
}

}  // namespace

int KVInitLog() {
    LogFile& log = logFile();
    std::lock_guard guard(log.mutex);
    return openLocked(log);
}

int KVUninitLog() {
    LogFile& log = logFile();
    std::lock_guard guard(log.mutex);
    log.file.reset();
    return 0;
}

int KVLog(const char* format, ...) {
    if (format == nullptr) {
        return -1;
    }
    va_list arguments;
    va_start(arguments, format);
    const QByteArray message = formatted(format, arguments);
    va_end(arguments);

    const QByteArray record =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1() + "  " +
        escaped(message) + '\n';
    LogFile& log = logFile();
    std::lock_guard guard(log.mutex);
    if (openLocked(log) != 0) {
        return -1;
    }
    if (log.file->write(record) != record.size() || !log.file->flush()) {
        qCWarning(lcServices) << "log record not written whole:" << log.file->errorString();
    }
    return 0;
}
