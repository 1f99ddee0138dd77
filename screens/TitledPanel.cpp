/*
 * Stacks a padded header, a one-pixel rule and a replaceable body in a column without margins or
 * gaps, so the rule runs the column's full width while the insets sit on the header box and the
 * body. The column belongs to a holder given to the base panel as its content, and setBody()
 * appends to it.
 */
#include "screens/TitledPanel.h"

#include "kit/HUDLabel.h"
#include "kit/Theme.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// A hairline across the panel, 1 high.
class Rule : public QWidget {
public:
    explicit Rule(QWidget* parent) : QWidget(parent)
    {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::withOpacity(Theme::cyan(), 0.12));
    }
};

} // namespace

TitledPanel::TitledPanel(const QString& title, QWidget* parent) : HUDPanel(Theme::cyan(), 0, parent)
{
    auto* holder = new QWidget;
    m_column = new QVBoxLayout(holder);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto* headerBox = new QWidget(holder);
    auto* headerLayout = new QVBoxLayout(headerBox);
    headerLayout->setContentsMargins(kInset, kInset, kInset, kInset);
    m_header = new HUDLabel(title, {}, Theme::ink(), headerBox);
    m_header->setObjectName(QStringLiteral("panelHeader"));
    headerLayout->addWidget(m_header);
    m_column->addWidget(headerBox);
    m_column->addWidget(new Rule(holder));
    setContent(holder);
}

void TitledPanel::setMeta(const QString& meta)
{
    m_header->setMeta(meta);
}

void TitledPanel::setBody(QWidget* body)
{
    // Deleting the old widget also takes it out of the column. The new body must therefore be a
    // different widget from the current one.
    delete m_body;
    m_body = body;
    if (!body)
        return;
    body->setContentsMargins(kInset, kInset, kInset, kInset);
    m_column->addWidget(body);
}
