#include "platform/embedding/SentenceEmbedding.h"

#include "platform/embedding/FeatureHash.h"
#include "platform/embedding/TimeWords.h"
#include "platform/embedding/WordNet.h"

#include <QSet>
#include <algorithm>
#include <cmath>

namespace {

constexpr double kWordWeight = 1.0;
constexpr double kSenseWeight = 1.5; // all senses of a word together, broader ones included
constexpr double kNarrowerWeight = 0.25;
constexpr double kDerivedWeight = 1.0;
constexpr double kFurtherWeight = 0.2;   // two links away: broader than the broader or the derived
constexpr double kLemmaPairWeight = 1.5; // the senses of two words WordNet lists as one
constexpr double kPairWeight = 0.5;
// Two content words near each other, whatever stands between them and in either order ("bike ride
// with Dev" and "Dev and I went on a bike ride"): what a text says about whom, not only the words.
constexpr double kNearPairWeight = 1.0;
constexpr int kNearPairReach = 2; // content words after each
// A word WordNet does not know is most often a name ("Dev", "Tomás"), which tells texts apart more
// than any common word: it weighs as much as a known word with its senses together.
constexpr double kNameFactor = 2.0;
constexpr double kTrigramWeight = 0.25;
constexpr double kTimeWeight = 1.0;
constexpr double kFunctionWordFactor = 0.15;
// How fast a word weighs less the more often WordNet's tagged texts use it, so that the few telling
// words of a long text are not drowned by its common ones: a word met 600 times ("go") weighs about
// half as much as one never met ("canal"), one met 30 times ("dinner") about two thirds.
constexpr double kCommonWordScale = 6.0;

} // namespace

// Words that say little about what a text is about; they still count, only faintly.
bool SentenceEmbedding::isFunctionWord(const QString& word)
{
    static const QSet<QString> words = {
        QStringLiteral("a"),      QStringLiteral("an"),      QStringLiteral("and"),
        QStringLiteral("are"),    QStringLiteral("as"),      QStringLiteral("at"),
        QStringLiteral("be"),     QStringLiteral("but"),     QStringLiteral("by"),
        QStringLiteral("did"),    QStringLiteral("do"),      QStringLiteral("for"),
        QStringLiteral("from"),   QStringLiteral("had"),     QStringLiteral("has"),
        QStringLiteral("have"),   QStringLiteral("he"),      QStringLiteral("her"),
        QStringLiteral("his"),    QStringLiteral("i"),       QStringLiteral("if"),
        QStringLiteral("in"),     QStringLiteral("is"),      QStringLiteral("it"),
        QStringLiteral("its"),    QStringLiteral("me"),      QStringLiteral("my"),
        QStringLiteral("of"),     QStringLiteral("on"),      QStringLiteral("or"),
        QStringLiteral("our"),    QStringLiteral("she"),     QStringLiteral("so"),
        QStringLiteral("that"),   QStringLiteral("the"),     QStringLiteral("their"),
        QStringLiteral("them"),   QStringLiteral("then"),    QStringLiteral("there"),
        QStringLiteral("they"),   QStringLiteral("this"),    QStringLiteral("to"),
        QStringLiteral("up"),     QStringLiteral("was"),     QStringLiteral("we"),
        QStringLiteral("were"),   QStringLiteral("what"),    QStringLiteral("when"),
        QStringLiteral("which"),  QStringLiteral("with"),    QStringLiteral("you"),
        QStringLiteral("your"),   QStringLiteral("about"),   QStringLiteral("after"),
        QStringLiteral("again"),  QStringLiteral("all"),     QStringLiteral("am"),
        QStringLiteral("been"),   QStringLiteral("can"),     QStringLiteral("just"),
        QStringLiteral("along"),  QStringLiteral("beside"),  QStringLiteral("before"),
        QStringLiteral("around"), QStringLiteral("through"), QStringLiteral("over"),
        QStringLiteral("under"),  QStringLiteral("across"),  QStringLiteral("near"),
        QStringLiteral("during"), QStringLiteral("until"),   QStringLiteral("since"),
        QStringLiteral("while"),  QStringLiteral("because"), QStringLiteral("too"),
        QStringLiteral("also"),   QStringLiteral("really"),  QStringLiteral("how"),
        QStringLiteral("who"),    QStringLiteral("why"),     QStringLiteral("where"),
        QStringLiteral("here"),   QStringLiteral("could"),   QStringLiteral("should"),
        QStringLiteral("than"),   QStringLiteral("more"),    QStringLiteral("much"),
        QStringLiteral("any"),    QStringLiteral("not"),     QStringLiteral("no"),
        QStringLiteral("out"),    QStringLiteral("some"),    QStringLiteral("very"),
        QStringLiteral("will"),   QStringLiteral("would"),   QStringLiteral("into"),
    };
    return words.contains(word);
}

