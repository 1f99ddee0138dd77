#pragma once

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

class PictureCache;
class QPainter;

// The look of every button: prominent (filled with its colour, label in onInk, glowing) or plain
// (outlined, faintly tinted, label in its colour). HUDButton uses it; custom-drawn buttons can too.
// A label may be led by a symbol (SymbolIcons), drawn in the label's colour.
struct HUDButtonStyle {
    bool prominent = false;
    QColor color;

    static QFont font();
    // The padded body around `label` and its leading `symbol` (none when empty); the whole body is
    // the hit area.
    QSizeF bodySize(const QString& label, const QString& symbol = {}) const;
    // How far the glow reaches beyond the body.
    int bleed() const;
    // Paints the body on `body` (its glow goes beyond it by bleed()), from a picture kept per label,
    // look, size, opacity and pixel ratio where the painter only moves and the body sits on whole
    // pixels. Painted directly, the antialiased outline alone is enough spans for Qt to hand them to
    // its worker threads, which costs far more than the pixels, more so on a busy machine.
    void paint(QPainter& painter, const QRectF& body, const QString& label, bool pressed,
               const QString& symbol = {}) const;
    // The same, painted directly.
    void paintDirectly(QPainter& painter, const QRectF& body, const QString& label, bool pressed,
                       const QString& symbol = {}) const;
    // The pictures kept.
    static PictureCache& pictures();
};
