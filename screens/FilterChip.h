#pragma once

#include <QAbstractButton>
#include <QFont>
#include <functional>

// The small toggle-look button of the planning spaces' filter rows. It keeps no state of its own:
// the space says whether it is on and what a click does, and a click always runs the action, also
// on a chip that is already on (what that means is the space's decision).
class FilterChip : public QAbstractButton {
    Q_OBJECT

public:
    FilterChip(const QString& title, bool on, std::function<void()> action, QWidget* parent = nullptr);

    QString title() const { return m_title; } // as given; shown in capitals
    bool isOn() const { return m_on; }
    void setOn(bool on);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    bool m_on;
    std::function<void()> m_action;
    QFont m_font;
};
