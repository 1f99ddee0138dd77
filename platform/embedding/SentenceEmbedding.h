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
// the times they name ("Saturday" the weekend, "dinner" the evening). A text of the journal also
// carries what its day is (its date, weekday, month, season, holiday: CalendarDays), a question the
// days and periods it names, so that "yesterday" or "the colder months" meet the entries of those
// days. The days have components of their own, so that they never blur a text's words; a date a
// question names weighs most of it (the question is about that day), a period many days share
// ("Sunday", "winter") only tips the balance between texts that say alike. Common function words
// weigh little, and every other word the less the more common it is, so that a long text's few telling
// words count. The result is L2-normalised; the same text gives the same vector on every run and
// machine (WordNet 3.0 is a fixed release).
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
    bool carriesDays() const override { return true; }
    std::optional<std::vector<double>> vectorOnDay(const QString& text, const QDate& day) const override;
    std::optional<std::vector<double>> questionVector(const QString& question,
                                                      const QDate& today) const override;

    // The lower-cased words of a text: runs of letters, marks and digits.
    static QStringList words(const QString& text);
    // Whether a lower-cased word is one of the common words that say little about a text ("the",
    // "with", "my"); such words weigh little.
    static bool isFunctionWord(const QString& word);

private:
    // The text's features, not normalised; empty when it has no word.
    std::vector<double> features(const QStringList& tokens) const;

    const WordNet& m_lexicon;
};
