#include "screens/JournalEntryModel.h"

#include "model/Entry.h"
#include "screens/logic/JournalSpace.h"

JournalEntryModel::JournalEntryModel(QObject* parent) : QAbstractListModel(parent) {}

void JournalEntryModel::setEntries(const QList<Entry*>& entries, Entry* selected)
{
    if (entries == m_entries) {
        // The same rows with new texts: laid out again where they are, the list keeps its place.
        emit layoutAboutToBeChanged();
        m_selected = selected;
        m_titles = QList<std::optional<QString>>(m_entries.size());
        emit layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = entries;
    m_selected = selected;
    m_titles = QList<std::optional<QString>>(m_entries.size());
    endResetModel();
}

void JournalEntryModel::setSelected(Entry* selected)
{
    if (selected == m_selected)
        return;
    const QModelIndex before = indexOf(m_selected);
    m_selected = selected;
    for (const QModelIndex& index : {before, indexOf(selected)}) {
        if (index.isValid())
            emit dataChanged(index, index, {SelectedRole});
    }
}

Entry* JournalEntryModel::entryAt(const QModelIndex& index) const
{
    return index.isValid() ? m_entries.value(index.row()) : nullptr;
}

QModelIndex JournalEntryModel::indexOf(Entry* entry) const
{
    const qsizetype row = entry ? m_entries.indexOf(entry) : -1;
    return row < 0 ? QModelIndex() : index(int(row));
}

int JournalEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant JournalEntryModel::data(const QModelIndex& index, int role) const
{
    Entry* entry = entryAt(index);
    if (!entry)
        return {};
    switch (role) {
    case Qt::DisplayRole: {
        // Laying out the list asks every row for its title, more than once; the store is read once.
        std::optional<QString>& title = m_titles[index.row()];
        if (!title)
            title = JournalSpace::displayTitle(entry->title());
        return *title;
    }
    case DateRole:
        return JournalSpace::rowDate(entry->day());
    case SelectedRole:
        return entry == m_selected;
    default:
        return {};
    }
}
