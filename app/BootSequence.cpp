/*
 * Plays a fixed list of lines as a chain of delayed steps and paints the overlay around them. The
 * first show event starts the chain; each step adds a line, moves the bar and books the next step,
 * and the last one books the call that tells the owner. finishNow() jumps straight to that end
 * from any point. Both routes meet in complete(), where m_done lets the owner be told once and
 * turns steps that arrive later into nothing. The lines, wordmark and bar are painted here, while
 * the core is a child widget placed from the same geometry.
 */
#include "app/BootSequence.h"

#include "kit/Fonts.h"
#include "kit/Glow.h"
#include "kit/HUDBackground.h"
#include "kit/HoloCore.h"
#include "kit/Theme.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {

constexpr qreal kCoreSize = 340;
constexpr qreal kStackSpacing = 28;
constexpr qreal kLinesWidth = 320;
constexpr qreal kLinesHeight = 110;
constexpr qreal kLineSpacing = 6;
constexpr qreal kPromptGap = 8;
constexpr qreal kBarHeight = 3;
constexpr qreal kBootSequenceWordmarkGlow = 16;
constexpr qreal kBarGlow = 8;
const QString kOnline = QStringLiteral("SYSTEMS ONLINE");

// Returned by reference so that setScheduler() can replace what is stored. Empty means that new
// sequences use the timers.
BootSequence::Scheduler& sharedScheduler()
{
    static BootSequence::Scheduler scheduler;
    return scheduler;
}

// Qt drops the call when the context is destroyed first, which is what allows a step to hold a
// plain pointer to its sequence.
void timerScheduler(std::chrono::milliseconds delay, QObject* context, std::function<void()> step)
{
    QTimer::singleShot(delay, Qt::PreciseTimer, context, std::move(step));
}

QFont bootSequenceWordmarkFont()
{
    return withTracking(displayFont(QStringLiteral("Rajdhani-Bold"), 40), 14);
}

QFont lineFont()
{
    return withTracking(monoFont(12, 500), 1.6);
}

} // namespace

// The scheduler is copied here, so a later setScheduler() changes the sequences made after it and
// not this one.
BootSequence::BootSequence(std::function<void()> onDone, QWidget* parent)
    : QWidget(parent), m_onDone(std::move(onDone)),
      m_scheduler(sharedScheduler() ? sharedScheduler() : Scheduler(&timerScheduler)),
      m_core(new HoloCore(0.6, this))
{
    setObjectName(QStringLiteral("bootSequence"));
    // It paints every pixel (the backdrop first), so nothing beneath it is drawn while it is up.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_bar.setStartValue(0.0);
    m_bar.setEndValue(0.0);
    m_bar.setDuration(250);
    m_bar.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_bar, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // The core's still parts are drawn while the window is built and its fonts load, not after.
    m_core->prepareFor(QSize(kCoreSize, kCoreSize));
}

BootSequence::~BootSequence() = default;

void BootSequence::setScheduler(Scheduler scheduler)
{
    sharedScheduler() = std::move(scheduler);
}

const QStringList& BootSequence::script()
{
    static const QStringList lines = {
        QStringLiteral("OPENING LOCAL STORE"),
        QStringLiteral("LOADING JOURNAL"),
        QStringLiteral("READING YESTERDAY"),
        QStringLiteral("BUILDING TODAY'S QUEUE"),
        kOnline,
    };
    return lines;
}

void BootSequence::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window hidden and shown again does not replay the script. finishNow() sets the same flag,
    // so a sequence finished before its first show stays finished.
    if (m_started)
        return;
    m_started = true;
    wait(kLineDelay, [this] { showLine(0); });
}

void BootSequence::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // A minimised window stays visible; a closed one does not, and its timers may never come.
    if (m_started && !m_done && !window()->isVisible())
        finishNow();
}

void BootSequence::wait(std::chrono::milliseconds delay, std::function<void()> step)
{
    // A step that arrives after finishNow() has nothing left to do.
    m_scheduler(delay, this, [this, step = std::move(step)] {
        if (!m_done)
            step();
    });
}

// Adds one line and books what follows it. With five lines the progress goes 0.2, 0.4 and so on to
// 1.0; with the timers the first line comes after 320 ms, the fifth after 1600 ms and the end
// after 2050 ms.
void BootSequence::showLine(int index)
{
    const QStringList& lines = script();
    m_lines.append(lines.at(index));
    m_progress = double(index + 1) / double(lines.size());
    m_bar.stop();
    // The ease starts from where the bar is now, not from the last target, so the bar does not
    // jump when a step comes before the 250 ms have run out.
    m_bar.setStartValue(m_bar.currentValue().isValid() ? m_bar.currentValue() : QVariant(0.0));
    m_bar.setEndValue(m_progress);
    m_bar.start();
    update();
    if (index + 1 < lines.size())
        wait(kLineDelay, [this, index] { showLine(index + 1); });
    else
        wait(kFinalDelay, [this] { complete(); });
}

void BootSequence::finishNow()
{
    if (m_done)
        return;
    m_started = true;
    // Replaces the list instead of adding to it, so lines already shown do not appear twice.
    m_lines = script();
    m_progress = 1.0;
    // With the animation stopped, paintEvent() draws m_progress, so the full bar shows in the next
    // paint without easing.
    m_bar.stop();
    m_bar.setStartValue(1.0);
    m_bar.setEndValue(1.0);
    update();
    complete();
}

void BootSequence::complete()
{
    if (m_done)
        return;
    // Set before the callback runs: if the owner's code leads back here, for instance by hiding
    // the window, the second call returns at once.
    m_done = true;
    if (m_onDone)
        m_onDone();
}

