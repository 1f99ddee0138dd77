#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

// A thin cyan ring around the control that has the keyboard, drawn over the window so that every kind
// of control (buttons, chips, boxes, fields, rows, links) is marked the same way, controls that paint
// themselves included. It shows once the keyboard moved the focus (Tab, a shortcut, a sheet opening);
// a click hides it until the keyboard moves the focus again, as the person knows where they clicked.
// A layer that only holds the keyboard for its controls (a sheet, an overlay) is not marked.
class FocusRing : public QWidget {
    Q_OBJECT

public:
    // Follows the focus inside `area` (a window's root), as its topmost child.
    explicit FocusRing(QWidget& area);

    // The control the ring marks; null while it shows none.
    QWidget* target() const { return m_target; }
    // Where the ring runs around `control`, in the control's own coordinates: its body with a gap.
    static QRect ringAround(const QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void follow(QWidget* focused, bool byKeyboard);
    void watch(QWidget* control);
    void place();

    QPointer<QWidget> m_target;
    QList<QPointer<QWidget>> m_watched;
    // The whole ring in this widget's coordinates; the widget itself is cut to what shows of it.
    QRect m_ring;
    // The last thing the person did was a click: the focus it moves, or a sheet it opens, is not marked.
    bool m_byMouse = false;
};
