#pragma once

#include "screens/logic/ProjectRows.h"

#include <QWidget>

// One project of the projects panel: a colour dot, the name, "N open · N claude", and under them a
// thin glowing bar of the share done. The widget keeps glowPadding() free around it for the bar's
// glow; place it with a BleedLayout.
class ProjectRowView : public QWidget {
    Q_OBJECT

public:
    explicit ProjectRowView(const ProjectRow& row, QWidget* parent = nullptr);

    const ProjectRow& row() const { return m_row; }
    // The counts as written (the display shows them in capitals).
    QString countsText() const;

    static int glowPadding();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int headHeight() const;

    ProjectRow m_row;
};
