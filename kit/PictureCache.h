#pragma once

#include <QHash>
#include <QPixmap>
#include <QString>
#include <functional>
#include <list>

// A few pictures kept by key for painting again. Once they hold more than the limit's bytes, the least
// recently used are let go; a picture larger than the limit on its own is made and not kept. For the
// GUI thread only.
class PictureCache {
public:
    explicit PictureCache(qsizetype limitBytes);

    // The picture kept under `key`, else the one `make` gives, then kept.
    QPixmap picture(const QString& key, const std::function<QPixmap()>& make);

    qsizetype limit() const { return m_limit; }
    qsizetype bytes() const { return m_bytes; }
    qsizetype count() const { return qsizetype(m_items.size()); }
    void clear();

private:
    struct Item {
        QString key;
        QPixmap picture;
        qsizetype bytes;
    };

    qsizetype m_limit;
    qsizetype m_bytes = 0;
    // The most recently used first.
    std::list<Item> m_items;
    QHash<QString, std::list<Item>::iterator> m_byKey;
};
