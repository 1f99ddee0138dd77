#include "screens/StoredTextLoader.h"

#include "platform/store/Record.h"
#include "screens/PageText.h"

#include <QTimerEvent>

StoredTextLoader::StoredTextLoader(QObject* parent) : QObject(parent) {}

void StoredTextLoader::show(PageText* page, store::Record* record, const QString& property)
{
    // A page shown again takes its new text, not one still coming for it.
    m_pending.removeIf([page](const Pending& pending) { return pending.page == page; });
    const QString start = record->textStart(property, kStart);
    page->setText(start);
    if (start.size() < kStart)
        return;
    m_pending.append({page, record, property});
    if (!m_timer.isActive())
        m_timer.start(0, this);
}

void StoredTextLoader::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer.timerId()) {
        QObject::timerEvent(event);
        return;
    }
    // One whole text a turn, so that paints and input come between them.
    while (!m_pending.isEmpty()) {
        const Pending next = m_pending.takeFirst();
        if (next.page) {
            next.page->setText(next.record->value(next.property).toString());
            break;
        }
    }
    if (m_pending.isEmpty())
        m_timer.stop();
}
