#pragma once

#include <QPointer>
#include <QWidget>

class MacAppState;
class PairingView;

// The pairing sheet presented inside a window: a layer over the whole of `host` that dims what lies
// beneath and holds a PairingView at its centre. It follows the host's size, takes the keyboard focus
// when shown, keeps clicks from the window beneath, and closes on "Cancel", "Done" or Escape by
// emitting closed(); whoever opened it then deletes it (deleting it stops the pairing attempt).
class PairingSheetLayer : public QWidget {
    Q_OBJECT

public:
    PairingSheetLayer(MacAppState& state, QWidget* host);
    ~PairingSheetLayer() override;

    PairingView* view() const { return m_view; }

signals:
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void follow();

    QPointer<QWidget> m_host;
    PairingView* m_view;
};
