#pragma once

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>
#include <mutex>

// English word senses read from the plain data files of WordNet 3.0 (Debian's wordnet-base): the base
// form of a word and its most common senses as a noun, a verb and an adjective, each with the senses
// right above it ("canal" lies under a sense of "waterway"), a few right below it ("espresso" under
// "coffee"), and the senses of the words derived from it ("restless" and "restlessness", "spinal"
// and "spine", "proud" and "pride"), so that other words for the same things can be told apart from unrelated
// ones. Two neighbouring words WordNet lists as one lemma ("living room") are looked up as one. The index and
// data files are mapped, not read: a word is found by a binary search of the sorted index, and its senses by
// their byte offsets in the data files, so opening costs next to nothing and only the words asked for are
// ever decoded. The files are a fixed release, so a word has the same senses on every machine. Safe from any
// thread.
class WordNet {
public:
    // A sense: a letter for the part of speech and the synset's offset in its data file ("n09476331").
    struct Sense {
        QByteArray id;
        double weight = 0; // the more common the sense, the heavier; broader senses weigh less
    };

    struct Senses {
        QStringList lemmas;    // its base forms ("slept" gives "sleep"); empty when the word is unknown
        QList<Sense> senses;   // the word's own senses, most common first, over every part of speech
        QList<Sense> broader;  // the senses right above those
        QList<Sense> narrower; // a few of the senses right below them
        QList<Sense> derived;  // the senses of the words derived from the word, or it from them
        // How often the word's senses were met in WordNet's tagged texts: the commoner the word, the
        // less it says about a text ("go", "day" against "canal").
        int occurrences = 0;
    };

    // Reads the files in `folder` (the index.*, data.* and *.exc files); without them every word is
    // unknown.
    explicit WordNet(const QString& folder);
    ~WordNet();

    // The lexicon of the process, from Debian's folder, opened on first use.
    static const WordNet& shared();

    bool isAvailable() const { return m_available; }

    // Of one lower-case word; remembered once looked up.
    Senses senses(const QString& word) const;
    // Of two neighbouring lower-case words that WordNet lists as one lemma ("living room", "railway
    // line"); nothing when it does not.
    Senses senses(const QString& first, const QString& second) const;

    // Whether two words may mean the same thing: the same base form, a sense in common, or a sense of
    // one right below a sense of the other ("mother" and "mum").
    bool related(const QString& a, const QString& b) const;

private:
    struct Part {
        char letter = 0;
        std::unique_ptr<QFile> indexFile;
        std::unique_ptr<QFile> dataFile;
        QByteArrayView index;
        QByteArrayView data;
        QHash<QByteArray, QList<QByteArray>> exceptions; // inflected form -> base forms
    };

    Senses lookUp(const QByteArray& word) const;
    Senses remembered(const QString& key, const QByteArray& word) const;
    void readCounts() const;
    int occurrences(const QList<QByteArray>& lemmas) const;
    QByteArrayView indexLine(const Part& part, QByteArrayView lemma) const;
    QList<QByteArray> baseForms(const Part& part, const QByteArray& word) const;

    bool m_available = false;
    std::array<Part, 3> m_parts; // noun, verb, adjective
    mutable std::mutex m_lock;
    mutable QHash<QString, Senses> m_known;
    QString m_folder;
    mutable std::once_flag m_countsRead;
    mutable QHash<QByteArray, int> m_counts; // lemma -> tagged occurrences over its senses
};
