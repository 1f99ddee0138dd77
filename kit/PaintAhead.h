#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <chrono>

class QTimer;

// Paints widgets that are shown but covered (under an opaque overlay) into a picture nobody sees, a few
// each display frame, so that what a first paint works out and keeps (glows, button pictures, laid-out
// texts, glyphs, a core's picture of what lies beneath it) is ready by the time the overlay goes:
// uncovered all at once, they would otherwise all paint for the first time in one frame. Each widget is
// painted alone, without its children. What shows on screen is not touched.
class PaintAhead : public QObject {
    Q_OBJECT

public:
    // Paints the widgets shown under `root` (root included) after the first `gap`, in the order Qt paints
    // them, leaving out `covering` and what it holds: as many as fit in `budget` (at least one) each
    // `gap`. Owned by `root`; deletes itself once every widget is painted.
    static PaintAhead* start(QWidget* root, QWidget* covering, std::chrono::milliseconds gap,
                             std::chrono::milliseconds budget);

    // The widgets still to paint.
    qsizetype remaining() const { return m_widgets.size() - m_next; }

    // Paints nothing more and deletes itself on a later turn: a stop can come from a hide or close
    // event, while Qt walks a copy of the list of its parent's children.
    void stop();

private:
    PaintAhead(QWidget* root, QWidget* covering, std::chrono::milliseconds gap,
               std::chrono::milliseconds budget);
    void collect(QWidget* widget, QWidget* covering);
    void step();
    void paint(QWidget* widget);

    QPointer<QWidget> m_root;
    QPointer<QWidget> m_covering;
    bool m_collected = false;
    QList<QPointer<QWidget>> m_widgets;
    qsizetype m_next = 0;
    std::chrono::milliseconds m_budget;
    QTimer* m_timer;
    QImage m_scratch;
};
