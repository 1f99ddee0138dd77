#pragma once

#include <QWidget>

class QLineEdit;

// The ideas space's search box: a magnifying glass and a plain field in a faint cyan frame, 220 by 30.
// Return does nothing: the grid follows every keystroke.
class IdeaSearchField : public QWidget {
    Q_OBJECT

public:
    explicit IdeaSearchField(QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }

signals:
    void textChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_field;
};
