#pragma once

#include "kit/SheetLayer.h"

#include <QObject>
#include <QPointer>

// A sheet a space raises over the whole window (the root's sheet host), not only over the space:
// a SheetLayer on the host that lives as long as the space that owns this object. The space
// decides when it opens and closes; Escape asks it to close through dismissRequested. When the
// space goes (another space chosen, the window closed), its sheet goes with it.
//
//     m_briefSheet = new SpaceSheet(sheetHost, this);
//     connect(m_briefSheet, &SpaceSheet::dismissRequested, this, [this] { setBriefFor({}); });
//     m_briefSheet->open(new BriefSheet(...));
class SpaceSheet : public QObject {
    Q_OBJECT

public:
    // `space` owns this object (as its QObject parent).
    SpaceSheet(QWidget& host, QWidget* space);
    ~SpaceSheet() override;

    // Shows `content` (taking ownership) in place of anything shown before.
    void open(QWidget* content);
    // Hides the sheet and deletes its content; nothing when it is closed.
    void close();
    bool isOpen() const;
    QWidget* content() const;
    SheetLayer* layer() const { return m_layer; }

signals:
    void dismissRequested();

private:
    QPointer<SheetLayer> m_layer;
};
