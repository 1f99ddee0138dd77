#include "kit/HoloCore.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>
#include <memory>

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

// The pixels every core draws its frames in. A frame is drawn and shown within one paint, so cores shown
// together (the boot sequence's fading out over the home screen's) share one buffer rather than each
// keeping a frame; it goes with the last core.
struct FramePixels {
    std::unique_ptr<uchar[]> data;
    qsizetype capacity = 0;
    int cores = 0;
};

FramePixels& framePixels()
{
    static FramePixels pixels;
    return pixels;
}

} // namespace

HoloCore::HoloCore(double energy, QWidget* parent)
    : QWidget(parent), m_energy(energy), m_reduceMotion(systemReduceMotion())
{
    ++framePixels().cores;
    static const bool factoryInstalled = (QAccessible::installFactory(&coreAccessibility), true);
    Q_UNUSED(factoryInstalled);
    setAttribute(Qt::WA_NoSystemBackground);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

HoloCore::~HoloCore()
{
    FramePixels& pixels = framePixels();
    if (--pixels.cores == 0) {
        pixels.data.reset();
        pixels.capacity = 0;
    }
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
    FramePixels& shared = framePixels();
    const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
    if (shared.capacity < bytes) {
        shared.data.reset();
        shared.data.reset(new uchar[size_t(bytes)]);
        shared.capacity = bytes;
    }
    QImage frame(shared.data.get(), pixels.width(), pixels.height(), pixels.width() * 4,
                 QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(ratio);
    m_renderer.render(frame, frameTime(), m_energy);
    QPainter painter(this);
    painter.setOpacity(m_opacity);
    painter.drawImage(QPointF(0, 0), frame);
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
