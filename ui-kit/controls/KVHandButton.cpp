/*
 * A push button whose cursor becomes a pointing hand while the pointer is over it.
 */
#include "ui-kit/controls/KVHandButton.h"

#include "ui-kit/HoverArea.h"

KVHandButton::KVHandButton(QWidget* parent) : QPushButton(parent) {
    setFocusPolicy(Qt::TabFocus);  // as the kit's buttons
    new kit::HoverArea(
        this, [this] { setCursor(Qt::PointingHandCursor); }, [this] { setCursor(Qt::ArrowCursor); });
}
