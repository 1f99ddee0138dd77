#pragma once

#include "kit/HUDPanel.h"

class HUDLabel;

// The frame the home panels share (the brief panel too, wherever it is shown): a cyan HUD panel
// holding a section label padded 16 on every side, a faint cyan rule across the whole width, and
// the body padded 16.
class TitledPanel : public HUDPanel {
    Q_OBJECT

public:
    explicit TitledPanel(const QString& title, QWidget* parent = nullptr);

    HUDLabel* header() const { return m_header; }
    // An empty meta shows none; the text is the caller's ("// " and what it says).
    void setMeta(const QString& meta);

    // Takes ownership; a previous body is deleted.
    void setBody(QWidget* body);
    QWidget* body() const { return m_body; }

    static constexpr int kInset = 16;

private:
    HUDLabel* m_header;
    QWidget* m_body = nullptr;
    class QVBoxLayout* m_column;
};
