/*
 * Shows counted mentions as a strip of coloured segments with a legend line for each row below it.
 * setRows() is the way in: it copies the rows, rebuilds the legend widgets and repaints the strip,
 * which reads the same copy and works out its segments afresh at each paint. An empty list leaves
 * a bare strip and the line of text in place of the legend.
 */
#include "screens/AttentionBar.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "resources/ResourceAssets.h"
#include "screens/ColorDot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kAttentionBarSpacing = 12;
constexpr int kAttentionBarDot = 6;

} // namespace

// The bar itself: segments in row order, 2 apart, cut at the bar's end when the least widths add up
// to more than it holds.
class AttentionBar::Strip : public QWidget {
public:
    explicit Strip(const AttentionRows::Rows& rows) : m_rows(rows)
    {
        setFixedHeight(kBarHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    // Each segment starts a gap after the one before: with a gap of 2, widths of 100 and 50 put
    // the second at 102 and the third at 154. Segments past the bar's end are returned in full;
    // only painting cuts them off.
    QList<QRectF> segments() const
    {
        QList<QRectF> drawn;
        qreal x = 0;
        for (const AttentionRows::Row& row : m_rows.rows) {
            const qreal width = AttentionRows::segmentWidth(row.count, m_rows.total, qreal(this->width()));
            drawn.append(QRectF(x, 0, width, kBarHeight));
            x += width + AttentionRows::kSegmentGap;
        }
        return drawn;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QList<QRectF> drawn = segments();
        for (qsizetype i = 0; i < drawn.size(); ++i)
            painter.fillRect(drawn[i], colorAsset(m_rows.rows[i].colorAsset));
    }

private:
    // Refers to the bar's own rows, so the bar must assign to that member in place and then call
    // update(); the strip is never told of new rows.
    const AttentionRows::Rows& m_rows;
};

AttentionBar::AttentionBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("attentionBar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kAttentionBarSpacing);
    m_strip = new Strip(m_rows);
    column->addWidget(m_strip);
    m_legend = new QVBoxLayout;
    m_legend->setSpacing(kAttentionBarSpacing);
    column->addLayout(m_legend);
    m_empty = SheetText::label(QStringLiteral("Mentions of projects and people show up here."),
                               SheetText::systemFont(13), Theme::ink3());
    m_empty->setObjectName(QStringLiteral("noMentions"));
    column->addWidget(m_empty);
}

void AttentionBar::setRows(const AttentionRows::Rows& rows)
{
    m_rows = rows;
    while (QLayoutItem* item = m_legend->takeAt(0)) {
        delete item->layout();
        delete item;
    }
    // Emptying the layout leaves the line widgets alive as children of the bar. They are deleted
    // at once, not later, since legend() finds lines by the same object name and would list the
    // old ones too.
    for (QWidget* line : findChildren<QWidget*>(QStringLiteral("legendLine"), Qt::FindDirectChildrenOnly))
        delete line;
    for (const AttentionRows::Row& row : m_rows.rows) {
        auto* line = new QWidget(this);
        line->setObjectName(QStringLiteral("legendLine"));
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new ColorDot(kAttentionBarDot, colorAsset(row.colorAsset)), 0, Qt::AlignVCenter);
        QLabel* name =
            SheetText::label(ClampedText::capped(row.name), SheetText::systemFont(13), Theme::ink2());
        name->setWordWrap(false);
        layout->addWidget(name, 1);
        QLabel* share = SheetText::label(AttentionRows::shareText(row.count, m_rows.total), monoFont(10, 500),
                                         Theme::ink3(), Qt::AlignRight);
        share->setWordWrap(false);
        layout->addWidget(share, 0, Qt::AlignVCenter);
        m_legend->addWidget(line);
    }
    m_empty->setVisible(m_rows.rows.isEmpty());
    m_strip->update();
}

QStringList AttentionBar::legend() const
{
    QStringList lines;
    // Children are found in the order they were added, so lines follow the rows and each reads
    // name, then share.
    for (const QWidget* line :
         findChildren<QWidget*>(QStringLiteral("legendLine"), Qt::FindDirectChildrenOnly)) {
        const QList<QLabel*> texts = line->findChildren<QLabel*>();
        QStringList parts;
        for (const QLabel* text : texts)
            parts << text->text();
        lines << parts.join(QLatin1Char(' '));
    }
    return lines;
}

QList<QRectF> AttentionBar::segments() const
{
    return m_strip->segments();
}
