/*
 * Sets up the erase confirmation. The drive text goes into the message, and an empty one is
 * replaced by a generic phrase. driveText builds that text from a volume's name, identifier and
 * size. Only "Clone Now" reaches the delegate.
 */
#include "app/bootable/MakeSureToCloneSystemVC.h"

#include "app/bootable/MakeSureToCloneSystemVCDelegate.h"
#include "app/dialogs/DialogParts.h"

MakeSureToCloneSystemVC::MakeSureToCloneSystemVC(const QString& drive)
    : ConfirmWindow({.title = QStringLiteral("Clone OS"),
                     .message = QStringLiteral("Everything on %1 will be erased and replaced "
                                               "by a copy of the running system. Do you want to clone now?")
                                    .arg(drive.isEmpty() ? QStringLiteral("the destination drive") : drive),
                     .doneTitle = QStringLiteral("Clone Now"),
                     .contentHeight = 206,  // a line more: a drive's name may take most of one
                     .safe = SafeAnswer::Cancel}) {}

QString MakeSureToCloneSystemVC::driveText(const QString& name, const QString& identifier,
                                           const QString& size) {
    // For a volume named Backup at disk4 of 500 GB this gives “Backup” (disk4, 500 GB), before
    // elidedName and unbrokenSize reshape the name and size.
    return QStringLiteral("“%1” (%2, %3)")
        .arg(dialogs::elidedName(name), identifier, dialogs::unbrokenSize(size));
}

void MakeSureToCloneSystemVC::cancelButtonAction() {
    closeWindow();
}

void MakeSureToCloneSystemVC::doneButtonAction() {
    // The question closes first, so it is gone by the time the delegate starts the clone; with no
    // delegate the press only closes it.
    closeWindow();
    if (delegate_ != nullptr) {
        delegate_->beginToCopySystem();
    }
}
