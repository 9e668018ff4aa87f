#pragma once

#include "ui-kit/Labels.h"

#include <QLabel>
#include <QString>

namespace sources {

// A label for a name that comes from outside the program (a volume, a disk or a dropped file): whoever sets
// its text, it shows it on one line with control and direction characters as visible marks, elided in the
// middle to its width (kit::visibleText). `text()` keeps the name as it was set. It takes the kit's label
// styles, less wrapping: a name is one line.
class NameLabel : public QLabel {
    Q_OBJECT

public:
    NameLabel(QWidget* parent, const kit::LabelStyle& style);

    // What the label draws.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace sources