namespace {

// One feature, named by its parts one after the other: its hash picks the component, and one further
// bit of the hash its sign, so that colliding features cancel out on average instead of piling up.
// The parts are hashed in turn, never joined: a text's many features then cost no allocation.
void addFeature(std::vector<double>& components, std::initializer_list<QByteArrayView> parts, double weight)
{
    quint64 hash = fnv1a64(nullptr, 0);
    for (const QByteArrayView part : parts)
        hash = fnv1a64(part.data(), part.size(), hash);
    const auto index = std::size_t(hash % quint64(SentenceEmbedding::kDimension));
    const double sign = (hash >> 63) != 0 ? -1.0 : 1.0;
    components[index] += sign * weight;
}

} // namespace

SentenceEmbedding::SentenceEmbedding(const WordNet& lexicon) : m_lexicon(lexicon) {}

const SentenceEmbedding* SentenceEmbedding::english()
{
    static const SentenceEmbedding embedding(WordNet::shared());
    return &embedding;
}

QString SentenceEmbedding::version() const
{
    return m_lexicon.isAvailable() ? QStringLiteral("4 wordnet-3.0") : QStringLiteral("4");
}

QStringList SentenceEmbedding::words(const QString& text)
{
    QStringList result;
    QString current;
    const QString lower = text.toLower();
    for (const QChar c : lower) {
        if (c.isLetterOrNumber() || c.isMark() || c.isSurrogate()) {
            current.append(c);
        } else if (!current.isEmpty()) {
            result.append(current);
            current.clear();
        }
    }
    if (!current.isEmpty())
        result.append(current);
    return result;
}

namespace {

// How much a word WordNet met `occurrences` times says, from 1 down.
double specificity(int occurrences)
{
    return 1.0 / (1.0 + std::log1p(double(occurrences)) / kCommonWordScale);
}

// One group of senses, together weighing `total` (their squares summed), each in proportion to its
// own weight.
void addSenses(std::vector<double>& components, const QList<WordNet::Sense>& senses, double total)
{
    double squares = 0;
    for (const WordNet::Sense& sense : senses)
        squares += sense.weight * sense.weight;
    if (!(squares > 0))
        return;
    const double scale = total / std::sqrt(squares);
    for (const WordNet::Sense& sense : senses)
        addFeature(components, {"s:", sense.id}, sense.weight * scale);
}

void addAllSenses(std::vector<double>& components, const WordNet::Senses& senses, double total)
{
    addSenses(components, senses.senses + senses.broader, total);
    addSenses(components, senses.narrower, total * kNarrowerWeight / kSenseWeight);
    addSenses(components, senses.further, total * kFurtherWeight / kSenseWeight);
    addSenses(components, senses.derived, total * kDerivedWeight / kSenseWeight);
}

} // namespace

