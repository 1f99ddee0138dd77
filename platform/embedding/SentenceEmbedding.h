#pragma once

#include "platform/embedding/Embedding.h"

#include <QStringList>

class WordNet;

// A deterministic English sentence embedding built from hashed features: every word and every pair of
// neighbouring words add a signed weight to one of `kDimension` components, chosen by FNV-1a over the
// feature's UTF-8 bytes. A word WordNet knows also adds its base forms, its most common senses and,
// weighted lower, the senses right above and a few right below them and those of the words derived
// from it, so that texts saying the same thing in other words ("cycle beside the waterway", "bike
// ride along the canal"; "restlessness", "felt restless") land close together; two words WordNet
// lists as one ("living room") add the senses of that lemma. A word it does not know (a name, a typo)
// adds the character trigrams of the word with its boundaries instead. Days and parts of the day add
// the times they name ("Saturday" the weekend, "dinner" the evening). Common function words weigh
// little, and every other word the less the more common it is, so that a long text's few telling
// words count. The result is L2-normalised; the same text gives the same vector on
// every run and machine (WordNet 3.0 is a fixed release).
//
// A text without any letter or digit has no vector.
class SentenceEmbedding : public Embedding {
public:
    static constexpr int kDimension = 1024;

    explicit SentenceEmbedding(const WordNet& lexicon);

    // The process's English embedding, over the system's WordNet; always available here.
    static const SentenceEmbedding* english();

    int dimension() const override { return kDimension; }
    // Changes whenever a text may get another vector. Without the WordNet files the vectors are
    // others, and so is the version.
    QString version() const override;
    std::optional<std::vector<double>> vector(const QString& text) const override;

    // The lower-cased words of a text: runs of letters, marks and digits.
    static QStringList words(const QString& text);
    // Whether a lower-cased word is one of the common words that say little about a text ("the",
    // "with", "my"); such words weigh little.
    static bool isFunctionWord(const QString& word);

private:
    const WordNet& m_lexicon;
};
