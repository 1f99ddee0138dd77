#include "screens/JournalEntryModel.h"

#include "model/Entry.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "screens/logic/JournalSpace.h"

#include <algorithm>

JournalEntryModel::JournalEntryModel(store::Context& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
}

void JournalEntryModel::setEntries(QList<Row> rows, qint64 selected)
{
    const bool sameRows = rows.size() == m_entries.size() &&
                          std::equal(rows.begin(), rows.end(), m_entries.begin(),
                                     [](const Row& a, const Row& b) { return a.key == b.key; });
    if (sameRows) {
        m_entries = std::move(rows);
        // The same rows with new texts: laid out again where they are, the list keeps its place.
        emit layoutAboutToBeChanged();
        m_selected = selected;
        m_texts = decltype(m_texts)(m_entries.size());
        emit layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = std::move(rows);
    m_rows.clear();
    m_selected = selected;
    m_texts = decltype(m_texts)(m_entries.size());
    endResetModel();
}

void JournalEntryModel::setSelected(qint64 selected)
{
    if (selected == m_selected)
        return;
    const QModelIndex before = indexOfKey(m_selected);
    m_selected = selected;
    for (const QModelIndex& index : {before, indexOfKey(selected)}) {
        if (index.isValid())
            emit dataChanged(index, index, {SelectedRole});
    }
}

Entry* JournalEntryModel::entryAt(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return nullptr;
    try {
        return m_context.record<Entry>(m_entries[index.row()].key);
    } catch (const store::StoreError& error) {
        // Drawing a row cannot fail: a row that cannot be read shows empty.
        qCWarning(logStore).noquote() << "a journal row could not be read:" << error.description();
        return nullptr;
    }
}

QModelIndex JournalEntryModel::indexOf(const Entry* entry) const
{
    return entry ? indexOfKey(entry->persistentIdentifier().key) : QModelIndex();
}

QModelIndex JournalEntryModel::indexOfKey(qint64 key) const
{
    if (key == 0)
        return {};
    if (m_rows.isEmpty() && !m_entries.isEmpty()) {
        m_rows.reserve(m_entries.size());
        for (int row = 0; row < m_entries.size(); ++row)
            m_rows.insert(m_entries[row].key, row);
    }
    const auto found = m_rows.constFind(key);
    return found == m_rows.cend() ? QModelIndex() : index(*found);
}

int JournalEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant JournalEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const Row& row = m_entries[index.row()];
    if (role == SelectedRole)
        return row.key == m_selected;
    if (role != Qt::DisplayRole && role != DateRole)
        return {};
    // Laying out the list asks every row for its title, more than once; each text is made once.
    std::optional<std::pair<QString, QString>>& texts = m_texts[index.row()];
    if (!texts)
        texts = std::pair(JournalSpace::displayTitle(row.title), QString());
    if (role == DateRole && texts->second.isEmpty())
        texts->second = JournalSpace::rowDate(row.day);
    return role == Qt::DisplayRole ? texts->first : texts->second;
}
