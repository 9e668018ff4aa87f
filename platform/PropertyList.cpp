/*
 * Reads and writes property lists through libplist, converting between its nodes and QVariant.
 * Input bytes are screened before parsing: nesting depth is checked textually for XML and by an
 * explicit walk of the object graph for binary, and NUL characters inside strings are cut out.
 * Only then are the bytes parsed, and the resulting tree is converted with depth bounded again by
 * kMaxDepth. Writing goes the other way, from QVariant to nodes to XML, and the file is written
 * through writeAtomically. File paths are Mac paths, mapped to host paths by hostPath.
 */
#include "platform/PropertyList.h"

#include "platform/AtomicWrite.h"
#include "platform/LogCategories.h"
#include "platform/MacPath.h"

#include <plist/plist.h>

#include <QDateTime>
#include <QFile>
#include <QTimeZone>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace platform {
namespace {

// Seconds between the Unix epoch and the property-list epoch (2001-01-01 UTC).
constexpr qint64 kMacEpochOffset = 978307200;

struct PlistDeleter {
    // The unique_ptr holds void because plist_t is itself a pointer type; freeing the root frees
    // the whole tree.
    void operator()(void* node) const { plist_free(static_cast<plist_t>(node)); }
};
using PlistPtr = std::unique_ptr<void, PlistDeleter>;

bool startsWithAt(const char* data, qsizetype size, qsizetype at, const char* word) {
    const auto len = static_cast<qsizetype>(std::strlen(word));
    // The bound check comes first, so the comparison never reads past size; "dict" at offset 5 of
    // 8 bytes fails.
    return at + len <= size && std::memcmp(data + at, word, static_cast<size_t>(len)) == 0;
}

// XML nesting of <dict> and <array>, counted textually; overcounting only refuses odd input.
bool xmlDepthWithin(const QByteArray& bytes, int limit) {
    const char* d = bytes.constData();
    const qsizetype n = bytes.size();
    int depth = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (d[i] != '<') {
            continue;
        }
        const bool closing = i + 1 < n && d[i + 1] == '/';
        const qsizetype nameAt = closing ? i + 2 : i + 1;
        qsizetype nameLen = 0;
        if (startsWithAt(d, n, nameAt, "dict")) {
            nameLen = 4;
        } else if (startsWithAt(d, n, nameAt, "array")) {
            nameLen = 5;
        } else {
            continue;
        }
        qsizetype j = nameAt + nameLen;
        // The name must end here: "<dictionary>" is skipped, while "<dict>", "<dict/>" and "<dict
        // " count.
        if (j < n && d[j] != '>' && d[j] != '/' && d[j] != ' ' && d[j] != '\t' && d[j] != '\n' &&
            d[j] != '\r') {
            continue;  // another element whose name merely starts with "dict" or "array"
        }
        while (j < n && d[j] != '>') {
            ++j;
        }
        // j stands on the '>', so "<dict/>" is an empty element that opens no level.
        const bool selfClosing = j > 0 && j < n && d[j - 1] == '/';
        if (closing) {
            // An unmatched closing tag never drives the depth below zero.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (!selfClosing && ++depth > limit) {
            return false;
        }
    }
    return true;
}

quint64 readBE(const unsigned char* p, unsigned width) {
    quint64 v = 0;
    for (unsigned i = 0; i < width; ++i) {
        // Big-endian: bytes 0x01 0x02 with width 2 give 258.
        v = (v << 8) | p[i];
    }
    return v;
}

// The last 32 bytes of a binary property list: where its offset table lies and how wide its numbers are.
struct BinaryTrailer {
    unsigned offsetSize = 0;
    unsigned refSize = 0;
    quint64 objectCount = 0;
    quint64 top = 0;
    quint64 tableOffset = 0;

