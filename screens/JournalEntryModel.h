#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QUuid>
#include <optional>

class Entry;

namespace store {
class Context;
}

// The journal list's rows: the entries newest first, as JournalSpaceReads lists them (key, day), their
// titles and ids, and which of them the page shows. A long journal's first screen of rows comes alone;
// the other rows and every row's id are read in one pass afterwards (readRest(), or when such a row is
// first asked for), and until then such a row is laid out as one line. The rows' texts are made when a
// row is drawn or measured; an entry record is made only when it is asked for (a click), so a long
// journal's entries and their texts stay in the store.
class JournalEntryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DateRole = Qt::UserRole + 1, SelectedRole, ReadRole };

    JournalEntryModel(store::Context& context, QObject* parent = nullptr);

    struct Row {
        qint64 key = 0;
        QString title;
        QDateTime day;
        QUuid id;
    };

    // Every entry's row, newest first, with its title and id. Throws store::StoreError.
    static QList<Row> readAll(store::Context& context);

    // Replaces the rows with those of a journal of `count` entries (the same entries keep the list where
    // it is): its first rows, with their titles, or all of them, with their titles and ids. `selected` is
    // a key, 0 for none.
    void setEntries(QList<Row> rows, qsizetype count, qint64 selected);
    // Marks the row of `selected` (0 for none) and repaints the two rows that change.
    void setSelected(qint64 selected);

    // Every row is read, with its id.
    bool isComplete() const { return m_complete; }
    // Reads the rows not read yet and every row's id, and has the list lay out again.
    void readRest();

    // The row's entry, read from the store when the context does not hold it; valid until the context
    // is next trimmed. nullptr for no row or an entry that is gone.
    Entry* entryAt(const QModelIndex& index) const;
    QModelIndex indexOf(const Entry* entry) const;
    QModelIndex indexOfKey(qint64 key) const;
    // 0 for a row not read yet.
    qint64 keyAt(int row) const { return m_entries.value(row).key; }
    // The key of the first row whose entry has `id`, 0 for none; nothing while the ids are not read.
    std::optional<qint64> keyWithId(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the title as shown ("Untitled" for none); DateRole: "TUE 15 DEC"; SelectedRole: bool;
    // ReadRole: false while the row is not read yet (asking for its texts reads it).
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    // Reads what readRest() reads without telling the views; false when there was nothing to read.
    bool completeRows();
    // Whether `row` is read, reading the rest first when it is not.
    bool readRow(int row) const;

    store::Context& m_context;
    // The rows read, from the first.
    QList<Row> m_entries;
    qsizetype m_count = 0;
    bool m_complete = true;
    mutable QHash<qint64, int> m_rows; // made when first asked for
    qint64 m_selected = 0;
    // Each row's title and date as shown, read when first asked for.
    mutable QList<std::optional<std::pair<QString, QString>>> m_texts;
};
