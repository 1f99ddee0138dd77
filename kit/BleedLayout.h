#pragma once

#include <QLayout>
#include <memory>

// Lays out one glowing widget by what shows of it: the widget keeps `bleed` free on every side for
// its glow, and this layout places it so that the visible part fills the space given, the glow
// spilling over the neighbours' empty space. Keeps the sheets' padding and spacing true for
// prominent buttons, panels and glowing texts. Empty while the widget is hidden. The parent widget
// must leave room for the spill at its edges.
class BleedLayout : public QLayout {
    Q_OBJECT

public:
    BleedLayout(QWidget* widget, int bleed, Qt::Alignment alignment = {});
    ~BleedLayout() override;

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    QSize visible(const QSize& whole) const;

    std::unique_ptr<QLayoutItem> m_item;
    int m_bleed;
};
