#include "platform/embedding/SentenceEmbedding.h"

#include "platform/embedding/CalendarDays.h"
#include "platform/embedding/FeatureHash.h"
#include "platform/embedding/TimeWords.h"
#include "platform/embedding/WordNet.h"

#include <QSet>
#include <cmath>

namespace {

constexpr double kWordWeight = 1.0;
constexpr double kSenseWeight = 1.5; // all senses of a word together, broader ones included
constexpr double kNarrowerWeight = 0.25;
constexpr double kDerivedWeight = 1.0;
constexpr double kLemmaPairWeight = 1.5; // the senses of two words WordNet lists as one
constexpr double kPairWeight = 0.5;
constexpr double kTrigramWeight = 0.25;
constexpr double kTimeWeight = 1.0;
constexpr double kFunctionWordFactor = 0.15;
// The components a text's words and senses share; the last ones are the days' own (CalendarDays).
constexpr int kTextComponents = SentenceEmbedding::kDimension - CalendarDays::kComponents;
// Each feature of a journal text's day, and of a day or period a question names, beside all of the
// text's own features together.
constexpr double kTextDayWeight = 0.6;
constexpr double kQuestionDayWeight = 4.0;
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

// One feature: its hash picks the component, and one further bit of the hash its sign, so that
// colliding features cancel out on average instead of piling up.
void addHashed(std::vector<double>& components, quint64 hash, double weight)
{
    const auto index = std::size_t(hash % quint64(SentenceEmbedding::kDimension));
    // The days' components are theirs alone, so that a day never adds to or takes from a word.
    if (index >= std::size_t(kTextComponents))
        return;
    const double sign = (hash >> 63) != 0 ? -1.0 : 1.0;
    components[index] += sign * weight;
}

void addFeature(std::vector<double>& components, const QByteArray& feature, double weight)
{
    addHashed(components, fnv1a64(feature), weight);
}

// A feature of a kind ("w:") and a name, hashed as if they were joined.
void addFeature(std::vector<double>& components, QByteArrayView kind, QByteArrayView name, double weight)
{
    addHashed(components, fnv1a64(kind, name), weight);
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
    return m_lexicon.isAvailable() ? QStringLiteral("5 wordnet-3.0") : QStringLiteral("5");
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
        addFeature(components, "s:", sense.id, sense.weight * scale);
}

void addAllSenses(std::vector<double>& components, const WordNet::Senses& senses, double total)
{
    addSenses(components, senses.senses + senses.broader, total);
    addSenses(components, senses.narrower, total * kNarrowerWeight / kSenseWeight);
    addSenses(components, senses.derived, total * kDerivedWeight / kSenseWeight);
}

} // namespace

std::vector<double> SentenceEmbedding::features(const QStringList& tokens) const
{
    if (tokens.isEmpty())
        return {};
    std::vector<double> components(kDimension, 0.0);
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const QString& word = tokens[i];
        const bool function = isFunctionWord(word);
        const WordNet::Senses senses = function ? WordNet::Senses{} : m_lexicon.senses(word);
        const double factor = function ? kFunctionWordFactor : specificity(senses.occurrences);
        const QByteArray utf8 = word.toUtf8();
        addFeature(components, "w:" + utf8, kWordWeight * factor);
        for (const QByteArray& time : TimeWords::timesNamed(tokens, i))
            addFeature(components, "d:" + time, kTimeWeight);
        if (i + 1 < tokens.size()) {
            const QString& next = tokens[i + 1];
            const bool nextFunction = isFunctionWord(next);
            const double pairFactor = nextFunction ? factor * kFunctionWordFactor : factor;
            addFeature(components, "p:" + utf8 + ' ' + next.toUtf8(), kPairWeight * pairFactor);
            // Two words that are one lemma ("living room") mean what the lemma means.
            if (!function && !nextFunction) {
                const WordNet::Senses pair = m_lexicon.senses(word, next);
                if (!pair.senses.isEmpty())
                    addAllSenses(components, pair, kLemmaPairWeight * specificity(pair.occurrences));
            }
        }
        // A word WordNet knows meets its other forms, its synonyms, the words just above and below
        // it and those derived from it through its base forms and senses; any other word meets its
        // neighbours through trigrams.
        if (!senses.lemmas.isEmpty()) {
            for (const QString& lemma : senses.lemmas) {
                if (lemma != word)
                    addFeature(components, "w:" + lemma.toUtf8(), kWordWeight * factor);
            }
            addAllSenses(components, senses, kSenseWeight * factor);
            continue;
        }
        // Trigrams over code points, so a character outside the basic plane is never split.
        const QList<uint> points = (QLatin1Char('<') + word + QLatin1Char('>')).toUcs4();
        for (qsizetype j = 0; j + 3 <= points.size(); ++j) {
            const QByteArray trigram =
                QString::fromUcs4(reinterpret_cast<const char32_t*>(&points[j]), 3).toUtf8();
            addFeature(components, "t:" + trigram, kTrigramWeight * factor);
        }
    }

    return components;
}

namespace {

// The days' features, each weighing `share` of what the text's own features weigh together, so that
// the day counts alike in a long text and a short one.
void addDays(std::vector<double>& components, const QList<CalendarDays::Feature>& days, double share)
{
    double squares = 0;
    for (const double value : components)
        squares += value * value;
    const double weight = share * std::sqrt(squares);
    for (const CalendarDays::Feature& day : days) {
        for (const CalendarDays::Component& component : CalendarDays::componentsOf(day))
            components[std::size_t(kTextComponents + component.index)] += component.weight * weight;
    }
}

std::optional<std::vector<double>> normalised(std::vector<double> components)
{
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

} // namespace

std::optional<std::vector<double>> SentenceEmbedding::vector(const QString& text) const
{
    return normalised(features(TimeWords::withDaysMeant(words(text))));
}

std::optional<std::vector<double>> SentenceEmbedding::vectorOnDay(const QString& text, const QDate& day) const
{
    std::vector<double> components = features(TimeWords::withDaysMeant(words(text)));
    if (components.empty())
        return std::nullopt;
    addDays(components, CalendarDays::ofDay(day), kTextDayWeight);
    return normalised(std::move(components));
}

std::optional<std::vector<double>> SentenceEmbedding::questionVector(const QString& question,
                                                                     const QDate& today) const
{
    const QStringList tokens = TimeWords::withDaysMeant(words(question));
    std::vector<double> components = features(tokens);
    if (components.empty())
        return std::nullopt;
    addDays(components, CalendarDays::namedIn(tokens, today), kQuestionDayWeight);
    return normalised(std::move(components));
}
