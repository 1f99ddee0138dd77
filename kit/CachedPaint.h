#pragma once

#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

// Keeps what a widget paints as a picture and shows the picture instead of painting it again. For still
// widgets laid over an animation: Qt repaints whatever lies over an area each time the area changes,
// so a glowing figure over a core running at the display's rate would be laid out and blurred again
// with every frame. The picture is taken again when the widget's size or pixel ratio changes, and
// after invalidate(); until it is, the widget paints itself as usual. Only the widget's own painting is
// kept, not its children's. It belongs to the widget.
class CachedPaint : public QObject {
    Q_OBJECT

public:
    static CachedPaint* install(QWidget* widget);

    // Call when what the widget shows has changed.
    void invalidate();

    // Whether a picture of the widget as it is now is kept, so that it will not be painted again.
    bool holdsPicture() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit CachedPaint(QWidget* widget);
    void take();
    bool pictureFits() const;

    QPointer<QWidget> m_widget;
    QPixmap m_picture;
    QSize m_size;
    bool m_taking = false;
    bool m_pending = false;
};
