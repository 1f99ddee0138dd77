#include "kit/HoloCore.h"

#include <QAccessibleWidget>
#include <QPainter>
#include <QScreen>
#include <QWindow>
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

// While nothing of a core can show (its window minimised, or something opaque over all of it) it only
// looks this often whether that is still so.
constexpr int kHiddenPollMs = 250;

// Cores that draw their own backdrop, for backdrops to leave their area alone.
QList<HoloCore*>& opaqueCores()
{
    static QList<HoloCore*> cores;
    return cores;
}

// Set while a core takes the picture of what lies beneath it: then backdrops paint its area too.
bool takingPicture = false;

// Whether `upper` is painted after `lower` (neither an ancestor of the other): where their lines from
// the window part, the later sibling is stacked higher.
bool stackedAbove(const QWidget* upper, const QWidget* lower)
{
    QList<const QWidget*> upperLine;
    for (const QWidget* widget = upper; widget; widget = widget->parentWidget())
        upperLine.prepend(widget);
    QList<const QWidget*> lowerLine;
    for (const QWidget* widget = lower; widget; widget = widget->parentWidget())
        lowerLine.prepend(widget);
    qsizetype depth = 0;
    while (depth < upperLine.size() && depth < lowerLine.size() && upperLine[depth] == lowerLine[depth])
        ++depth;
    if (depth == 0 || depth == upperLine.size() || depth == lowerLine.size())
        return false;
    const QObjectList& siblings = upperLine[depth - 1]->children();
    return siblings.indexOf(upperLine[depth]) > siblings.indexOf(lowerLine[depth]);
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
    connect(&m_timer, &QTimer::timeout, this, &HoloCore::nextFrame);
}

HoloCore::~HoloCore()
{
    m_renderer.finishAhead();
    opaqueCores().removeOne(this);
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
    // A moving core shows the new energy with its next frame: a paint of its own now would draw one more
    // frame each time, as often as a microphone's level moves.
    if (!isAnimating())
        updateFrame();
}

void HoloCore::updateFrame()
{
    // Only part of the area frames draw in changes from one to the next: the rest of it shows the same
    // still parts of the core, and beyond it what lies beneath.
    if (m_frameArea.isEmpty())
        update();
    else
        update(m_frameArea);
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
        m_framePeriodMs = 1000.0 / rate;
        m_nextFrame = 1;
        m_frameClock.start();
        const int interval = qMax(1, int(std::floor(m_framePeriodMs)));
        m_timer.start(m_hidden ? std::max(interval, kHiddenPollMs) : interval);
    } else {
        m_timer.stop();
    }
}

void HoloCore::timeNextFrame()
{
    // Whole milliseconds apart, frames would come a little faster than the display shows them (62.5 a
    // second for 60): each wait lasts until the next display frame is due. Frames missed while the
    // program was busy are not made up.
    const double now = double(m_frameClock.nsecsElapsed()) / 1e6;
    m_nextFrame = std::max(m_nextFrame + 1, qint64(now / m_framePeriodMs) + 1);
    m_timer.setInterval(std::max(1, int(std::lround(double(m_nextFrame) * m_framePeriodMs - now))));
}

bool HoloCore::canShow() const
{
    const QWindow* handle = window()->windowHandle();
    return handle && handle->isExposed() && !visibleRegion().isEmpty();
}

bool HoloCore::isWindowExposedAndCovered() const
{
    const QWindow* handle = window()->windowHandle();
    return handle && handle->isExposed() && visibleRegion().isEmpty();
}

void HoloCore::nextFrame()
{
    // Hidden frames cost a paint all the same: Qt draws an area before it knows nothing shows of it.
    const bool shows = canShow();
    if (shows == m_hidden) {
        m_hidden = !shows;
        updateTimer();
    } else if (shows) {
        timeNextFrame();
    }
    if (shows)
        updateFrame();
}

void HoloCore::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    backdropMoved();
}

bool HoloCore::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        backdropMoved();
    return QWidget::eventFilter(watched, event);
}

