/*
 * Checks kit::visibleText in its two forms. One table maps names that hold line breaks, control
 * characters, direction controls and unpaired surrogate halves to the exact text expected, while
 * letters, markup characters and a whole surrogate pair pass untouched. A second test gives a font
 * and a 200-pixel width, and checks that a long name keeps its start and its marked end around an
 * ellipsis.
 */
#include "ui-kit/Labels.h"
#include "ui-kit/VisibleText.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

struct MarkRow {
    const char16_t* name;
    const char16_t* shown;
};

TEST(VisibleText, ControlAndDirectionCharactersShowAsMarks) {
    // Each CR, LF and tab becomes one mark of its own, so the row for a, CR, LF, b, tab, c keeps
    // its six characters. The three other line-break characters in the later rows take the same
    // mark as LF.
    const MarkRow rows[] = {
        {u"USB", u"USB"},
        {u"Tom & Jerry <b>", u"Tom & Jerry <b>"},  // no markup in plain text
        {u"\u05D2\u05D9\u05D1\u05D5\u05D9 2024",
         u"\u05D2\u05D9\u05D1\u05D5\u05D9 2024"},      // Hebrew reads itself
        {u"\U0001F4BE Backup", u"\U0001F4BE Backup"},  // a surrogate pair stays whole
        {u"USB\nBackup", u"USB\u2424Backup"},
        {u"a\r\nb\tc", u"a\u240D\u2424b\u2409c"},
        {u"\x01\x1B\x1F\x7F", u"\u2401\u241B\u241F\u2421"},
        {u"a\u0085b\u2028c\u2029d", u"a\u2424b\u2424c\u2424d"},
        {u"a\u009Cb\u0080", u"a\uFFFDb\uFFFD"},
        {u"\u202Etxt.exe abc", u"\u21C4txt.exe abc"},
        {u"\u202A\u202B\u202C\u202Dx", u"\u21C4\u21C4\u21C4\u21C4x"},
        {u"\u2066x\u2069\u2067\u2068y\u200E\u200F\u061C", u"\u21C4x\u21C4\u21C4\u21C4y\u21C4\u21C4\u21C4"},
        {u"a\xD800"
         u"b\xDC00",
         u"a\uFFFDb\uFFFD"},  // halves of a pair without their other half
    };
    for (const MarkRow& row : rows) {
        EXPECT_EQ(kit::visibleText(QString::fromUtf16(row.name)), QString::fromUtf16(row.shown));
    }
}

TEST(VisibleText, ALongNameKeepsBothEndsWithinTheWidth) {
    const QFont font = kit::systemFont(14);
    const QFontMetrics metrics(font);
    const QString name = QStringLiteral("Begin") + QString(200, u'x') + QStringLiteral("\nEnd");
    // The newline sits inside the kept tail, so its mark must survive the eliding. The result must
    // also measure at most 200 with the same metrics.
    const QString shown = kit::visibleText(name, font, 200);
    EXPECT_TRUE(shown.startsWith(u"Begin")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(u"\u2424End")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(u'\u2026')) << shown.toStdString();
    EXPECT_LE(metrics.horizontalAdvance(shown), 200);
    EXPECT_EQ(kit::visibleText(QStringLiteral("USB"), font, 200), QStringLiteral("USB"));
    // U+009C would make the font metrics take the text before it for a shorter variant of the whole.
    const QString variant = QStringLiteral("A") + QChar(0x9C) + QString(200, u'y') + QStringLiteral("Z");
    EXPECT_TRUE(kit::visibleText(variant, font, 200).endsWith(u'Z'));
}

}  // namespace
