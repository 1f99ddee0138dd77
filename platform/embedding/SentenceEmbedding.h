#pragma once

#include "platform/embedding/Embedding.h"

#include <QStringList>

// A deterministic English sentence embedding built from hashed features: every word, every pair of
// neighbouring words and the character trigrams of every word (with its boundaries) add a signed
// weight to one of `kDimension` components, chosen by FNV-1a over the feature's UTF-8 bytes. Common
// function words weigh little, so texts about the same things land close together. The result is
// L2-normalised; the same text gives the same vector on every run and machine.
//
// A text without any letter or digit has no vector.
class SentenceEmbedding : public Embedding {
public:
    static constexpr int kDimension = 256;

    // The process's English embedding; always available here.
    static const SentenceEmbedding* english();

    int dimension() const override { return kDimension; }
    std::optional<std::vector<double>> vector(const QString& text) const override;

    // The lower-cased words of a text: runs of letters, marks and digits.
    static QStringList words(const QString& text);
};
