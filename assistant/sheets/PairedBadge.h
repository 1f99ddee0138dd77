#pragma once

#include <QWidget>

// The sign of a finished pairing: a glowing cyan circle with a check mark in it.
class PairedBadge : public QWidget {
    Q_OBJECT

public:
    explicit PairedBadge(QWidget* parent = nullptr);

    // Room kept around the mark for its glow.
    static int glowPadding();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};
