#pragma once

#include <QProxyStyle>

// Fusion, which follows the palette everywhere (menus and dialogs are dark like the windows), with one
// difference: the overflow arrows of menu and tool bars are drawn here. Fusion looks them up in the
// desktop's icon theme, and the window's menu bar asks for one as it is made: that look-up loaded the
// icon and image plugins before the first frame, though the two menus never overflow.
class ApplicationStyle : public QProxyStyle {
    Q_OBJECT

public:
    ApplicationStyle();

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;
};
