/*
 * Fills the panel's body with one widget per person, then one per loop line, then possibly a hint.
 * Each setData() call discards the old rows and builds new ones; the PeopleLoops functions choose
 * what is shown. shownTexts() reads the texts back from those widgets, so it depends on the row
 * structure that setData() builds.
 */
#include "screens/PeopleLoopsPanel.h"

#include "kit/ClampedText.h"
#include "kit/Fonts.h"
#include "kit/SheetText.h"
#include "kit/Theme.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "platform/store/Context.h"
#include "screens/ColorDot.h"
#include "screens/LineClampText.h"
#include "screens/logic/PeopleLoops.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

PeopleLoopsPanel::PeopleLoopsPanel(QWidget* parent) : TitledPanel(QStringLiteral("People & loops"), parent)
{
    setMeta(QStringLiteral("// personal"));
    m_rows = new QWidget;
    m_layout = new QVBoxLayout(m_rows);
    m_layout->setSpacing(14);
    setBody(m_rows);
    setData({}, {});
}

void PeopleLoopsPanel::setData(const QList<Entity*>& people, const QList<Signal*>& loops,
                               const QHash<qint64, PeopleLoops::LastMention>* mentions, bool complete)
{
    // The first person's context serves for all of them, so the people must come from one store.
    // Without people there is no context and nothing is read.
    store::Context* context = people.isEmpty() ? nullptr : people.first()->context();
    QHash<qint64, PeopleLoops::LastMention> read;
    if (!mentions && context)
        read = PeopleLoops::lastMentions(*context);
    // Refers to the caller's map or to the local one without copying either.
    const QHash<qint64, PeopleLoops::LastMention>& last = mentions ? *mentions : read;

    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // The layout item does not own its widget, so both are deleted.
        delete item->widget();
        delete item;
    }

    const QList<Entity*> top = PeopleLoops::topPeople(people, last);
    for (const Entity* person : top) {
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("person"));
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(3);
        // A name wraps; the entry's title keeps to one line.
        column->addWidget(SheetText::label(ClampedText::capped(person->name()),
                                           SheetText::systemFont(14.5, QFont::Medium), Theme::ink()));
        const auto mention = last.constFind(person->persistentIdentifier().key);
        // Stays null without a mention, without a context or when the lookup gives null. The row
        // then shows the name alone.
        const Entry* entry =
            mention != last.cend() && context ? context->record<Entry>(mention->entry) : nullptr;
        if (entry) {
            auto* line = new LineClampText(SheetText::systemFont(12.5), Theme::ink3(), 1, row);
            line->setText(entry->title());
            column->addWidget(line);
        }
        m_layout->addWidget(row);
    }

    for (const QString& text : PeopleLoops::loopLines(loops)) {
        auto* row = new QWidget(m_rows);
        row->setObjectName(QStringLiteral("loop"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new ColorDot(5, Theme::amber(), row), 0, Qt::AlignVCenter);
        auto* label = new LineClampText(withTracking(monoFont(9.5, 500), 1.0), Theme::amber(), 1, row);
        // The capitals are made in the text itself, not by the font.
        label->setText(text.toUpper());
        line->addWidget(label, 1, Qt::AlignVCenter);
        m_layout->addWidget(row);
    }

    if (complete && PeopleLoops::showsHint(top, loops)) {
        QLabel* hint = SheetText::label(QStringLiteral("People you mention and open loops appear here."),
                                        SheetText::systemFont(13), Theme::ink3());
        hint->setObjectName(QStringLiteral("hint"));
        m_layout->addWidget(hint);
    }
}

QStringList PeopleLoopsPanel::shownTexts() const
{
    QStringList texts;
    for (int i = 0; i < m_layout->count(); ++i) {
        QWidget* row = m_layout->itemAt(i)->widget();
        // The hint is a label placed directly in the layout, while people and loops are plain
        // widgets that hold their texts as direct children.
        if (auto* label = qobject_cast<QLabel*>(row)) {
            texts << label->text();
            continue;
        }
        for (QWidget* child : row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // A loop's colour dot matches neither cast and so adds no text.
            if (auto* label = qobject_cast<QLabel*>(child))
                texts << label->text();
            else if (auto* line = qobject_cast<LineClampText*>(child))
                texts << line->text();
        }
    }
    return texts;
}
