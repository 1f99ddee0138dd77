#pragma once

#include "kit/ReturningFocus.h"

#include <QPointer>
#include <QWidget>

// A sheet inside the window: a layer over the whole of its parent (following the parent's size) that
// dims what lies beneath and holds one content widget at its centre, at the content's size (shrunk to
// fit a small window). It keeps clicks and Tab focus from the window beneath and asks to be dismissed
// on Escape; whoever raised it closes it. A control of the sheet hidden while it has the keyboard hands
// it to the sheet's first control; closing the sheet gives the keyboard back to where it was before.
class SheetLayer : public QWidget {
    Q_OBJECT

public:
    explicit SheetLayer(QWidget* parent);

    // Takes ownership; a previous content is deleted.
    void setContent(QWidget* content);
    QWidget* content() const { return m_content; }
    // Hides the layer and deletes its content.
    void close();

    // The content's frame inside the layer.
    QRect panelRect() const;

    // Moves the keyboard focus to the next (or previous) widget inside `layer`, wrapping around, so
    // that Tab never reaches the window beneath a layer. Returns true.
    static bool focusNextWithin(QWidget* layer, bool next);

signals:
    void dismissRequested();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeContent();
    void focusFirst(Qt::FocusReason reason);

    QPointer<QWidget> m_content;
    QSize m_fixedSize;
    ReturningFocus m_returningFocus;
};
