#pragma once

#include "platform/store/Held.h"

#include <QBasicTimer>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class PageText;

namespace store {
class Record;
}

// Shows texts of records in pages. A text longer than a screen's worth shows its start at once, and
// the whole of it in a later turn of the event loop, one text a turn: a space showing several megabyte
// texts never reads them all from the store in one event. The start more than fills any screen, so the
// picture is the same either way. For the main thread.
class StoredTextLoader : public QObject {
public:
    explicit StoredTextLoader(QObject* parent = nullptr);

    // Shows `property` of `record` (a text attribute; none shows as an empty text) in `page`.
    void show(PageText* page, store::Record* record, const QString& property);
    // Whether a whole text is still to come.
    bool isLoading() const { return !m_pending.isEmpty(); }

    // How much of a long text shows at once.
    static constexpr qsizetype kStart = 8192;

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    struct Pending {
        QPointer<PageText> page;
        store::Held<store::Record> record;
        QString property;
    };

    QList<Pending> m_pending;
    QBasicTimer m_timer;
};
