#pragma once

#include <QAbstractListModel>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <optional>

class Entry;

namespace store {
class Context;
}

// The journal list's rows: the entries newest first, as a scan reads what a row shows (key, title,
// day), and which of them the page shows. The rows' texts are made when a row is drawn or measured;
// an entry record is made only when it is asked for (a click), so a long journal's entries and their
// texts stay in the store.
class JournalEntryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DateRole = Qt::UserRole + 1, SelectedRole };

    JournalEntryModel(store::Context& context, QObject* parent = nullptr);

    struct Row {
        qint64 key = 0;
        QString title;
        QDateTime day;
    };

    // Replaces every row (the same entries keep the list where it is). `selected` is a key, 0 for none.
    void setEntries(QList<Row> rows, qint64 selected);
    // Marks the row of `selected` (0 for none) and repaints the two rows that change.
    void setSelected(qint64 selected);

    // The row's entry, read from the store when the context does not hold it; valid until the context
    // is next trimmed. nullptr for no row or an entry that is gone.
    Entry* entryAt(const QModelIndex& index) const;
    QModelIndex indexOf(const Entry* entry) const;
    QModelIndex indexOfKey(qint64 key) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the title as shown ("Untitled" for none); DateRole: "TUE 15 DEC"; SelectedRole: bool.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    store::Context& m_context;
    QList<Row> m_entries;
    mutable QHash<qint64, int> m_rows; // made when first asked for
    qint64 m_selected = 0;
    // Each row's title and date as shown, read when first asked for.
    mutable QList<std::optional<std::pair<QString, QString>>> m_texts;
};
