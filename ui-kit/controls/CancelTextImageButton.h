#pragma once

#include "ui-kit/controls/ImageButtonBase.h"

#include <QColor>

class QLabel;

// A cancel button: four images by state and a blue title of the label's default font. A state whose image
// is missing draws nothing and keeps the normal blue title. Drawn with a family whose titles are white (the
// primary "btn_pri"), the title takes that family's colours instead, as a TextImageButton's would.
class CancelTextImageButton : public kit::ImageButtonBase {
    Q_OBJECT

public:
    explicit CancelTextImageButton(QWidget* parent = nullptr);

    void setImageFromFileNormalName(const QString& normal, const QString& active, const QString& hover,
                                    const QString& disable);
    // Lays the label out anew for the button's current size and sets its text.
    void setTextWithName(const QString& title);
    QLabel* textField() const { return textField_; }

    static QColor labelColor(State state, bool stateImageMissing, const QString& family = QString(),
                             const QString& disableName = QString());
    static QRectF labelFrame(const QSizeF& bounds);

protected:
    void stateChanged() override;

private:
    QLabel* textField_ = nullptr;
};
