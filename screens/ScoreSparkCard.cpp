/*
 * Builds a card of three rows, label with change marker, average, and sparkline, and fills it from
 * one list of scores. setValues has ScoreCard reduce the list to a summary, from which the
 * average's text and the marker are taken, while the sparkline gets the list itself. The text and
 * colour getters read the widgets back instead of keeping copies.
 */
#include "screens/ScoreSparkCard.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDLabel.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "screens/Sparkline.h"
#include "screens/logic/ScoreCard.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kScoreSparkCardPadding = 16;
// The average's glow spills this far into the padding; the sparkline's less.
constexpr int kScoreSparkCardSpill = 8;
constexpr int kScoreSparkCardSpacing = 10;

} // namespace

// The panel's padding is 16 - 8 = 8 and the column adds 8 of its own, so the contents still start
// 16 in while a glow has 8 to spill into.
ScoreSparkCard::ScoreSparkCard(ScoreDimension dimension, QWidget* parent)
    : HUDPanel(Theme::cyan(), kScoreSparkCardPadding - kScoreSparkCardSpill, parent), m_dimension(dimension)
{
    setObjectName(QStringLiteral("scoreCard-") + toRaw(dimension));
    auto* column = new QVBoxLayout;
    column->setSpacing(kScoreSparkCardSpacing);

    auto* top = new QHBoxLayout;
    m_label = new HUDLabel(label(dimension), {}, Theme::ink());
    top->addWidget(m_label, 1);
    m_marker = new QLabel;
    m_marker->setObjectName(QStringLiteral("changeMarker"));
    m_marker->setFont(monoFont(10, 600));
    top->addWidget(m_marker, 0, Qt::AlignVCenter);
    column->addLayout(top);

    m_average = new SheetTitle(QStringLiteral("\u2013"), displayFont(QStringLiteral("Rajdhani-SemiBold"), 34),
                               Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 8);
    m_average->setObjectName(QStringLiteral("average"));
    column->addLayout(new BleedLayout(m_average, m_average->glowPadding(), Qt::AlignLeft));

    m_sparkline = new Sparkline;
    column->addLayout(new BleedLayout(m_sparkline, Sparkline::bleed()));
    setContentLayout(column);
    column->setContentsMargins(kScoreSparkCardSpill, kScoreSparkCardSpill, kScoreSparkCardSpill,
                               kScoreSparkCardSpill);
    // Comes last because it writes to the marker, average and sparkline made above; the empty list
    // sets the look without scores.
    setValues({});
}

void ScoreSparkCard::setValues(const QList<qint64>& values)
{
    const ScoreCard::Summary summary = ScoreCard::cardSummary(values);
    m_average->setText(ScoreCard::averageText(summary));
    const std::optional<ScoreCard::ChangeMarker> marker = ScoreCard::changeMarker(m_dimension, summary);
    // A hidden marker keeps its old text and colour, which is why markerText tests for hiding
    // first.
    m_marker->setVisible(marker.has_value());
    if (marker) {
        m_marker->setText(marker->text);
        QPalette palette = m_marker->palette();
        palette.setColor(QPalette::WindowText,
                         marker->color == ScoreCard::ColorRole::accent ? Theme::accent() : Theme::cyan());
        m_marker->setPalette(palette);
    }
    m_sparkline->setValues(values);
}

QString ScoreSparkCard::averageText() const
{
    return m_average->text();
}

QString ScoreSparkCard::markerText() const
{
    // isHidden reads the marker's own flag, so this also works before the card's window is shown.
    return m_marker->isHidden() ? QString() : m_marker->text();
}

QColor ScoreSparkCard::markerColor() const
{
    return m_marker->palette().color(QPalette::WindowText);
}
