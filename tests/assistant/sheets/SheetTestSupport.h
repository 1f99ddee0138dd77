#pragma once

#include "kit/HUDButton.h"
#include "kit/SheetTitle.h"

#include <QLabel>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Every text a person can see in `root`: labels, headings and button captions of visible widgets.
inline QStringList visibleTexts(const QWidget* root)
{
    QStringList texts;
    for (const QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        else if (const auto* title = qobject_cast<const SheetTitle*>(widget))
            texts << title->text();
        else if (const auto* button = qobject_cast<const HUDButton*>(widget))
            texts << button->text();
    }
    return texts;
}

// Clicks a HUD button where a person would: on its body, not on its glow.
inline void clickButton(HUDButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton, {}, button->bodyRect().center());
}
