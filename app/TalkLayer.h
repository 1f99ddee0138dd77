#pragma once

#include "kit/ReturningFocus.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// The layer that holds the talk overlay over the whole window; the content fills it and paints all of
// it. It fades its content in and out, keeps
// clicks and Tab from the window beneath, and asks to be closed on Escape. Once hidden it gives the
// keyboard back to where it was before it opened.
//
// The fade lays a picture of the window beneath over the content and thins it out (or back in), so
// the content is live and takes the keyboard from the first frame. An opacity effect on the layer
// looked the same in widget grabs but never reached the screen: the window repaints an update of a
// widget only where no opaque child covers it, and the content's backdrop covers all of the layer,
// so none of the effect's frames was drawn.
class TalkLayer : public QWidget {
public:
    TalkLayer(std::function<void()> onEscape, QWidget* parent);

    // Shows the layer with `content` (taking it over) and fades it in from where a fade left it.
    void fadeIn(QWidget* content);
    // Fades the layer out, then hides it and runs `done`; a fadeIn() first drops `done`.
    void fadeOut(std::function<void()> done);
    // While a fade runs: how much of the content shows, 0 to 1.
    bool isFading() const;
    qreal opacity() const { return m_opacity; }

protected:
    bool focusNextPrevChild(bool next) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void fadeTo(qreal target);
    QPixmap pictureBeneath() const;

    std::function<void()> m_onEscape;
    std::function<void()> m_done;
    QWidget* m_cover;
    QVariantAnimation* m_fade;
    QPixmap m_beneath;
    qreal m_opacity = 0;
    ReturningFocus m_returningFocus;
};
