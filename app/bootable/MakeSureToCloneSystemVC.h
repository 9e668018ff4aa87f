#pragma once

#include "app/dialogs/ConfirmWindow.h"

class MakeSureToCloneSystemVCDelegate;

// The question before a clone, which erases the destination drive (named by `drive`, e.g. its name and
// size, where it is given): "Cancel" (the default, or the window's close button) closes it and starts
// nothing; "Clone Now" closes it and then tells the delegate (not owned) to begin.
class MakeSureToCloneSystemVC : public dialogs::ConfirmWindow {
    Q_OBJECT

public:
    explicit MakeSureToCloneSystemVC(const QString& drive = QString());
    // A drive as the question names it: “name” (identifier, size). Two drives of one model and size read
    // alike, so the identifier tells which one goes; a long name is shortened, and the size keeps its number
    // and unit together.
    static QString driveText(const QString& name, const QString& identifier, const QString& size);

    void cancelButtonAction() override;
    void doneButtonAction() override;

    MakeSureToCloneSystemVCDelegate* delegate() const { return delegate_; }
    void setDelegate(MakeSureToCloneSystemVCDelegate* delegate) { delegate_ = delegate; }

private:
    MakeSureToCloneSystemVCDelegate* delegate_ = nullptr;
};
