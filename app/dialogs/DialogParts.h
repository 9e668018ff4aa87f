#pragma once

#include "ui-kit/Labels.h"

#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QFont;
class QLabel;
class QWidget;
class TCImageWindow;

// The pieces the program's dialogs are made from: the job screens' confirmation, progress and result
// windows and the Disk Tool's dialogs. Frames are in the parent's Cocoa coordinates (the parent must have
// its size already).
namespace dialogs {

// The system's title bar, or the slim one of 22 points with the buttons moved in and up.
enum class TitleBar { System, Slim };

// A clear window, movable by its background, with the dialogs' drawn title cap and body and a grey edge
// round it.
std::unique_ptr<TCImageWindow> makeDialogWindow(const QSizeF& contentSize,
                                                TitleBar titleBar = TitleBar::System);
// The grey edge round a clear window drawn white: without the window server's shadow a white window is lost
// on a white one behind it.
void addEdge(TCImageWindow* window);
// A dialog's centred, wrapping text in the kit's dark text colour (bold: the title; otherwise slightly
// lighter); the pointer passes through it.
kit::LabelStyle dialogText(int pixelSize, bool bold = false);
// The window's own close button runs `action` instead of closing the window.
void onCloseButton(TCImageWindow* window, std::function<void()> action);
// Closes the window and ends exactly its own modal run.
void closeModalWindow(TCImageWindow* window);

// A volume name for a dialog or a message: on one line with its control characters as visible marks, and
// elided in the middle to at most `width` points of `font` (by default the messages' font and a width that
// leaves room for the rest of a message), so a long name is shortened, never clipped. It is set apart from
// the text around it (a first-strong isolate): a right-to-left name neither turns the message round nor
// takes the words or numbers beside it into its own order.
QString elidedName(const QString& name, const QFont& font = kit::systemFont(13), int width = 200);
// A size in a message ("256.00 GB"): its number and its unit on one line whatever the wrapping.
QString unbrokenSize(const QString& size);
// A text in at most `maxLines` lines of `width` points of `font`: each of its lines wrapped where it is too
// long, every one getting a line before the first ones get the rest; one that does not fit in what it gets
// ends in an ellipsis. The lines are the text's own where it fits.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);
// The label shows `pattern` with the name elided to fit: on one line with the rest of the text, or, in a
// label that wraps, within one line of its own.
void showWithName(QLabel* label, const QString& pattern, const QString& name);

}  // namespace dialogs
