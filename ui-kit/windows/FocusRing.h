#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kit {

// Shows where the keyboard's focus is: a ring just outside the control that has it, drawn over its
// neighbours, for every control that Tab reaches (the kit's buttons, text fields, tables and lists alike), in
// every window of the application. One ring follows the focus from control to control, and from window to
// window; it takes no input. Its corners follow the control's own: a control whose corners are clear is taken
// to be rounded by as much. A window opens with the focus on none of its controls unless its first stop is
// a text field or a list.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMargin = 3;  // between the control and the ring's outer edge

    // Starts following the application's focus (once).
    static void install();
    // The ring of the control that has the focus, if it has one.
    static FocusRing* shown();
    QWidget* target() const { return target_; }
    // The corner radius of a control, as its top-left corner shows it.
    static qreal cornerRadius(QWidget* control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit FocusRing(QWidget* window);
    static void focusChanged(QWidget* now);
    void follow(QWidget* target);
    void watch(bool on);
    void place();

    QPointer<QWidget> target_;
    QList<QPointer<QWidget>> watched_;
    qreal radius_ = 0;
    QRect clip_;  // what of the ring the control's ancestors let show, in the ring's coordinates
};

}  // namespace kit
