#pragma once

#include "kit/HUDPanel.h"

class Entry;
class HUDButton;
class PageText;
class QLabel;
class QScrollArea;

// The page of one journal entry: its long date, its title in capitals, its text (selectable and
// copyable, never editable) and "Dig in"; "No entries yet." when there is no entry. It shows what it
// is given and writes nothing: "Dig in" reports through digIn().
class JournalPage : public HUDPanel {
    Q_OBJECT

public:
    explicit JournalPage(QWidget* parent = nullptr);

    // nullptr shows the empty text.
    void showEntry(Entry* entry);
    Entry* entry() const { return m_entry; }

    QString dateText() const;
    QString titleText() const;
    PageText* body() const { return m_body; }
    HUDButton* digInButton() const { return m_digIn; }

signals:
    // "Dig in" pressed for `entry`.
    void digIn(Entry* entry);

private:
    Entry* m_entry = nullptr;
    QLabel* m_empty;
    QScrollArea* m_scroll;
    QLabel* m_date;
    class GlowingTitle* m_title;
    PageText* m_body;
    HUDButton* m_digIn;
};
