#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class QPainter;

// The look of every button: prominent (filled with its colour, label in onInk, glowing) or plain
// (outlined, faintly tinted, label in its colour). HUDButton uses it; custom-drawn buttons can too.
struct HUDButtonStyle {
    bool prominent = false;
    QColor color;

    static QFont font();
    // The padded body around `label`; the whole body is the hit area.
    QSizeF bodySize(const QString& label) const;
    // How far the glow reaches beyond the body.
    int bleed() const;
    // Paints the body on `body` (its glow goes beyond it by bleed()).
    void paint(QPainter& painter, const QRectF& body, const QString& label, bool pressed) const;
};
