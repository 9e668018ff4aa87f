#pragma once

#include <QPushButton>

class QMenu;

namespace shell {

// The title-bar button that opens the application menu in the main window, where the desktop shows no
// global menu bar: the usual three-line glyph, lit under the pointer and while its menu is open, and no
// longer once the menu has closed with the pointer elsewhere.
class ApplicationMenuButton : public QPushButton {
    Q_OBJECT

public:
    // The menu is not owned.
    explicit ApplicationMenuButton(QMenu* menu, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace shell
