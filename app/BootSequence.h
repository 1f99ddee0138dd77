#pragma once

#include <QStringList>
#include <QVariantAnimation>
#include <QWidget>
#include <chrono>
#include <functional>

class HoloCore;

// The start-up overlay: over the backdrop the particle core, the wordmark, a fixed start-up script
// typed out line by line and a progress bar; then it tells its owner it is done. The lines are
// decoration only and reflect no real work. The script starts when the widget is first shown; when
// its window closes before the end, the rest is shown at once and the owner is still told, once.
class BootSequence : public QWidget {
    Q_OBJECT

public:
    // Runs `step` after `delay` on the main thread unless `context` is gone by then. Tests replace it to
    // run the script at their own pace.
    using Scheduler =
        std::function<void(std::chrono::milliseconds delay, QObject* context, std::function<void()> step)>;

    static constexpr std::chrono::milliseconds kLineDelay{320};
    static constexpr std::chrono::milliseconds kFinalDelay{450};

    explicit BootSequence(std::function<void()> onDone, QWidget* parent = nullptr);
    ~BootSequence() override;

    // Who is told when it is done, from now on.
    void setOnDone(std::function<void()> onDone) { m_onDone = std::move(onDone); }

    // What every new sequence waits with; nullptr restores the timers.
    static void setScheduler(Scheduler scheduler);

    static const QStringList& script();

    // The script lines shown so far, oldest first.
    const QStringList& lines() const { return m_lines; }
    // The share of the script shown, 0 to 1 (the bar eases towards it).
    double progress() const { return m_progress; }
    bool isDone() const { return m_done; }
    bool isStarted() const { return m_started; }
    HoloCore* core() const { return m_core; }

    // Shows the rest of the script at once and completes, once: what cutting the wait short does.
    void finishNow();

    // How opaque the overlay and its core are drawn, 0 to 1. Below 1 the window beneath shows through:
    // the overlay fades by painting less, not through an off-screen copy of itself.
    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Geometry {
        QRectF core;
        QRectF wordmark;
        QRectF lines;
        QRectF bar;
    };
    Geometry geometryFor(const QSizeF& size) const;
    void wait(std::chrono::milliseconds delay, std::function<void()> step);
    void showLine(int index);
    void complete();

    std::function<void()> m_onDone;
    Scheduler m_scheduler;
    HoloCore* m_core;
    QStringList m_lines;
    double m_progress = 0;
    double m_opacity = 1;
    QVariantAnimation m_bar;
    bool m_started = false;
    bool m_done = false;
};
