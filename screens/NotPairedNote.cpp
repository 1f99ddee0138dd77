/*
 * Lays out a symbol, a sentence and a button in one row and draws a thin frame around them. The
 * sentence is composed once, in the constructor, and a click runs pair(), which changes only the
 * shared app state. That state is held by reference, so it must outlive the widget.
 */
#include "screens/NotPairedNote.h"

#include "kit/BleedLayout.h"
#include "kit/HUDButton.h"
#include "kit/SheetText.h"
#include "kit/SymbolIcons.h"
#include "kit/Theme.h"
#include "state/MacAppState.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {

constexpr int kNotPairedNoteInset = 12;
constexpr int kSymbolSize = 18;

} // namespace

NotPairedNote::NotPairedNote(const QString& what, MacAppState& state, QWidget* parent)
    : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("notPairedNote"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(kNotPairedNoteInset, kNotPairedNoteInset, kNotPairedNoteInset,
                            kNotPairedNoteInset);
    row->setSpacing(12);

    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("notPairedSymbol"));
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("iphone.and.arrow.forward"), kSymbolSize,
                                          Theme::amber(), devicePixelRatioF()));
    // The pixmap is made for the screen's pixel ratio, but the label stays 18 logical pixels
    // square on every screen.
    symbol->setFixedSize(kSymbolSize, kSymbolSize);
    row->addWidget(symbol, 0, Qt::AlignVCenter);

    m_text = SheetText::label(sentence(what), SheetText::systemFont(13), Theme::ink2());
    m_text->setObjectName(QStringLiteral("notPairedText"));
    m_text->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch of 1 gives the sentence all the width that the symbol and the button leave over.
    row->addWidget(m_text, 1, Qt::AlignVCenter);

    m_pairButton = new HUDButton(QStringLiteral("Pair"), true, Theme::cyan());
    m_pairButton->setObjectName(QStringLiteral("pairButton"));
    connect(m_pairButton, &QPushButton::clicked, this, &NotPairedNote::pair);
    // The glow spills into the note's own inset, which is wider than the glow.
    row->addLayout(new BleedLayout(m_pairButton, m_pairButton->buttonStyle().bleed(), Qt::AlignVCenter));

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString NotPairedNote::sentence(const QString& what)
{
    return what +
           QStringLiteral(
               " uses Claude through your Quorvel account. Pair this computer with your iPhone first.");
}

void NotPairedNote::pair()
{
    m_state.setShowSettings(true);
}

void NotPairedNote::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(QPen(Theme::withOpacity(Theme::amber(), 0.4), 1));
    painter.setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the path is moved in by half a pixel. In a widget
    // 200 wide it runs from 0.5 to 199.5 and covers the outermost pixels whole.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