    static std::optional<BinaryTrailer> read(const unsigned char* data, quint64 size) {
        // 40 bytes leaves at least 8 bytes in front of the 32-byte trailer.
        if (size < 40) {
            return std::nullopt;
        }
        const unsigned char* t = data + size - 32;
        // Bytes 6 and 7 of the trailer hold the offset and reference widths, followed by three
        // 8-byte numbers: object count, top object, table offset.
        BinaryTrailer trailer{t[6], t[7], readBE(t + 8, 8), readBE(t + 16, 8), readBE(t + 24, 8)};
        // Widths of 1 to 8 keep readBE within 64 bits, and the top object must exist. The division
        // checks that the whole table fits after its offset without multiplying objectCount by
        // offsetSize, which could overflow.
        if (trailer.offsetSize == 0 || trailer.offsetSize > 8 || trailer.refSize == 0 ||
            trailer.refSize > 8 || trailer.objectCount == 0 || trailer.top >= trailer.objectCount ||
            trailer.tableOffset >= size ||
            trailer.objectCount > (size - trailer.tableOffset) / trailer.offsetSize) {
            return std::nullopt;
        }
        return trailer;
    }

    // Where an object starts; nothing when the table entry or the object lies outside the data.
    std::optional<quint64> objectAt(const unsigned char* data, quint64 size, quint64 object) const {
        const quint64 entry = tableOffset + object * offsetSize;
        if (entry + offsetSize > size) {
            return std::nullopt;
        }
        const quint64 at = readBE(data + entry, offsetSize);
        // An object must start before the trailer.
        return at < size - 32 ? std::optional(at) : std::nullopt;
    }
};

// An object's element count: the low nibble of its marker, or the integer after it when that is 0xF.
// `at` moves past the count; `countAt`/`countWidth` tell where a long count lies (width 0: in the marker).
struct ObjectCount {
    quint64 value = 0;
    quint64 countAt = 0;
    unsigned countWidth = 0;
};

std::optional<ObjectCount> readCount(const unsigned char* data, quint64 size, quint64& at) {
    // data[at - 1] is the marker byte: 0x63 is a UTF-16 string of 3 units, while 0x6F means the
    // count follows as an integer.
    ObjectCount count{static_cast<quint64>(data[at - 1] & 0x0F), 0, 0};
    if (count.value != 0x0F) {
        return count;
    }
    // The long count is an integer object: marker 0x1n followed by 2^n bytes, so 0x11 is followed
    // by two bytes.
    if (at >= size || (data[at] >> 4) != 0x1) {
        return std::nullopt;
    }
    // n up to 3 gives widths 1 to 8; larger widths are refused.
    const unsigned width = 1u << (data[at] & 0x0F);
    if (width > 8 || at + 1 + width > size) {
        return std::nullopt;
    }
    count = {readBE(data + at + 1, width), at + 1, width};
    at += 1 + width;
    return count;
}

// libplist aborts on a UTF-16 string or key holding U+0000; such a string is cut there instead, by
// shortening its count in place.
void cutUtf16StringsAtNul(QByteArray& bytes) {
    // data() detaches the copy from the caller's bytes, so only the copy is edited.
    auto* data = reinterpret_cast<unsigned char*>(bytes.data());
    const auto size = static_cast<quint64>(bytes.size());
    const auto trailer = BinaryTrailer::read(data, size);
    if (!trailer) {
        return;
    }
    for (quint64 object = 0; object < trailer->objectCount; ++object) {
        const auto start = trailer->objectAt(data, size, object);
        // 0x6 marks a UTF-16 string; every other object is left as it is.
        if (!start || (data[*start] >> 4) != 0x6) {
            continue;
        }
        quint64 at = *start + 1;
        const auto count = readCount(data, size, at);
        if (!count) {
            continue;
        }
        // Each unit is two bytes; the bound keeps both of them inside the data.
        for (quint64 unit = 0; unit < count->value && at + 2 * unit + 1 < size; ++unit) {
            if (data[at + 2 * unit] == 0 && data[at + 2 * unit + 1] == 0) {
                // A short count has unit < count < 15, so it fits in the marker's nibble: a 5-unit
                // string with NUL at unit 2 becomes marker 0x62.
                if (count->countWidth == 0) {
                    data[*start] = static_cast<unsigned char>(0x60 | unit);
                } else {
                    // A long count is rewritten big-endian in place, keeping its width.
                    for (unsigned b = 0; b < count->countWidth; ++b) {
                        data[count->countAt + b] =
                            static_cast<unsigned char>(unit >> (8 * (count->countWidth - 1 - b)));
                    }
                }
                break;
            }
        }
    }
}

