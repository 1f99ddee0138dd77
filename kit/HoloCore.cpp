#include "kit/HoloCore.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

// The core is decoration: assistive technology is told there is nothing to see or announce.
class HiddenFromAccessibility : public QAccessibleWidget {
public:
    explicit HiddenFromAccessibility(QWidget* widget) : QAccessibleWidget(widget, QAccessible::NoRole) {}
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = true;
        return state;
    }
    QString text(QAccessible::Text) const override { return {}; }
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
};

QAccessibleInterface* coreAccessibility(const QString& key, QObject* object)
{
    if (key == QLatin1String("HoloCore") && object && object->isWidgetType())
        return new HiddenFromAccessibility(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

HoloCore::HoloCore(double energy, QWidget* parent)
    : QWidget(parent), m_energy(energy), m_reduceMotion(systemReduceMotion())
{
    static const bool factoryInstalled = (QAccessible::installFactory(&coreAccessibility), true);
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

bool HoloCore::systemReduceMotion()
{
    // Qt offers no desktop setting for reduced motion; the environment carries it.
    return qEnvironmentVariableIntValue("QUORVEL_REDUCE_MOTION") == 1;
}

void HoloCore::setEnergy(double energy)
{
    if (energy == m_energy)
        return;
    m_energy = energy;
    update();
}

void HoloCore::setReduceMotion(bool reduce)
{
    if (reduce == m_reduceMotion)
        return;
    m_reduceMotion = reduce;
    updateTimer();
    update();
}

double HoloCore::frameTime() const
{
    return m_reduceMotion ? 0.0 : HoloRenderer::clockTime();
}

void HoloCore::updateTimer()
{
    if (isVisible() && !m_reduceMotion) {
        const QScreen* display = screen();
        const qreal rate = display && display->refreshRate() > 1 ? display->refreshRate() : 60.0;
        m_timer.start(qMax(1, int(std::floor(1000.0 / rate))));
    } else {
        m_timer.stop();
    }
}

void HoloCore::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A window's first frame waits for the core's first: its still parts are drawn meanwhile, between
    // being laid out and being painted.
    if (!m_painted) {
        const qreal ratio = devicePixelRatioF();
        m_renderer.prepare(size() * ratio, ratio, m_energy);
    }
}

void HoloCore::paintEvent(QPaintEvent*)
{
    m_painted = true;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(ratio);
    }
    m_renderer.render(m_frame, frameTime(), m_energy);
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(QPointF(0, 0), m_frame);
}

void HoloCore::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    update();
}

void HoloCore::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    updateTimer();
}

void HoloCore::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
}
