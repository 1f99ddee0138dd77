#include "kit/HUDPanel.h"

#include "kit/CornerBrackets.h"
#include "kit/PanelBody.h"

#include <QPainter>
#include <QVBoxLayout>
#include <cmath>

namespace {

constexpr qreal kBracketLength = 14;

} // namespace

HUDPanel::HUDPanel(const QColor& accent, qreal padding, QWidget* parent)
    : QWidget(parent), m_accent(accent), m_layout(new QVBoxLayout(this))
{
    const int margin = bleed() + int(std::lround(padding));
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(0);
    m_layout->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_brackets = new CornerBrackets(accent, kBracketLength, this);
    m_brackets->setFrameMargin(bleed());
}

void HUDPanel::setContent(QWidget* content)
{
    delete m_content;
    m_content = content;
    if (content)
        m_layout->insertWidget(0, content);
    m_brackets->raise();
}

void HUDPanel::setContentLayout(QLayout* layout)
{
    auto* holder = new QWidget;
    holder->setLayout(layout);
    layout->setContentsMargins(0, 0, 0, 0);
    setContent(holder);
}

void HUDPanel::setAccent(const QColor& accent)
{
    m_accent = accent;
    m_brackets->setColor(accent);
    update();
}

QRect HUDPanel::frameRect() const
{
    return rect().adjusted(bleed(), bleed(), -bleed(), -bleed());
}

int HUDPanel::bleed()
{
    return 6;
}

void HUDPanel::paint(QPainter& painter, const QRectF& frame, const QColor& accent)
{
    painter.save();
    PanelBody::paint(painter, frame, accent);
    CornerBrackets::paint(painter, frame, accent, kBracketLength);
    painter.restore();
}

void HUDPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A panel longer than its window (around a text of thousands of lines, growing as the text is
    // measured) shows a part at a time: a picture of all of it would be made for little of it seen.
    const QSize room = window()->size();
    if (width() > room.width() || height() > room.height())
        PanelBody::paint(painter, frameRect(), m_accent);
    else
        PanelBody::paintCached(painter, frameRect(), m_accent);
}
