#pragma once

#include "kit/HUDBackground.h"
#include "tests/support/TestSupport.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Pictures of screens for people to judge. The same test runs offscreen and under Xvfb
// (test_ScreenPictures_xvfb), and each picture's file name says which: "<name>-offscreen.png",
// "<name>-xcb.png".
namespace ScreenPicture {

// The window as drawn: a grab of the widget offscreen; on a real display server, what the screen shows.
inline QImage capture(QWidget& window)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return window.grab().toImage();
    return window.screen()->grabWindow(window.winId()).toImage();
}

inline QString outputFile(const QString& name)
{
    return testOutputPath(name + QLatin1Char('-') + QGuiApplication::platformName() + QStringLiteral(".png"));
}

// A window of `size` with the HUD backdrop and `content` inset by `margin`, shown and exposed.
inline std::unique_ptr<HUDBackground> stage(QWidget* content, const QSize& size, int margin = 32)
{
    auto backdrop = std::make_unique<HUDBackground>();
    auto* layout = new QVBoxLayout(backdrop.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->addWidget(content);
    layout->addStretch(1);
    backdrop->resize(size);
    backdrop->show();
    if (!QTest::qWaitForWindowExposed(backdrop.get()))
        return nullptr;
    // Layouts settle and glyphs load before the picture is taken.
    QTest::qWait(50);
    return backdrop;
}

// Captures `window` into the picture `name`; the image when it was written, else a null image.
inline QImage save(QWidget& window, const QString& name)
{
    const QImage image = capture(window);
    return image.save(outputFile(name)) ? image : QImage();
}

} // namespace ScreenPicture
