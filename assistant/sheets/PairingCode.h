#pragma once

#include <QImage>
#include <QString>

// The pairing link the phone opens: "quorvel://pair/" and the code exactly as the server sent it.
QString pairingLink(const QString& code);

// The code as people read it: a code of exactly eight characters (as people count them, so a letter
// with a combining accent is one) as two groups of four around one space; any other code unchanged.
QString formatPairingCode(const QString& code);

// The QR code of `text` with every module 10 × 10 pixels; a null image when none can be made.
QImage pairingQRImage(const QString& text);