// Stacks the four parts and centres the stack. The fixed parts and gaps take 537 pixels, so a
// wordmark 63 high makes 600, and a widget 900 high starts the core at 150. In a widget lower than
// the stack the start is negative and both ends are cut off alike. Heights are whole and the start
// is rounded, which keeps the edges on whole pixels.
BootSequence::Geometry BootSequence::geometryFor(const QSizeF& size) const
{
    const qreal wordmarkHeight = std::ceil(QFontMetricsF(bootSequenceWordmarkFont()).height());
    const qreal wordmarkWidth =
        std::ceil(QFontMetricsF(bootSequenceWordmarkFont()).horizontalAdvance(QStringLiteral("QUORVEL")));
    const qreal total = kCoreSize + kStackSpacing + wordmarkHeight + kStackSpacing + kLinesHeight +
                        kStackSpacing + kBarHeight;
    const qreal centerX = size.width() / 2;
    qreal y = std::round((size.height() - total) / 2);
    Geometry geometry;
    geometry.core = QRectF(std::round(centerX - kCoreSize / 2), y, kCoreSize, kCoreSize);
    y += kCoreSize + kStackSpacing;
    geometry.wordmark = QRectF(std::round(centerX - wordmarkWidth / 2), y, wordmarkWidth, wordmarkHeight);
    y += wordmarkHeight + kStackSpacing;
    geometry.lines = QRectF(std::round(centerX - kLinesWidth / 2), y, kLinesWidth, kLinesHeight);
    y += kLinesHeight + kStackSpacing;
    geometry.bar = QRectF(geometry.lines.left(), y, kLinesWidth, kBarHeight);
    return geometry;
}

void BootSequence::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    // Once see-through, what lies beneath is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent, m_opacity >= 1);
    m_core->setOpacity(m_opacity);
    update();
}

void BootSequence::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Uses the geometry that paintEvent() works out again for itself, so the core and the painted
    // parts stay in line after a resize.
    m_core->setGeometry(geometryFor(size()).core.toRect());
}

void BootSequence::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.setClipRegion(event->region());
    // Covers what is painted here; the core paints itself and gets its own opacity in
    // setOpacity().
    painter.setOpacity(m_opacity);
    HUDBackground::paint(painter, rect());
    painter.setRenderHint(QPainter::Antialiasing);
    const Geometry geometry = geometryFor(size());

    const QString wordmark = QStringLiteral("QUORVEL");
    const QFont font = bootSequenceWordmarkFont();
    // The shape is drawn from its own origin with the font, size and alignment of the text painted
    // over it below. A change to one needs the same change to the other, or the glow no longer
    // lies behind the letters.
    Glow::paint(painter, geometry.wordmark.topLeft(), geometry.wordmark.size(), kBootSequenceWordmarkGlow,
                Theme::withOpacity(Theme::cyan(), 0.6), QStringLiteral("boot-wordmark"),
                [&](QPainter& shape) {
                    shape.setFont(font);
                    shape.setPen(Qt::black);
                    shape.drawText(QRectF(QPointF(0, 0), geometry.wordmark.size()),
                                   Qt::AlignLeft | Qt::AlignVCenter, wordmark);
                });
    painter.setFont(font);
    painter.setPen(Theme::ink());
    painter.drawText(geometry.wordmark, Qt::AlignLeft | Qt::AlignVCenter, wordmark);

    // The lines come in one by one after the first frames; their font is not loaded before.
    if (!m_lines.isEmpty()) {
        const QFont rowFont = lineFont();
        const QFontMetricsF metrics(rowFont);
        const QString prompt = QStringLiteral("\u203A");
        const qreal promptWidth = metrics.horizontalAdvance(prompt);
        painter.save();
        // Rows beyond the 110 pixel box are cut off rather than running into the bar. The
        // restore() after the loop takes this clip and the row font away again before the bar is
        // painted.
        painter.setClipRect(geometry.lines);
        painter.setFont(rowFont);
        qreal y = geometry.lines.top();
        for (const QString& line : m_lines) {
            const QRectF row(geometry.lines.left(), y, geometry.lines.width(), metrics.height());
            painter.setPen(Theme::cyan());
            painter.drawText(row, Qt::AlignLeft | Qt::AlignVCenter, prompt);
            painter.setPen(line == kOnline ? Theme::cyan() : Theme::ink2());
            painter.drawText(row.adjusted(promptWidth + kPromptGap, 0, 0, 0),
                             Qt::AlignLeft | Qt::AlignVCenter, line);
            y += metrics.height() + kLineSpacing;
        }
        painter.restore();
    }

    painter.fillRect(geometry.bar, Theme::withOpacity(Theme::cyan(), 0.12));
    // While the bar eases, the animation's value is drawn; at rest it is m_progress. After three
    // of five lines that is 0.6, or 192 of the 320 pixels.
    const double shown =
        m_bar.state() == QAbstractAnimation::Running ? m_bar.currentValue().toDouble() : m_progress;
    // Before the first line there is only the faint track.
    if (shown > 0) {
        const QRectF bar(geometry.bar.topLeft(), QSizeF(geometry.bar.width() * shown, geometry.bar.height()));
        Glow::paint(painter, bar.topLeft(), bar.size(), kBarGlow, Theme::withOpacity(Theme::cyan(), 0.9),
                    QString(),
                    [&](QPainter& shape) { shape.fillRect(QRectF(QPointF(0, 0), bar.size()), Qt::black); });
        painter.fillRect(bar, Theme::cyan());
    }
}
