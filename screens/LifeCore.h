#pragma once

#include "screens/logic/CoreStats.h"
#include "screens/logic/LifeCoreTexts.h"

#include <QWidget>

class CachedPaint;
class CoreStat;
class HoloCore;
class LineClampText;
class SheetTitle;

// The home statistics over the particle core: completions of all time in the middle with today's
// increment above and the journal's start below, and four tiles in the corners. The core repaints
// at the display's rate, so the texts are worked out once, when the statistics are given, and what lies
// over it is painted once and shown as a picture.
class LifeCore : public QWidget {
    Q_OBJECT

public:
    explicit LifeCore(QWidget* parent = nullptr);

    void setStats(const CoreStats& stats);
    const CoreStats& stats() const { return m_stats; }
    const LifeCoreTexts& texts() const { return m_texts; }

    HoloCore* core() const { return m_core; }
    QList<CoreStat*> tiles() const { return m_tiles; }

    // The height the core asks for; a short window takes it down to minimumSizeHint().
    static constexpr int kPreferredHeight = 380;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeChildren();

    CoreStats m_stats;
    LifeCoreTexts m_texts;
    HoloCore* m_core;
    QWidget* m_block;
    LineClampText* m_increment;
    SheetTitle* m_lifetime;
    LineClampText* m_caption;
    LineClampText* m_since;
    QList<CoreStat*> m_tiles;
    QList<CachedPaint*> m_pictures;
};
