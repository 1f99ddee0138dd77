#include "screens/LifeCore.h"

#include "kit/BleedLayout.h"
#include "kit/CachedPaint.h"
#include "kit/Fonts.h"
#include "kit/HoloCore.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "screens/CaptionPlate.h"
#include "screens/CoreStat.h"
#include "screens/LineClampText.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr double kEnergy = 0.3;
constexpr int kTileInset = 4;
constexpr int kBlockRise = 18;

// One line in capitals; the block is as wide as its widest line, so nothing is cut.
LineClampText* capsLine(const QFont& font, const QColor& color, QWidget* parent)
{
    return new LineClampText(font, color, 1, parent);
}

// The centre block. Its small captions are cyan and grey over the brightest part of the core: each sits
// on a plate (CaptionPlate), so that it reads over any frame.
class CaptionBlock : public QWidget {
public:
    explicit CaptionBlock(QWidget* parent) : QWidget(parent) {}

    void setCaptions(QList<QWidget*> captions) { m_captions = std::move(captions); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        for (const QWidget* caption : std::as_const(m_captions)) {
            if (caption->isHidden())
                continue;
            paintCaptionPlate(painter, caption->geometry());
        }
    }

private:
    QList<QWidget*> m_captions;
};

} // namespace

LifeCore::LifeCore(QWidget* parent) : QWidget(parent)
{
    m_core = new HoloCore(kEnergy, this);
    // The core stands over the window's still backdrop: it draws that itself, so that nothing under it
    // repaints with its frames.
    m_core->setDrawsBackdrop(true);

    auto* block = new CaptionBlock(this);
    m_block = block;
    m_block->setObjectName(QStringLiteral("lifeCoreBlock"));
    m_increment = capsLine(withTracking(monoFont(10.5, 600), 1.6), Theme::cyan(), m_block);
    m_increment->setObjectName(QStringLiteral("increment"));
    m_lifetime = new SheetTitle({}, displayFont(QStringLiteral("Rajdhani-Bold"), 76), Qt::white,
                                Theme::withOpacity(Theme::cyan(), 0.85), 18, m_block);
    m_lifetime->setObjectName(QStringLiteral("lifetime"));
    m_caption = capsLine(withTracking(monoFont(10, 600), 1.8), Theme::cyan(), m_block);
    m_caption->setObjectName(QStringLiteral("caption"));
    m_caption->setText(lifetimeCaption().toUpper());
    m_since = capsLine(withTracking(monoFont(9.5, 500), 1.6), Theme::ink3(), m_block);
    m_since->setObjectName(QStringLiteral("since"));
    auto* column = new QVBoxLayout(m_block);
    // The block keeps room for the figure's glow on every side.
    const int pad = m_lifetime->glowPadding();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(4);
    column->addWidget(m_increment, 0, Qt::AlignHCenter);
    column->addLayout(new BleedLayout(m_lifetime, pad, Qt::AlignHCenter));
    column->addWidget(m_caption, 0, Qt::AlignHCenter);
    column->addWidget(m_since, 0, Qt::AlignHCenter);
    block->setCaptions({m_increment, m_caption, m_since});

    m_texts = lifeCoreTexts(m_stats);
    for (const LifeCoreTexts::Tile& tile : m_texts.tiles) {
        const bool trailing = tile.corner == LifeCoreTexts::Corner::TopRight ||
                              tile.corner == LifeCoreTexts::Corner::BottomRight;
        auto* stat =
            new CoreStat(tile.value, tile.label, tile.amber ? Theme::amber() : Theme::cyan(), trailing, this);
        // The core's outer rings run under the tiles' captions when it is about as wide as it is tall.
        stat->setCaptionPlate(true);
        m_tiles.append(stat);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Everything over the core is repainted with each of its frames: each shows a picture of itself.
    for (QWidget* still :
         std::initializer_list<QWidget*>{m_block, m_increment, m_lifetime, m_caption, m_since})
        m_pictures.append(CachedPaint::install(still));
    for (CoreStat* tile : std::as_const(m_tiles))
        m_pictures.append(CachedPaint::install(tile));
    setStats(m_stats);
}

void LifeCore::setStats(const CoreStats& stats)
{
    m_stats = stats;
    m_texts = lifeCoreTexts(stats);
    m_increment->setText(m_texts.increment.toUpper());
    m_increment->setVisible(!m_texts.increment.isEmpty());
    m_lifetime->setText(m_texts.lifetime);
    m_since->setText(m_texts.since.toUpper());
    m_since->setVisible(!m_texts.since.isEmpty());
    for (qsizetype i = 0; i < m_tiles.size(); ++i)
        m_tiles[i]->setValue(m_texts.tiles[i].value);
    for (CachedPaint* picture : std::as_const(m_pictures))
        picture->invalidate();
    placeChildren();
}

QSize LifeCore::sizeHint() const
{
    return QSize(m_core->sizeHint().width(), kPreferredHeight);
}

QSize LifeCore::minimumSizeHint() const
{
    // The core is what gives way when the window is short: it shrinks until the raised block in its
    // middle would reach the row of tiles above it.
    int tiles = 0;
    for (const CoreStat* tile : m_tiles)
        tiles = qMax(tiles, tile->sizeHint().height() - 2 * CoreStat::glowPadding());
    const int height = m_block->sizeHint().height() + 2 * kBlockRise + tiles;
    return QSize(0, qMin(height, kPreferredHeight));
}

void LifeCore::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void LifeCore::placeChildren()
{
    m_core->setGeometry(rect());

    m_block->adjustSize();
    QRect block(QPoint(), m_block->sizeHint());
    block.moveCenter(rect().center() - QPoint(0, kBlockRise));
    m_block->setGeometry(block);

    // What shows of each tile sits in its corner, 4 in from the sides; its glow reaches past the edge.
    const int pad = CoreStat::glowPadding();
    for (qsizetype i = 0; i < m_tiles.size(); ++i) {
        CoreStat* tile = m_tiles[i];
        const QSize size = tile->sizeHint();
        const LifeCoreTexts::Corner corner = m_texts.tiles[i].corner;
        const bool right =
            corner == LifeCoreTexts::Corner::TopRight || corner == LifeCoreTexts::Corner::BottomRight;
        const bool bottom =
            corner == LifeCoreTexts::Corner::BottomLeft || corner == LifeCoreTexts::Corner::BottomRight;
        const int x = right ? width() - kTileInset - size.width() + pad : kTileInset - pad;
        const int y = bottom ? height() - size.height() + pad : -pad;
        tile->setGeometry(QRect(QPoint(x, y), size));
    }
}
