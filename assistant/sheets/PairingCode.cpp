/*
 * Prepares a pairing code for its three uses: the link, the text people read and the QR image.
 * Only the text for reading gets the extra space.
 */
#include "assistant/sheets/PairingCode.h"

#include "platform/qr/QrImage.h"

#include <QList>
#include <QTextBoundaryFinder>

namespace {

// Positions where one user-perceived character ends and the next begins, both ends included.
QList<qsizetype> graphemeBoundaries(const QString& text)
{
    QList<qsizetype> boundaries;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // Starts by recording 0; the finder returns -1 when no boundary is left.
    for (qsizetype at = 0; at != -1; at = finder.toNextBoundary())
        boundaries << at;
    return boundaries;
}

} // namespace

QString pairingLink(const QString& code)
{
    return QStringLiteral("quorvel://pair/") + code;
}

QString formatPairingCode(const QString& code)
{
    const QList<qsizetype> boundaries = graphemeBoundaries(code);
    // Eight characters have nine boundaries, both ends included. For "ABCD1234", boundary 4 is
    // index 4, giving "ABCD 1234"; with combining accents the index is larger, and the split still
    // falls between characters.
    if (boundaries.size() != 9)
        return code;
    const qsizetype middle = boundaries.at(4);
    return code.left(middle) + QLatin1Char(' ') + code.mid(middle);
}

QImage pairingQRImage(const QString& text)
{
    return qrImage(text, 10);
}