// XML cannot hold a NUL character: the text from one up to the next element is dropped, which cuts a
// string or key at the NUL and leaves a NUL inside markup to fail the parse.
QByteArray cutXmlTextAtNul(const QByteArray& bytes) {
    // For "<s>ab\0cd</s>" the result is "<s>ab</s>".
    QByteArray out;
    out.reserve(bytes.size());
    qsizetype from = 0;
    for (qsizetype nul = bytes.indexOf('\0'); nul >= 0; nul = bytes.indexOf('\0', from)) {
        out.append(bytes.constData() + from, nul - from);
        // Copying resumes at the next '<' after the NUL; when none follows, everything after the
        // NUL is dropped.
        from = bytes.indexOf('<', nul);
        if (from < 0) {
            return out;
        }
    }
    out.append(bytes.constData() + from, bytes.size() - from);
    return out;
}

// Binary property lists: walks the object graph without recursion and refuses deep or cyclic nesting,
// which libplist would otherwise follow recursively.
class BinaryDepthCheck {
public:
    // Only pointers into bytes are kept, so bytes must outlive the check.
    explicit BinaryDepthCheck(const QByteArray& bytes)
        : data_(reinterpret_cast<const unsigned char*>(bytes.constData())),
          size_(static_cast<quint64>(bytes.size())) {}

    bool within(int limit) {
        const auto trailer = BinaryTrailer::read(data_, size_);
        if (!trailer) {
            return false;
        }
        trailer_ = *trailer;
        struct Frame {
            std::vector<quint64> children;
            size_t next = 0;
        };
        std::vector<Frame> stack;
        // onPath marks the chain from the top object to the current one; meeting a marked object
        // again is a cycle. An object shared by two branches passes, because it leaves the path in
        // between.
        std::vector<bool> onPath(static_cast<size_t>(trailer_.objectCount), false);
        std::vector<quint64> path;
        auto enter = [&](quint64 object) -> bool {
            // stack.size() is the depth of the object being entered, so reaching the limit refuses
            // it.
            if (onPath[object] || static_cast<int>(stack.size()) >= limit) {
                return false;
            }
            Frame frame;
            if (!childrenOf(object, frame.children)) {
                return false;
            }
            onPath[object] = true;
            path.push_back(object);
            stack.push_back(std::move(frame));
            return true;
        };
        if (!enter(trailer_.top)) {
            return false;
        }
        while (!stack.empty()) {
            Frame& frame = stack.back();
            // Once all children are visited, the object leaves the path and its mark is cleared.
            if (frame.next == frame.children.size()) {
                onPath[path.back()] = false;
                path.pop_back();
                stack.pop_back();
                continue;
            }
            const quint64 child = frame.children[frame.next++];
            // A reference beyond the object table fails the whole check, so libplist never parses
            // it.
            if (child >= trailer_.objectCount || !enter(child)) {
                return false;
            }
        }
        return true;
    }

private:
    bool childrenOf(quint64 object, std::vector<quint64>& out) const {
        const auto start = trailer_.objectAt(data_, size_, object);
        if (!start) {
            return false;
        }
        const unsigned kind = data_[*start] >> 4;
        // 0xA and 0xC hold one reference per element; 0xD holds key references followed by value
        // references, hence twice the count.
        const bool isArrayOrSet = kind == 0xA || kind == 0xC;
        if (!isArrayOrSet && kind != 0xD) {
            return true;  // a scalar
        }
        quint64 at = *start + 1;
        const auto count = readCount(data_, size_, at);
        if (!count) {
            return false;
        }
        const quint64 refSize = trailer_.refSize;
        const quint64 refs = kind == 0xD ? count->value * 2 : count->value;
        // The count is bounded by the data size before it is doubled or reserved, so neither an
        // overflow nor a huge allocation can follow from it.
        if (count->value > size_ || refs > (size_ - at) / refSize) {
            return false;
        }
        out.reserve(static_cast<size_t>(refs));
        for (quint64 i = 0; i < refs; ++i) {
            out.push_back(readBE(data_ + at + i * refSize, trailer_.refSize));
        }
        return true;
    }

    const unsigned char* data_;
    quint64 size_;
    BinaryTrailer trailer_;
};

std::optional<QVariant> toVariant(plist_t node, int depth);

