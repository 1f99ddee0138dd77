#pragma once

#include <QWidget>

// The notice shown near the top of the window: the text in capitals on a dark plate with a cyan edge,
// as wide as the text needs.
class NoticeBanner : public QWidget {
    Q_OBJECT

public:
    explicit NoticeBanner(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};
