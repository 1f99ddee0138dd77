/*
 * Pairs a list in order of use with a hash of iterators into it: a hit moves its item to the
 * front, a miss adds one there and drops items from the back until the byte total fits.
 */
#include "kit/PictureCache.h"

#include <algorithm>

namespace {

qsizetype pictureBytes(const QPixmap& picture)
{
    return qsizetype(picture.width()) * picture.height() * std::max(1, picture.depth() / 8);
}

} // namespace

PictureCache::PictureCache(qsizetype limitBytes) : m_limit(limitBytes) {}

QPixmap PictureCache::picture(const QString& key, const std::function<QPixmap()>& make)
{
    if (const auto found = m_byKey.constFind(key); found != m_byKey.cend()) {
        // Splicing relinks the node in place, so the iterators in the hash stay valid.
        m_items.splice(m_items.begin(), m_items, found.value());
        return m_items.front().picture;
    }
    QPixmap made = make();
    const qsizetype bytes = pictureBytes(made);
    if (bytes > m_limit)
        return made;
    m_items.push_front({key, made, bytes});
    m_byKey.insert(key, m_items.begin());
    m_bytes += bytes;
    while (m_bytes > m_limit) {
        m_bytes -= m_items.back().bytes;
        m_byKey.remove(m_items.back().key);
        m_items.pop_back();
    }
    return made;
}

void PictureCache::clear()
{
    m_items.clear();
    m_byKey.clear();
    m_bytes = 0;
}
