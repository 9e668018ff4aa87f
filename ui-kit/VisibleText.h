#pragma once

#include <QFont>
#include <QString>

// Text that comes from outside the program (a volume or file name, a tool's message) as it may be shown:
// on one line, in the order it is stored. A name may hold any character a file system allows, and some of
// them would act instead of showing: a line break draws a second line over whatever lies below the label,
// a direction control reorders what follows it ("\u202Etxt.exe abc" reads "cba exe.txt"). Each of those
// shows as a visible mark instead:
// - a line break (LF, NEL, U+2028, U+2029) as U+2424 (a newline symbol);
// - every other C0 control as its Unicode control picture (U+2400 to U+241F: a tab as U+2409, a carriage
//   return as U+240D), and DEL as U+2421;
// - a direction control (the embeddings, overrides and isolates, LRM, RLM and ALM) as U+21C4 (two opposed
//   arrows);
// - a C1 control, or half a surrogate pair, as U+FFFD.
// Everything else, right-to-left scripts included, stays as it is.
namespace kit {

QString visibleText(const QString& text);
// The same, elided in the middle to at most `width` pixels of `font`, so that a long name keeps both ends.
QString visibleText(const QString& text, const QFont& font, int width);

}  // namespace kit
