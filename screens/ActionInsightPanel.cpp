#include "screens/ActionInsightPanel.h"

#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Insight.h"
#include "screens/CoreStat.h"
#include "screens/PageText.h"
#include "screens/StoredTextLoader.h"
#include "screens/logic/InsightsSpace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <functional>

namespace {

constexpr int kActionInsightPanelPadding = 24;
// The tiles' and the prominent button's glow spill this far into the padding.
const int kActionInsightPanelSpill = CoreStat::glowPadding();
constexpr int kPartSpacing = 32;
constexpr int kActionInsightPanelColumnSpacing = 12;
constexpr int kButtonSpacing = 8;
constexpr int kStatSpacing = 26;
// The dimension caption hangs this far below the tiles' bottom edge.
constexpr int kCaptionDrop = 24;

// The two tiles with the dimension caption centred under them. The caption hangs below what the
// tiles take; the pair keeps room for it so that it is never cut.
class StatPair : public QWidget {
public:
    StatPair(CoreStat* with, CoreStat* without, QLabel* caption) : m_caption(caption)
    {
        auto* row = new QHBoxLayout(this);
        // Room for the tiles' glow above and beside them, and for the caption below.
        const int pad = CoreStat::glowPadding();
        row->setContentsMargins(pad, pad, pad, kCaptionDrop);
        row->setSpacing(kStatSpacing);
        row->addLayout(new BleedLayout(with, pad));
        row->addLayout(new BleedLayout(without, pad));
        m_tilesBottom = [this, with] { return with->geometry().bottom() + 1 - CoreStat::glowPadding(); };
        caption->setParent(this);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void resizeEvent(QResizeEvent*) override { placeCaption(); }
    void showEvent(QShowEvent*) override { placeCaption(); }

private:
    void placeCaption()
    {
        m_caption->adjustSize();
        const int bottom = m_tilesBottom() + kCaptionDrop;
        m_caption->move((width() - m_caption->width()) / 2, bottom - m_caption->height());
    }

    QLabel* m_caption;
    std::function<int()> m_tilesBottom;
};

} // namespace

ActionInsightPanel::ActionInsightPanel(QWidget* parent)
    : HUDPanel(Theme::cyan(), kActionInsightPanelPadding - kActionInsightPanelSpill, parent)
{
    setObjectName(QStringLiteral("actionInsight"));
    auto* row = new QHBoxLayout;
    row->setSpacing(kPartSpacing);

    auto* column = new QVBoxLayout;
    column->setSpacing(kActionInsightPanelColumnSpacing);
    m_header = new HUDLabel(QStringLiteral("Act on this"), {}, Theme::ink());
    column->addWidget(m_header);
    // Laid out as they show: the phone's texts can run long, and neither is ever cut.
    m_headline = new PageText(SheetText::systemFont(24, QFont::Medium), Theme::ink(), 0);
    m_headline->setSelectable(false);
    m_headline->setObjectName(QStringLiteral("headline"));
    column->addWidget(m_headline);
    m_action = new PageText(SheetText::systemFont(14), Theme::ink2(), 0);
    m_action->setSelectable(false);
    m_action->setObjectName(QStringLiteral("action"));
    column->addWidget(m_action);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(kButtonSpacing);
    m_todo = new HUDButton(QStringLiteral("+ Add to-do"), true, Theme::cyan());
    m_snooze = new HUDButton(QStringLiteral("Snooze a week"), false, Theme::cyan());
    m_notUseful = new HUDButton(QStringLiteral("Not useful"), false, Theme::ink3());
    for (HUDButton* button : {m_todo, m_snooze, m_notUseful})
        buttons->addLayout(new BleedLayout(button, button->buttonStyle().bleed()));
    buttons->addStretch(1);
    column->addLayout(buttons);
    row->addLayout(column, 1);

    m_with = new CoreStat({}, QStringLiteral("With"), Theme::cyan(), false);
    m_without = new CoreStat({}, QStringLiteral("Without"), Theme::ink3(), false);
    m_dimension = new QLabel;
    m_dimension->setObjectName(QStringLiteral("dimension"));
    m_dimension->setFont(withTracking(monoFont(9, 500), 1.4));
    QPalette palette = m_dimension->palette();
    palette.setColor(QPalette::WindowText, Theme::cyan());
    m_dimension->setPalette(palette);
    // The tiles' glow spills into the panel's padding, as the tiles line up with its edge.
    row->addLayout(
        new BleedLayout(new StatPair(m_with, m_without, m_dimension), CoreStat::glowPadding(), Qt::AlignTop));
    setContentLayout(row);
    row->setContentsMargins(kActionInsightPanelSpill, kActionInsightPanelSpill, kActionInsightPanelSpill,
                            kActionInsightPanelSpill);

    connect(m_todo, &HUDButton::clicked, this, &ActionInsightPanel::addTodo);
    connect(m_snooze, &HUDButton::clicked, this, &ActionInsightPanel::snooze);
    connect(m_notUseful, &HUDButton::clicked, this, &ActionInsightPanel::notUseful);
}

void ActionInsightPanel::showInsight(Insight& insight, bool hasTodo, StoredTextLoader& texts)
{
    m_header->setMeta(InsightsSpace::sampleCaption(insight.sampleSize()));
    texts.show(m_headline, &insight, QStringLiteral("headline"));
    // Without an action the buttons move up under the headline; an empty action keeps its line.
    texts.show(m_action, &insight, QStringLiteral("action"));
    m_action->setVisible(insight.hasValue(QStringLiteral("action")));
    m_todo->setText(hasTodo ? QStringLiteral("On your to-do") : QStringLiteral("+ Add to-do"));
    m_todo->setEnabled(!hasTodo);
    m_with->setValue(InsightsSpace::averageText(insight.avgWith()));
    m_without->setValue(InsightsSpace::averageText(insight.avgWithout()));
    m_dimension->setText(InsightsSpace::dimensionCaption(insight));
    m_dimension->adjustSize();
}

QString ActionInsightPanel::headline() const
{
    return m_headline->toPlainText();
}

QString ActionInsightPanel::action() const
{
    return m_action->isHidden() ? QString() : m_action->toPlainText();
}

QString ActionInsightPanel::dimensionCaption() const
{
    return m_dimension->text();
}
