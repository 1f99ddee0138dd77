#pragma once

#include "kit/HUDButtonStyle.h"

#include <QPushButton>

// A push button in the HUD look, its label optionally led by a symbol. A prominent button keeps a
// margin of style().bleed() around its body for the glow; clicks land only on the body. A disabled
// button is drawn dimmed.
class HUDButton : public QPushButton {
    Q_OBJECT

public:
    explicit HUDButton(const QString& text, bool prominent = false, const QColor& color = {},
                       QWidget* parent = nullptr);

    // An invalid colour stands for cyan.
    void setStyle(bool prominent, const QColor& color);
    const HUDButtonStyle& buttonStyle() const { return m_style; }
    // A SymbolIcons name drawn before the label in the label's colour; empty for none.
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    // Labels the button takes in turn ("Copy brief", "Copied"): it keeps the width of the widest, so
    // a change of label never moves or reflows what stands beside it.
    void setLabelsInTurn(const QStringList& labels);
    QRect bodyRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    HUDButtonStyle m_style;
    QString m_symbol;
    QStringList m_labelsInTurn;
};
