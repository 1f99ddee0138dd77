#pragma once

#include <QAbstractListModel>
#include <QList>
#include <optional>

class Entry;

// The journal list's rows: the entries newest first and which of them the page shows. Texts are made
// when a row is drawn, so a long journal costs nothing until it scrolls into view.
class JournalEntryModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { DateRole = Qt::UserRole + 1, SelectedRole };

    explicit JournalEntryModel(QObject* parent = nullptr);

    // Replaces every row (the same entries keep the list where it is).
    void setEntries(const QList<Entry*>& entries, Entry* selected);
    // Marks the row of `selected` (nullptr for none) and repaints the two rows that change.
    void setSelected(Entry* selected);

    Entry* entryAt(const QModelIndex& index) const;
    QModelIndex indexOf(Entry* entry) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    // Display: the title as shown ("Untitled" for none); DateRole: "TUE 15 DEC"; SelectedRole: bool.
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QList<Entry*> m_entries;
    Entry* m_selected = nullptr;
    // Each row's title as shown, read when first asked for.
    mutable QList<std::optional<QString>> m_titles;
};
