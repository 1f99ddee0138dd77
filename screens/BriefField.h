#pragma once

#include <QWidget>

class QLabel;

// A titled block of text: the title as a small cyan caption in capitals above the text, which wraps
// over as many lines as it needs and is never cut. It takes the full width it is offered. The brief
// panel, the ask answers, the life map and the idea build-out sheet are built from it.
class BriefField : public QWidget {
    Q_OBJECT

public:
    BriefField(const QString& title, const QString& text, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const { return m_title; }
    void setText(const QString& text);
    QString text() const { return m_text; }

    // The label that shows the text, for callers that let people select it.
    QLabel* textLabel() const { return m_textLabel; }
    QLabel* titleLabel() const { return m_titleLabel; }

private:
    QString m_title;
    QString m_text;
    QLabel* m_titleLabel;
    QLabel* m_textLabel;
};
