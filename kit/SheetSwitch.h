#pragma once

#include <QAbstractButton>

// A switch-style toggle: a pill that is filled with cyan and has its knob at the trailing end while
// it is on. Checkable; toggled() reports each change.
class SheetSwitch : public QAbstractButton {
    Q_OBJECT

public:
    explicit SheetSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