void HoloCore::backdropMoved()
{
    // What lies beneath has moved or changed: Qt paints it again until a new picture is taken, rather
    // than the old one showing for a frame.
    if (m_drawsBackdrop && testAttribute(Qt::WA_OpaquePaintEvent)) {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
}

void HoloCore::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_frameArea = QRect();
    backdropMoved();
    // A window's first frame waits for the core's first: its still parts are drawn meanwhile, between
    // being laid out and being painted.
    if (!m_painted && size() * devicePixelRatioF() != m_prepared)
        prepare(size(), false);
}

void HoloCore::prepareFor(const QSize& size)
{
    prepare(size, true);
}

void HoloCore::prepare(const QSize& size, bool firstFrame)
{
    const qreal ratio = devicePixelRatioF();
    m_prepared = size * ratio;
    if (!firstFrame || m_aheadStarted || m_reduceMotion) {
        m_renderer.prepare(m_prepared, ratio, m_energy);
        return;
    }
    // The first frame follows the still parts on their thread, for a paint that is then only to show
    // it. It is of the time asked now, which the paint shows a few frames later: the next follows the
    // clock again.
    m_ahead = QImage(m_prepared, QImage::Format_ARGB32_Premultiplied);
    m_ahead.setDevicePixelRatio(ratio);
    m_renderer.prepare(m_prepared, ratio, m_energy, &m_ahead, frameTime());
    m_aheadStarted = true;
}

void HoloCore::paintEvent(QPaintEvent* event)
{
    // Qt repaints whatever lies under a changed area, also what opaque widgets over it hide entirely (the
    // home core under the talk overlay's): a frame nobody can see is not drawn.
    if (m_painted && isWindowExposedAndCovered())
        return;
    m_painted = true;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The frame drawn ahead is shown if it is still of this size and the core still moves. Its energy is
    // the one of the last paint: a change shows a frame later.
    bool ahead = false;
    if (m_aheadStarted) {
        m_renderer.finishAhead();
        m_aheadStarted = false;
        ahead = !m_reduceMotion && m_ahead.size() == pixels && m_ahead.devicePixelRatio() == ratio;
    }
    QImage drawnNow;
    if (!ahead) {
        FramePixels& shared = framePixels();
        const qsizetype bytes = qsizetype(pixels.width()) * pixels.height() * 4;
        if (shared.capacity < bytes) {
            shared.data.reset();
            shared.data.reset(new uchar[size_t(bytes)]);
            shared.capacity = bytes;
        }
        drawnNow = QImage(shared.data.get(), pixels.width(), pixels.height(), pixels.width() * 4,
                          QImage::Format_ARGB32_Premultiplied);
        drawnNow.setDevicePixelRatio(ratio);
        m_renderer.render(drawnNow, frameTime(), m_energy);
    }
    const QImage& frame = ahead ? m_ahead : drawnNow;
    const auto inLogical = [ratio](const QRect& device) {
        return QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
    };
    // Only what the frame drew and the paint asks for is laid over the backdrop.
    const QRect shown = m_renderer.drawnArea() &
                        QRectF(QPointF(event->rect().topLeft()) * ratio, QSizeF(event->rect().size()) * ratio)
                            .toAlignedRect();
    const QRect changing = inLogical(m_renderer.changingArea()).toAlignedRect();
    QPainter painter(this);
    if (m_drawsBackdrop)
        paintBackdrop(painter);
    painter.setOpacity(m_opacity);
    if (!shown.isEmpty())
        painter.drawImage(inLogical(shown), frame, shown);
    // A frame that changes more than the last one (a stronger aura) shows whole at the next paint.
    if (!(QRegion(changing) - event->region()).isEmpty())
        update(changing);
    m_frameArea = changing;
    painter.end();
    drawNextFrameAhead();
}

void HoloCore::drawNextFrameAhead()
{
    if (!m_timer.isActive() || m_hidden || m_reduceMotion)
        return;
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    if (m_ahead.size() != pixels || m_ahead.devicePixelRatio() != ratio) {
        m_ahead = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_ahead.setDevicePixelRatio(ratio);
    }
    // For the time the next display frame is due.
    m_aheadStarted = m_renderer.renderAhead(m_ahead, frameTime() + m_framePeriodMs / 1000, m_energy);
}

