/*
 * Replaces each UTF-16 unit that would act instead of showing with a visible mark, one unit out
 * for each unit in. The only exception is a valid surrogate pair, which passes through as its two
 * units. The overload with a font elides that marked result in the middle.
 */
#include "ui-kit/VisibleText.h"

#include <QFontMetrics>

namespace kit {

namespace {

constexpr char16_t kNewlineMark = u'\u2424';
constexpr char16_t kDirectionMark = u'\u21C4';
constexpr char16_t kControlPictures = u'\u2400';
constexpr char16_t kDeleteMark = u'\u2421';

bool isLineBreak(char16_t c) {
    return c == u'\n' || c == u'\u0085' || c == u'\u2028' || c == u'\u2029';
}

bool isDirectionControl(char16_t c) {
    return c == u'\u061C' || c == u'\u200E' || c == u'\u200F' || (c >= u'\u202A' && c <= u'\u202E') ||
           (c >= u'\u2066' && c <= u'\u2069');
}

QChar mark(char16_t c) {
    if (isLineBreak(c)) {
        return kNewlineMark;
    }
    if (c < 0x20) {
        // The C0 controls map in order onto the control-picture block: a tab, 0x09, gives 0x2400 +
        // 0x09 = U+2409. LF never reaches this line, because the line-break test above takes it.
        return QChar(kControlPictures + c);
    }
    if (c == 0x7F) {
        return kDeleteMark;
    }
    if (c >= 0x80 && c < 0xA0) {
        return QChar::ReplacementCharacter;
    }
    return isDirectionControl(c) ? QChar(kDirectionMark) : QChar(c);
}

}  // namespace

QString visibleText(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A high half is kept only together with a low half right after it, and the index then
        // skips over that low half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            shown.append(c).append(text[++i]);
        } else if (c.isSurrogate()) {
            shown.append(QChar::ReplacementCharacter);
        } else {
            shown.append(mark(c.unicode()));
        }
    }
    return shown;
}

QString visibleText(const QString& text, const QFont& font, int width) {
    return QFontMetrics(font).elidedText(visibleText(text), Qt::ElideMiddle, width);
}

}  // namespace kit
