/*
 * Sets an icon and a line edit side by side in a box of fixed size and passes the edit's text
 * changes on as the widget's own signal.
 */
#include "screens/IdeaSearchField.h"

#include "kit/SheetText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace {

constexpr int kIcon = 12;

} // namespace

IdeaSearchField::IdeaSearchField(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ideaSearch"));
    setFixedSize(220, 30);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(8);
    auto* glass = new QLabel;
    glass->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("magnifyingglass"), kIcon, Theme::ink3(), devicePixelRatioF()));
    glass->setFixedSize(kIcon, kIcon);
    row->addWidget(glass, 0, Qt::AlignVCenter);

    m_field = SheetText::field(QStringLiteral("Search ideas"), SheetText::systemFont(13));
    m_field->setObjectName(QStringLiteral("searchField"));
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    connect(m_field, &QLineEdit::textChanged, this, &IdeaSearchField::textChanged);
}

void IdeaSearchField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The pen is centred on its path: in a 220 by 30 box the rectangle runs from 0.5 to 219.5 and
    // from 0.5 to 29.5, so the whole stroke lands inside instead of losing its outer half.
    painter.setPen(QPen(Theme::withOpacity(Theme::cyan(), 0.3), 1));
    painter.setBrush(Qt::NoBrush);
    // Stroked inside the edge.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
