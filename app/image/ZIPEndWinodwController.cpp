/*
 * Shows how an image or archive job ended, through the shared result window, whose link shows the
 * made file in the file browser. The link goes through a process-wide hook that tests can set, and
 * falls back to the platform's file browser while the hook is empty.
 */
#include "app/image/ZIPEndWinodwController.h"

#include "platform/FileBrowser.h"
#include "platform/LogCategories.h"
#include "platform/TestSettings.h"

#include <utility>

namespace {

std::function<bool(const QString&)>& revealHook() {
    // Allocated once and never deleted, so the hook stays usable however static objects are torn
    // down at exit.
    static auto* reveal = new std::function<bool(const QString&)>;
    return *reveal;
}

}  // namespace

// A stop by the user ends in the failure view as well as a failure: its heading blames neither.
ZIPEndWinodwController::ZIPEndWinodwController()
    : ResultWindow(
          {.successTitle = QStringLiteral("Creation completed"),
           .successText =
               QStringLiteral("Your disk image or archive is ready. Click here to show ") + kLinkPhrase,
           .failureTitle = QStringLiteral("Creation not completed"),
           .openLink =
               [](const QString& path) {
                   qCInfo(lcApp, "---%s", qUtf8Printable(path));
                   return revealHook() ? revealHook()(path) : platform::revealInFileBrowser(path);
               },
           .linkFailedText = QStringLiteral("The file could not be shown. It is at\n%1")},
          {.titleBar = dialogs::TitleBar::Slim}) {}

void ZIPEndWinodwController::setRevealForTesting(std::function<bool(const QString& path)> reveal) {
    // The hook held before the test is captured when the new one goes in, and put back afterwards,
    // even when it was empty.
    platform::restoreAfterTest(
        [old = std::exchange(revealHook(), std::move(reveal))] { revealHook() = old; });
}