std::optional<QVariant> dictToVariant(plist_t node, int depth) {
    QVariantMap map;
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    if (it == nullptr) {
        return std::nullopt;
    }
    // result starts engaged; a failed child resets it and breaks out, so the iterator is still
    // freed below.
    std::optional<QVariant> result = QVariant();
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        if (key == nullptr) {
            break;
        }
        const QString name = QString::fromUtf8(key);
        // libplist hands out a malloc'd copy of the key, which is freed once it is turned into a
        // QString.
        std::free(key);
        auto converted = toVariant(value, depth + 1);
        if (!converted) {
            result.reset();
            break;
        }
        map.insert(name, *converted);
    }
    std::free(it);
    if (result) {
        result = QVariant(map);
    }
    return result;
}

std::optional<QVariant> arrayToVariant(plist_t node, int depth) {
    QVariantList list;
    const uint32_t count = plist_array_get_size(node);
    list.reserve(static_cast<qsizetype>(count));
    for (uint32_t i = 0; i < count; ++i) {
        auto converted = toVariant(plist_array_get_item(node, i), depth + 1);
        if (!converted) {
            return std::nullopt;
        }
        list.append(*converted);
    }
    return QVariant(list);
}

std::optional<QVariant> toVariant(plist_t node, int depth) {
    // depth grows by one per nested dict or array, so nesting past kMaxDepth fails instead of
    // recursing further.
    if (node == nullptr || depth > PropertyList::kMaxDepth) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t v = 0;
            plist_get_bool_val(node, &v);
            return QVariant(v != 0);
        }
        case PLIST_UINT:
        case PLIST_UID: {
            uint64_t v = 0;
            if (plist_get_node_type(node) == PLIST_UID) {
                plist_get_uid_val(node, &v);
            } else {
                plist_get_uint_val(node, &v);
            }
            // libplist keeps negative integers as their two's complement.
            return QVariant(static_cast<qlonglong>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return QVariant(v);
        }
        case PLIST_STRING: {
            // The pointer form, unlike the copying one, does not assert on a length that a NUL cut short.
            const char* text = plist_get_string_ptr(node, nullptr);
            return QVariant(text != nullptr ? QString::fromUtf8(text) : QString());
        }
        case PLIST_DATA: {
            char* bytes = nullptr;
            uint64_t length = 0;
            plist_get_data_val(node, &bytes, &length);
            QByteArray data(bytes, static_cast<qsizetype>(length));
            std::free(bytes);
            return QVariant(data);
        }
        case PLIST_DATE: {
            int32_t sec = 0;
            int32_t usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // sec counts from 2001, so sec 0 with usec 500000 gives 978307200500 ms, half a second
            // past midnight UTC.
            const qint64 ms = (static_cast<qint64>(sec) + kMacEpochOffset) * 1000 + usec / 1000;
            return QVariant(QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc()));
        }
        case PLIST_DICT:
            return dictToVariant(node, depth);
        case PLIST_ARRAY:
            return arrayToVariant(node, depth);
        default:
            // Any other node type fails the whole conversion.
            return std::nullopt;
    }
}

