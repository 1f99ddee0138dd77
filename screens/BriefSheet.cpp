/*
 * Stacks a right-aligned Close button over a BriefPanel in one padded column. The panel runs the
 * brief's actions itself and is given TaskBrief::markSent to report a hand-over, while closing is
 * left to the caller's `dismiss`. The width is fixed at construction, and sizeHint() works the
 * height out from the layout whenever asked.
 */
#include "screens/BriefSheet.h"

#include "features/TaskBrief.h"
#include "kit/BleedLayout.h"
#include "kit/HUDButton.h"
#include "kit/HUDPanel.h"
#include "kit/Theme.h"
#include "screens/BriefPanel.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr int kBriefSheetPadding = 24;
constexpr int kBriefSheetSpacing = 14;

} // namespace

BriefSheet::BriefSheet(TodoItem& todo, const Entry* entry, MacAppState& state, std::function<void()> dismiss,
                       QWidget* parent)
    : HUDBackground(parent)
{
    setObjectName(QStringLiteral("briefSheet"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kBriefSheetPadding, kBriefSheetPadding, kBriefSheetPadding,
                               kBriefSheetPadding);
    column->setSpacing(kBriefSheetSpacing);

    m_close = new HUDButton(QStringLiteral("Close"), false, Theme::cyan());
    m_close->setObjectName(QStringLiteral("closeButton"));
    connect(m_close, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] {
        // An empty `dismiss` is allowed: calling an empty std::function would throw.
        if (dismiss)
            dismiss();
    });
    column->addLayout(new BleedLayout(m_close, m_close->buttonStyle().bleed(), Qt::AlignRight));

    m_panel = new BriefPanel(&todo, entry, &TaskBrief::markSent, state);
    column->addLayout(new BleedLayout(m_panel, HUDPanel::bleed()));
}

QSize BriefSheet::sizeHint() const
{
    // The height the content takes at the sheet's one width.
    QLayout* column = layout();
    // Wrapped text makes the height depend on the width, so it is asked for at 720, margins
    // included, which leaves 720 - 2 * 24 = 672 for the content.
    const int height =
        column->hasHeightForWidth() ? column->totalHeightForWidth(kWidth) : column->totalSizeHint().height();
    return QSize(kWidth, height);
}
