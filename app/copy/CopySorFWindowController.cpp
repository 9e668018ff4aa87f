/*
 * Configures the shared result window for copies: titles, the success text with its link, the
 * link's action, and a failure layout with room for the named failures. The link goes through
 * openFolder(), a single function shared by every instance and by the test setter. While that
 * function is empty, the link opens the platform file browser. failureList builds the reason text
 * that the failure view shows below the message.
 */
#include "app/copy/CopySorFWindowController.h"

#include "platform/FileBrowser.h"
#include "platform/LogCategories.h"
#include "platform/TestSettings.h"

#include <QLabel>

#include <utility>

namespace {

std::function<bool(const QString&)>& openFolder() {
    // Made once, on the first call, and empty until a test installs a function.
    static auto* open = new std::function<bool(const QString&)>;
    return *open;
}

}  // namespace

CopySorFWindowController::CopySorFWindowController()
    : ResultWindow(
          {.successTitle = QStringLiteral("Copy completed"),
           .successText =
               QStringLiteral("Your files are in a new dated folder. Click here to open ") + kLinkPhrase,
           .failureTitle = QStringLiteral("Copy failed"),
           .openLink =
               [](const QString& folder) {
                   qCInfo(lcApp, "2---%s", qUtf8Printable(folder));
                   // An empty std::function tests false, so outside tests the platform file
                   // browser opens. Whichever is called, its bool result is what the link returns.
                   return openFolder() ? openFolder()(folder) : platform::openInFileBrowser(folder);
               },
           .linkFailedText = QStringLiteral("The folder could not be opened. Your files are in\n%1")},
          // Room below the message for the items that failed and "and N more".
          {.contentSize = {420, 236},
           .titleFrame = {30, 182, 360, 26},
           .messageFrame = {30, 124, 360, 52},
           .reasonLines = kNamedFailures + 1}) {}

void CopySorFWindowController::showOnDesktop() {
    // Called first so that the window exists before its label's text is changed.
    window();
    openLabel()->setText(
        QStringLiteral("The destination drive could not take the copy. Your files are in a new "
                       "dated folder on your Desktop: click here to open it."));
}

QString CopySorFWindowController::failureList(const QStringList& items, int count) {
    // For example, with 5 items and count 7: three lines, then "and 4 more". If count is no larger
    // than the lines kept, no extra line is added.
    QStringList lines = items.mid(0, kNamedFailures);
    if (count > lines.size()) {
        lines << QStringLiteral("and %1 more").arg(count - lines.size());
    }
    return lines.join(QLatin1Char('\n'));
}

void CopySorFWindowController::setOpenFolderForTesting(std::function<bool(const QString& folder)> open) {
    // std::exchange installs the new function and captures the previous one. restoreAfterTest is
    // given a callback that puts the previous one back.
    platform::restoreAfterTest([old = std::exchange(openFolder(), std::move(open))] { openFolder() = old; });
}