plist_t fromVariant(const QVariant& value, int depth) {
    if (depth > PropertyList::kMaxDepth) {
        return nullptr;
    }
    switch (value.typeId()) {
        case QMetaType::Bool:
            return plist_new_bool(value.toBool() ? 1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::ULong:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            // Signed values pass through toLongLong, so -1 is stored as 2^64-1, which toVariant
            // reads back as -1.
            return plist_new_uint(static_cast<uint64_t>(value.toLongLong()));
        case QMetaType::ULongLong:
            return plist_new_uint(value.toULongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return plist_new_real(value.toDouble());
        case QMetaType::QString:
            return plist_new_string(value.toString().toUtf8().constData());
        case QMetaType::QByteArray: {
            const QByteArray bytes = value.toByteArray();
            return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
        }
        case QMetaType::QDateTime: {
            const qint64 ms = value.toDateTime().toMSecsSinceEpoch() - kMacEpochOffset * 1000;
            // sec is rounded toward minus infinity so the microseconds stay between 0 and 999000:
            // ms -1500 gives sec -2 and usec 500000.
            const qint64 sec = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
            return plist_new_date(static_cast<int32_t>(sec), static_cast<int32_t>((ms - sec * 1000) * 1000));
        }
        case QMetaType::QVariantMap: {
            PlistPtr dict(plist_new_dict());
            const QVariantMap map = value.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                plist_t item = fromVariant(it.value(), depth + 1);
                if (item == nullptr) {
                    // On return, dict is freed by its PlistPtr together with the items already set
                    // into it.
                    return nullptr;
                }
                plist_dict_set_item(static_cast<plist_t>(dict.get()), it.key().toUtf8().constData(), item);
            }
            return static_cast<plist_t>(dict.release());
        }
        case QMetaType::QVariantList:
        // A QStringList becomes a list of string variants through toList.
        case QMetaType::QStringList: {
            PlistPtr array(plist_new_array());
            const QVariantList list = value.toList();
            for (const QVariant& element : list) {
                plist_t item = fromVariant(element, depth + 1);
                if (item == nullptr) {
                    return nullptr;
                }
                plist_array_append_item(static_cast<plist_t>(array.get()), item);
            }
            return static_cast<plist_t>(array.release());
        }
        default:
            // Any other type, an invalid QVariant included, yields nullptr, and toXml then returns
            // empty bytes.
            return nullptr;
    }
}

}  // namespace

std::optional<QVariant> PropertyList::fromBytes(const QByteArray& bytes) {
    // The size must fit the uint32 length that libplist takes.
    if (bytes.isEmpty() || bytes.size() > std::numeric_limits<int32_t>::max()) {
        return std::nullopt;
    }
    const bool binary = plist_is_binary(bytes.constData(), static_cast<uint32_t>(bytes.size())) != 0;
    // Depth is screened before parsing because libplist would follow the nesting while it parses.
    if (binary ? !BinaryDepthCheck(bytes).within(kMaxDepth) : !xmlDepthWithin(bytes, kMaxDepth)) {
        qCDebug(lcPlatform) << "property list refused: nested too deeply or malformed";
        return std::nullopt;
    }
    // XML is copied with its NULs cut; the binary copy shares the caller's bytes until
    // cutUtf16StringsAtNul detaches and edits it.
    QByteArray safe = binary ? bytes : cutXmlTextAtNul(bytes);
    if (binary) {
        cutUtf16StringsAtNul(safe);
    }
    plist_t root = nullptr;
    plist_from_memory(safe.constData(), static_cast<uint32_t>(safe.size()), &root);
    // A parse failure leaves root null.
    if (root == nullptr) {
        return std::nullopt;
    }
    // owner frees the tree when this returns, after toVariant has copied everything into
    // QVariants.
    PlistPtr owner(root);
    return toVariant(root, 0);
}

std::optional<QVariant> PropertyList::fromFile(const QString& macPath) {
    const auto host = hostPath(macPath);
    // A path that climbs above "/" has no host path, and the result is nothing.
    return host ? fromHostFile(*host) : std::nullopt;
}

std::optional<QVariant> PropertyList::fromHostFile(const QString& hostPath) {
    QFile file(hostPath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return fromBytes(file.readAll());
}

std::optional<QVariantMap> PropertyList::dictionaryFromBytes(const QByteArray& bytes) {
    auto value = fromBytes(bytes);
    // Only a dictionary at the top level is accepted; any other value gives nothing.
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value->toMap();
}

std::optional<QVariantMap> PropertyList::dictionaryFromFile(const QString& macPath) {
    auto value = fromFile(macPath);
    if (!value || value->typeId() != QMetaType::QVariantMap) {
        return std::nullopt;
    }
    return value->toMap();
}

QByteArray PropertyList::toXml(const QVariant& value) {
    PlistPtr root(fromVariant(value, 0));
    if (!root) {
        return {};
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(static_cast<plist_t>(root.get()), &xml, &length);
    QByteArray out(xml, static_cast<qsizetype>(length));
    plist_to_xml_free(xml);
    return out;
}

bool PropertyList::writeXmlFile(const QString& macPath, const QVariant& value) {
    const QByteArray xml = toXml(value);
    // Empty XML means the value could not be converted, and then no file is written.
    return !xml.isEmpty() && writeAtomically(macPath, xml);
}

}  // namespace platform