void HoloCore::setDrawsBackdrop(bool draws)
{
    if (draws == m_drawsBackdrop)
        return;
    m_drawsBackdrop = draws;
    // Opaque only once the picture is there (see paintBackdrop).
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    if (draws)
        opaqueCores().append(this);
    else
        opaqueCores().removeOne(this);
    refreshBackdrop();
    update();
}

QRegion HoloCore::areaCoveredOver(const QWidget* widget)
{
    QRegion covered;
    if (takingPicture)
        return covered;
    for (const HoloCore* core : std::as_const(opaqueCores())) {
        if (core->testAttribute(Qt::WA_OpaquePaintEvent) && core->isVisible() &&
            core->window() == widget->window() && stackedAbove(core, widget))
            // What shows of it: a core its parent cuts off paints nothing beyond the cut.
            covered += core->visibleRegion().translated(core->mapTo(core->window(), QPoint()) -
                                                        widget->mapTo(widget->window(), QPoint()));
    }
    return covered;
}

void HoloCore::refreshBackdrop()
{
    m_backdropPlace = QRect();
    update();
}

void HoloCore::paintBackdrop(QPainter& painter)
{
    const QRect place(mapTo(window(), QPoint()), size());
    const bool fits = !m_backdrop.isNull() && m_backdropPlace == place &&
                      m_backdropWindow == window()->size() &&
                      m_backdrop.devicePixelRatio() == devicePixelRatioF();
    if (testAttribute(Qt::WA_OpaquePaintEvent)) {
        // Nothing was painted beneath: the picture, even one taken elsewhere, is better than nothing.
        painter.drawPixmap(0, 0, m_backdrop);
        if (fits)
            return;
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        update();
    }
    if (fits || m_takingBackdrop)
        return;
    // Taken from the event loop, never inside a paint: rendering widgets of a window while that window
    // is being rendered draws into the outer rendering. Until it is taken Qt paints what lies beneath.
    m_takingBackdrop = true;
    QTimer::singleShot(0, this, [this] {
        m_takingBackdrop = false;
        if (!m_drawsBackdrop || size().isEmpty())
            return;
        m_backdrop = pictureBeneath();
        m_backdropPlace = QRect(mapTo(window(), QPoint()), size());
        m_backdropWindow = window()->size();
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        update();
    });
}

QPixmap HoloCore::pictureBeneath()
{
    const qreal ratio = devicePixelRatioF();
    QPixmap picture(size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::black);
    takingPicture = true;
    // From the window down: each ancestor alone, then those of its children stacked under the next one
    // down the line that reach into the core's area, whole.
    QList<QWidget*> line;
    for (QWidget* widget = this; widget && !widget->isWindow(); widget = widget->parentWidget())
        line.prepend(widget->parentWidget());
    line.append(this);
    for (qsizetype i = 0; i + 1 < line.size(); ++i) {
        QWidget* ancestor = line[i];
        const QRect area(mapTo(ancestor, QPoint()), size());
        // Only the window fills a background of its own; a child does when it fills it automatically.
        ancestor->render(&picture, QPoint(), QRegion(area),
                         ancestor->isWindow() ? QWidget::DrawWindowBackground : QWidget::RenderFlags());
        for (QObject* object : ancestor->children()) {
            if (object == line[i + 1])
                break;
            auto* below = qobject_cast<QWidget*>(object);
            if (!below || below->isWindow() || below->isHidden())
                continue;
            const QRect overlap = below->geometry() & area;
            if (overlap.isEmpty())
                continue;
            below->render(&picture, overlap.topLeft() - area.topLeft(),
                          QRegion(overlap.translated(-below->pos())), QWidget::DrawChildren);
        }
    }
    takingPicture = false;
    return picture;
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
    // A window resized may change what lies beneath the core (a backdrop follows its window's size).
    if (m_watchedWindow != window()) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    m_hidden = false;
    updateTimer();
}

void HoloCore::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    updateTimer();
    m_renderer.finishAhead();
    m_aheadStarted = false;
    m_ahead = QImage();
}
