#include "platform/ReadablePath.h"

#include <QByteArray>

namespace platform {
namespace {

// The length of the UTF-8 sequence a byte starts, by its leading bits; 1 for a byte no sequence starts with.
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    return lead >= 0xC0 ? 2 : 1;
}

}  // namespace

bool isUtf8(std::string_view bytes) {
    const QByteArray raw = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    return QString::fromUtf8(raw).toUtf8() == raw;
}

QString readablePath(std::string_view bytes) {
    QString readable;
    for (std::size_t at = 0; at < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[at]);
        const std::string_view sequence = bytes.substr(at, sequenceLength(lead));
        if (lead < 0x80 || (lead >= 0xC0 && isUtf8(sequence))) {
            readable += QString::fromUtf8(sequence.data(), static_cast<qsizetype>(sequence.size()));
            at += sequence.size();
        } else {
            readable += QStringLiteral("\\x") + QString::number(lead, 16).toUpper().rightJustified(2, u'0');
            ++at;
        }
    }
    return readable;
}

}  // namespace platform
