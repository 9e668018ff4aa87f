#pragma once

#include "ui-kit/CocoaGeometry.h"
#include "ui-kit/windows/AttachedWindowGeometry.h"
#include "ui-kit/windows/ModalRun.h"
#include "ui-kit/windows/StatusAttachedWindow.h"

#include <QPointF>
#include <QWidget>

#include <memory>

namespace disktool {

// One of the Disk Tool's dialogs: its controller and the modal attached window it is shown in, made anew for
// each showing (the window goes first), placed from the screen's main window and run centred.
template <class Controller>
class DialogHost {
public:
    // A new controller in a new window at `dx` from the middle of the main window's bottom edge.
    Controller* make(const QWidget* screen, double dx, AttachedWindowSide side, float distance) {
        reset();
        controller_ = std::make_unique<Controller>();
        const QRect frame = screen->window()->frameGeometry();
        const QPointF point(frame.x() + frame.width() / 2.0 + dx,
                            kit::primaryScreenHeight() - (frame.y() + frame.height()));
        window_ = StatusAttachedWindow::initWithView(controller_.get(), point, nullptr, side, distance);
        controller_->setSuperDelegate(window_.get());
        return controller_.get();
    }
    void run() {
        window_->center();
        kit::ModalRun::runModalForWindow(window_.get());
    }
    void reset() {
        window_.reset();
        controller_.reset();
    }
    Controller* controller() const { return controller_.get(); }

private:
    std::unique_ptr<Controller> controller_;
    std::unique_ptr<StatusAttachedWindow> window_;
};

}  // namespace disktool