std::optional<std::vector<double>> SentenceEmbedding::vector(const QString& text) const
{
    const QStringList tokens = TimeWords::withDaysMeant(words(text));
    if (tokens.isEmpty())
        return std::nullopt;

    // Each word's senses, read once: the near pairs read those of the words that follow.
    struct Token {
        bool function = false;
        WordNet::Senses senses;
        double factor = 1;
        QByteArray utf8;
        QByteArray base; // the first base form, or the word itself when WordNet does not know it
    };
    std::vector<Token> read(std::size_t(tokens.size()));
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        Token& token = read[std::size_t(i)];
        token.function = isFunctionWord(tokens[i]);
        if (!token.function)
            token.senses = m_lexicon.senses(tokens[i]);
        token.factor = token.function ? kFunctionWordFactor : specificity(token.senses.occurrences);
        token.utf8 = tokens[i].toUtf8();
        token.base = token.senses.lemmas.isEmpty() ? token.utf8 : token.senses.lemmas.first().toUtf8();
    }

    std::vector<double> components(kDimension, 0.0);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& word = tokens[i];
        const Token& token = read[std::size_t(i)];
        const bool function = token.function;
        const WordNet::Senses& senses = token.senses;
        const double factor = token.factor;
        const bool name = m_lexicon.isAvailable() && !function && senses.lemmas.isEmpty();
        const QByteArray& utf8 = token.utf8;
        addFeature(components, {"w:", utf8}, kWordWeight * factor * (name ? kNameFactor : 1.0));
        for (const QByteArray& time : TimeWords::timesNamed(tokens, i))
            addFeature(components, {"d:", time}, kTimeWeight);
        if (i + 1 < tokens.size()) {
            const QString& next = tokens[i + 1];
            const bool nextFunction = read[std::size_t(i + 1)].function;
            const double pairFactor = nextFunction ? factor * kFunctionWordFactor : factor;
            addFeature(components, {"p:", utf8, " ", read[std::size_t(i + 1)].utf8},
                       kPairWeight * pairFactor);
            // Two words that are one lemma ("living room") mean what the lemma means.
            if (!function && !nextFunction) {
                const WordNet::Senses pair = m_lexicon.senses(word, next);
                if (!pair.senses.isEmpty())
                    addAllSenses(components, pair, kLemmaPairWeight * specificity(pair.occurrences));
            }
        }
        // The next content words, in a fixed order so that either order of the two gives the same
        // feature; the farther, the less.
        if (!function) {
            int reached = 0;
            for (std::size_t j = std::size_t(i) + 1; j < read.size() && reached < kNearPairReach; ++j) {
                const Token& other = read[j];
                if (other.function)
                    continue;
                ++reached;
                const bool before = token.base < other.base;
                addFeature(components,
                           {"c:", before ? token.base : other.base, " ", before ? other.base : token.base},
                           kNearPairWeight * std::min(factor, other.factor) / double(reached));
            }
        }
        // A word WordNet knows meets its other forms, its synonyms, the words just above and below
        // it and those derived from it through its base forms and senses; any other word meets its
        // neighbours through trigrams.
        if (!senses.lemmas.isEmpty()) {
            for (const QString& lemma : senses.lemmas) {
                if (lemma != word)
                    addFeature(components, {"w:", lemma.toUtf8()}, kWordWeight * factor);
            }
            addAllSenses(components, senses, kSenseWeight * factor);
            continue;
        }
        // Trigrams over code points, so a character outside the basic plane is never split.
        const QList<uint> points = (QLatin1Char('<') + word + QLatin1Char('>')).toUcs4();
        for (qsizetype j = 0; j + 3 <= points.size(); ++j) {
            const QByteArray trigram =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[j]), 3).toUtf8();
            addFeature(components, {"t:", trigram}, kTrigramWeight * factor);
        }
    }

    double squares = 0;
    for (const double value : components)
        squares += value * value;
    // Features may cancel out exactly; a zero vector cannot be normalised and says nothing.
    if (!(squares > 0))
        return std::nullopt;
    const double norm = std::sqrt(squares);
    for (double& value : components)
        value /= norm;
    return components;
}
