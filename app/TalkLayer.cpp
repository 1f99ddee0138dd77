#include "app/TalkLayer.h"

#include "kit/SheetLayer.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

constexpr int kFadeMs = 250;

// Over the content while the layer fades: the window beneath at the opacity the content lacks.
class FadeCover : public QWidget {
public:
    FadeCover(const QPixmap& picture, const qreal& shown, QWidget* parent)
        : QWidget(parent), m_picture(picture), m_shown(shown)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setOpacity(1.0 - m_shown);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    const QPixmap& m_picture;
    const qreal& m_shown;
};

} // namespace

TalkLayer::TalkLayer(std::function<void()> onEscape, QWidget* parent)
    : QWidget(parent), m_onEscape(std::move(onEscape))
{
    setObjectName(QStringLiteral("talkOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    // Opaque: its content has a backdrop of its own and fills it, and the cover paints all of it over
    // that. Qt then takes the window beneath as hidden, so nothing there is repainted with the overlay's
    // frames and the cores beneath draw none of their own.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_cover = new FadeCover(m_beneath, m_opacity, this);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kFadeMs);
    m_fade->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toDouble();
        m_cover->update();
    });
    connect(m_fade, &QVariantAnimation::finished, this, [this] {
        m_cover->hide();
        m_beneath = QPixmap(); // a window-sized picture: not kept past the fade
        if (m_opacity > 0)
            return;
        hide();
        if (const std::function<void()> done = std::exchange(m_done, nullptr))
            done();
    });
    hide();
}

void TalkLayer::fadeIn(QWidget* content)
{
    m_done = nullptr;
    const bool wasShown = isVisible();
    if (!wasShown) {
        m_opacity = 0;
        m_returningFocus.remember(this);
    }
    if (content) {
        layout()->addWidget(content);
        content->show();
    }
    fadeTo(1.0);
    show();
    // The overlay takes the keyboard when it handles keys of its own (Space records); Escape reaches
    // the layer either way.
    if (content && content->focusPolicy() != Qt::NoFocus)
        content->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

void TalkLayer::fadeOut(std::function<void()> done)
{
    m_done = std::move(done);
    if (!isVisible()) {
        m_fade->stop();
        m_opacity = 0;
        if (const std::function<void()> then = std::exchange(m_done, nullptr))
            then();
        return;
    }
    fadeTo(0.0);
}

bool TalkLayer::isFading() const
{
    return m_fade->state() == QAbstractAnimation::Running;
}

void TalkLayer::fadeTo(qreal target)
{
    m_fade->stop();
    // What lies beneath is taken afresh: the window may have changed since the fade in.
    m_beneath = pictureBeneath();
    m_cover->setGeometry(rect());
    m_cover->raise();
    m_cover->show();
    m_fade->setStartValue(m_opacity);
    m_fade->setEndValue(target);
    m_fade->start();
}

QPixmap TalkLayer::pictureBeneath() const
{
    // The window's own widgets stacked under this layer, drawn in their order.
    QWidget* parent = parentWidget();
    QPixmap picture(size() * devicePixelRatioF());
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::black);
    if (!parent)
        return picture;
    QPainter painter(&picture);
    const QPoint origin = pos();
    for (QObject* child : parent->children()) {
        if (child == this)
            break;
        auto* widget = qobject_cast<QWidget*>(child);
        if (!widget || !widget->isVisible() || widget->isWindow())
            continue;
        widget->render(&painter, widget->pos() - origin, QRegion(), QWidget::DrawChildren);
    }
    return picture;
}

bool TalkLayer::focusNextPrevChild(bool next)
{
    // Asked while hiding with the focus inside: the focus goes back to where it was before.
    if (!isVisible())
        return m_returningFocus.restore(this);
    return SheetLayer::focusNextWithin(this, next);
}

void TalkLayer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        m_onEscape();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TalkLayer::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

void TalkLayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_cover->setGeometry(rect());
}
