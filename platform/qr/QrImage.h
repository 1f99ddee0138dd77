#pragma once

#include <QImage>
#include <QString>

// The QR code of `text` (its UTF-8 bytes, error correction level M) as black modules on white, each
// module `scale` × `scale` pixels, surrounded by the standard quiet zone of four white modules so that
// it scans on any background. Draw it without smoothing to keep the module edges sharp.
// Returns a null image when the text does not fit in a QR code or `scale` is not
// between 1 and 100.
QImage qrImage(const QString& text, int scale = 10);
