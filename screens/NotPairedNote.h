#pragma once

#include <QWidget>

class HUDButton;
class MacAppState;
class QLabel;

// What an assistant sheet shows in place of its assistant content while the assistant cannot be
// used: the feature's name ("Ask", "Dig in", "Build out") and that it works through the account,
// with "Pair", which opens the settings sheet and nothing else. An amber frame, no fill.
class NotPairedNote : public QWidget {
    Q_OBJECT

public:
    NotPairedNote(const QString& what, MacAppState& state, QWidget* parent = nullptr);

    // The sentence for `what`: the name, one space, then the fixed text.
    static QString sentence(const QString& what);

    // The button's action: asks for the settings sheet; the sheet it stands in stays open.
    void pair();

    QLabel* textLabel() const { return m_text; }
    HUDButton* pairButton() const { return m_pairButton; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MacAppState& m_state;
    QLabel* m_text;
    HUDButton* m_pairButton;
};
