#pragma once

#include <QAbstractButton>
#include <QUuid>

class Entry;

// One recent entry beside the life map: its short date in a 52-wide column, its title on one line
// (elided when long) and an arrow; the whole row is the button.
class LifeMapEntryRow : public QAbstractButton {
    Q_OBJECT

public:
    explicit LifeMapEntryRow(const Entry& entry, QWidget* parent = nullptr);

    QUuid entryID() const { return m_id; }
    QString dateText() const { return m_date; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QUuid m_id;
    QString m_date;
};
