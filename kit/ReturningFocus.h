#pragma once

#include <QPointer>
#include <QWidget>

// Where the keyboard focus was before a layer (a sheet, an overlay) took it, so that closing the layer
// gives it back. Qt's own choice on hiding a focused layer is the next widget in the focus chain, which
// for a layer is often one hidden with it or none at all: Escape then reached nothing.
class ReturningFocus {
public:
    // Remembers the focus widget unless it is inside `layer` already.
    void remember(const QWidget* layer);
    // Gives the focus back to the remembered widget while it is still shown; else, when it was hidden
    // under the layer (a button that gave way to another), to the nearest control still shown around
    // it; else to the topmost shown layer beside `layer` that takes the keyboard, else to `layer`'s
    // parent. Returns false when there is nowhere to go.
    bool restore(const QWidget* layer);

private:
    QPointer<QWidget> m_widget;
};
