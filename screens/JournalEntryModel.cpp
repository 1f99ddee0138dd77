#include "screens/JournalEntryModel.h"

#include "model/Entry.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "screens/logic/JournalSpace.h"
#include "screens/logic/JournalSpaceReads.h"

#include <algorithm>

JournalEntryModel::JournalEntryModel(store::Context& context, QObject* parent)
    : QAbstractListModel(parent), m_context(context)
{
}

void JournalEntryModel::setEntries(QList<Row> rows, qsizetype count, qint64 selected)
{
    const bool sameRows = count == m_count && rows.size() == m_entries.size() &&
                          std::equal(rows.begin(), rows.end(), m_entries.begin(),
                                     [](const Row& a, const Row& b) { return a.key == b.key; });
    if (sameRows) {
        // The same rows with new texts: laid out again where they are, the list keeps its place.
        emit layoutAboutToBeChanged();
        m_entries = std::move(rows);
        m_complete = m_entries.size() >= count;
        m_selected = selected;
        m_texts = decltype(m_texts)(m_entries.size());
        emit layoutChanged();
        return;
    }
    beginResetModel();
    m_entries = std::move(rows);
    m_count = count;
    m_complete = m_entries.size() >= count;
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

QList<JournalEntryModel::Row> JournalEntryModel::readAll(store::Context& context)
{
    const QList<JournalSpaceReads::Listed> listed = JournalSpaceReads::listed(context);
    const QHash<qint64, JournalSpaceReads::Named> named = JournalSpaceReads::named(context);
    QList<Row> rows;
    rows.reserve(listed.size());
    for (const JournalSpaceReads::Listed& entry : listed) {
        const JournalSpaceReads::Named found = named.value(entry.key);
        rows.append({entry.key, found.title, entry.day, found.id});
    }
    return rows;
}

bool JournalEntryModel::completeRows()
{
    if (m_complete)
        return false;
    // Marked first: a read that fails is not tried again at every row drawn, and its rows show empty.
    m_complete = true;
    QList<Row> rows;
    try {
        rows = readAll(m_context);
    } catch (const store::StoreError& error) {
        qCWarning(logStore).noquote() << "the journal's rows could not be read:" << error.description();
        return true;
    }
    // An entry written since the first rows were read lists every row again (see JournalSpaceView):
    // until then the rows are as many as they were.
    rows.resize(m_count);
    m_entries = std::move(rows);
    m_rows.clear();
    m_texts = decltype(m_texts)(m_entries.size());
    return true;
}

void JournalEntryModel::readRest()
{
    if (m_complete)
        return;
    emit layoutAboutToBeChanged();
    completeRows();
    emit layoutChanged();
}

bool JournalEntryModel::readRow(int row) const
{
    if (row < m_entries.size())
        return true;
    // Asked for before the view read the rest (while the list lays out or paints): read now, and have
    // the list lay the rows out again once it is done with what it is doing. The rows are this model's
    // own: reading them changes nothing anyone else sees.
    auto* self = const_cast<JournalEntryModel*>(this);
    if (self->completeRows()) {
        QMetaObject::invokeMethod(
            self,
            [self] {
                emit self->layoutAboutToBeChanged();
                emit self->layoutChanged();
            },
            Qt::QueuedConnection);
    }
    return row < m_entries.size();
}

Entry* JournalEntryModel::entryAt(const QModelIndex& index) const
{
    if (!index.isValid() || !readRow(index.row()))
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

std::optional<qint64> JournalEntryModel::keyWithId(const QUuid& id) const
{
    if (!m_complete)
        return std::nullopt;
    const auto found =
        std::find_if(m_entries.cbegin(), m_entries.cend(), [&id](const Row& row) { return row.id == id; });
    return found == m_entries.cend() ? 0 : found->key;
}

int JournalEntryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_count);
}

QVariant JournalEntryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_count)
        return {};
    if (role == ReadRole)
        return index.row() < m_entries.size();
    if (role == SelectedRole)
        return index.row() < m_entries.size() && m_entries[index.row()].key == m_selected;
    if (role != Qt::DisplayRole && role != DateRole)
        return {};
    if (!readRow(index.row()))
        return {};
    const Row& row = m_entries[index.row()];
    // Laying out the list asks every row for its title, more than once; each text is made once.
    std::optional<std::pair<QString, QString>>& texts = m_texts[index.row()];
    if (!texts)
        texts = std::pair(JournalSpace::displayTitle(row.title), QString());
    if (role == DateRole && texts->second.isEmpty())
        texts->second = JournalSpace::rowDate(row.day);
    return role == Qt::DisplayRole ? texts->first : texts->second;
}
