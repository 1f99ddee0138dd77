#include "screens/BriefField.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kBriefFieldSpacing = 5;
constexpr int kLineSpacing = 3;
constexpr qsizetype kLongestText = 10'000;

// The text as a paragraph with extra space between its lines. Everything in it is escaped, so a
// journal's "<" or "&" shows as typed and nothing in it is read as markup.
QString paragraph(const QString& text)
{
    return QStringLiteral("<p style=\"margin:0; white-space:pre-wrap; -qt-line-height-type:line-distance; "
                          "line-height:%1px\">")
               .arg(kLineSpacing) +
           text.toHtmlEscaped() + QStringLiteral("</p>");
}

} // namespace

BriefField::BriefField(const QString& title, const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kBriefFieldSpacing);

    m_titleLabel = SheetText::label({}, withTracking(monoFont(9, 500), 1.4), Theme::cyan());
    m_titleLabel->setObjectName(QStringLiteral("fieldTitle"));
    column->addWidget(m_titleLabel);

    m_textLabel = SheetText::label({}, SheetText::systemFont(13), Theme::ink2());
    m_textLabel->setObjectName(QStringLiteral("fieldText"));
    m_textLabel->setTextFormat(Qt::RichText);
    m_textLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(m_textLabel);
    column->addStretch(1);

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setTitle(title);
    setText(text);
}

void BriefField::setTitle(const QString& title)
{
    m_title = title;
    m_titleLabel->setText(title.toUpper());
}

void BriefField::setText(const QString& text)
{
    m_text = text;
    // A brief quotes the journal; past this much the label would lay out for seconds at every layout.
    m_textLabel->setText(paragraph(ClampedText::capped(text, kLongestText)));
}
