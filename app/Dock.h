#pragma once

#include "state/MacSpace.h"

#include <QWidget>

class MacAppState;
class QAbstractButton;

// The floating bar at the bottom of the window: one button per space, then the round talk button.
// It only writes the state's space and talking; the selected look follows the state. The widget
// keeps a margin of bleed() around its frame for the frame's glow.
class Dock : public QWidget {
    Q_OBJECT

public:
    explicit Dock(MacAppState& state, QWidget* parent = nullptr);

    QAbstractButton* spaceButton(MacSpace space) const;
    QAbstractButton* talkButton() const { return m_talk; }

    // The visible frame inside the widget.
    QRect frameRect() const;
    static int bleed();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacAppState& m_state;
    QList<QAbstractButton*> m_spaces;
    QAbstractButton* m_talk;
};
