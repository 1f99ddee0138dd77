#include "platform/embedding/WordNet.h"

#include <QDir>
#include <algorithm>

namespace {

constexpr int kSensesPerPart = 5;
constexpr int kBroaderPerSense = 3;
constexpr double kBroaderFactor = 0.5;
// Below a sense lie many (every kind of coffee): a few of the first senses' are enough to meet a
// more specific word, and each weighs little.
constexpr int kNarrowedSenses = 2;
constexpr int kNarrowerPerSense = 12;
constexpr double kNarrowerFactor = 0.3;
constexpr double kDerivedFactor = 0.6;
// Words remembered at most: a journal's vocabulary fits many times over, and a look-up costs a few
// binary searches, so an odd flood of new words (a pasted text) only forgets, never grows for good.
constexpr qsizetype kRememberedWords = 50000;

struct PartFiles {
    char letter;
    const char* name;
    // WordNet's detachment rules: an ending and what replaces it, tried in this order.
    QList<std::pair<QByteArray, QByteArray>> endings;
};

const std::array<PartFiles, 3>& partFiles()
{
    static const std::array<PartFiles, 3> parts = {{
        {'n',
         "noun",
         {{"s", ""},
          {"ses", "s"},
          {"xes", "x"},
          {"zes", "z"},
          {"ches", "ch"},
          {"shes", "sh"},
          {"men", "man"},
          {"ies", "y"}}},
        {'v',
         "verb",
         {{"s", ""},
          {"ies", "y"},
          {"es", "e"},
          {"es", ""},
          {"ed", "e"},
          {"ed", ""},
          {"ing", "e"},
          {"ing", ""}}},
        {'a', "adj", {{"er", ""}, {"est", ""}, {"er", "e"}, {"est", "e"}}},
    }};
    return parts;
}

// Words WordNet could hold: plain lower-case letters (its lemmas are ASCII).
bool isPlainWord(const QString& word)
{
    if (word.size() < 2 || word.size() > 40)
        return false;
    return std::all_of(word.begin(), word.end(),
                       [](QChar c) { return c >= QLatin1Char('a') && c <= QLatin1Char('z'); });
}

QByteArrayView lineAt(QByteArrayView text, qsizetype start)
{
    const qsizetype end = text.indexOf('\n', start);
    return text.sliced(start, (end < 0 ? text.size() : end) - start);
}

QList<QByteArrayView> fields(QByteArrayView line)
{
    QList<QByteArrayView> result;
    qsizetype start = 0;
    while (start < line.size()) {
        qsizetype end = line.indexOf(' ', start);
        if (end < 0)
            end = line.size();
        if (end > start)
            result.append(line.sliced(start, end - start));
        start = end + 1;
    }
    return result;
}

int compareBytes(QByteArrayView a, QByteArrayView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Maps a file for the life of the lexicon; an empty view when it cannot.
QByteArrayView mapFile(std::unique_ptr<QFile>& file, const QString& path)
{
    file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly) || file->size() == 0)
        return {};
    const uchar* bytes = file->map(0, file->size());
    if (!bytes)
        return {};
    return QByteArrayView(reinterpret_cast<const char*>(bytes), file->size());
}

} // namespace

WordNet::WordNet(const QString& folder) : m_folder(folder)
{
    const QDir dir(folder);
    bool complete = true;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        Part& part = m_parts[i];
        const PartFiles& files = partFiles()[i];
        part.letter = files.letter;
        const QString name = QString::fromLatin1(files.name);
        part.index = mapFile(part.indexFile, dir.filePath(QStringLiteral("index.") + name));
        part.data = mapFile(part.dataFile, dir.filePath(QStringLiteral("data.") + name));
        complete = complete && !part.index.isEmpty() && !part.data.isEmpty();
        QFile exceptions(dir.filePath(name + QStringLiteral(".exc")));
        if (exceptions.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : exceptions.readAll().split('\n')) {
                QList<QByteArray> words = line.split(' ');
                words.removeAll(QByteArray());
                if (words.size() >= 2)
                    part.exceptions.insert(words.first(), words.mid(1));
            }
        }
    }
    m_available = complete;
}

WordNet::~WordNet() = default;

const WordNet& WordNet::shared()
{
    static const WordNet lexicon(QStringLiteral("/usr/share/wordnet"));
    return lexicon;
}

// Binary search over the sorted lines of an index file; the licence lines at its head begin with
// spaces and sort before every lemma.
QByteArrayView WordNet::indexLine(const Part& part, QByteArrayView lemma) const
{
    const QByteArrayView text = part.index;
    qsizetype low = 0;
    qsizetype high = text.size();
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        qsizetype start = middle;
        while (start > low && text[start - 1] != '\n')
            --start;
        const QByteArrayView line = lineAt(text, start);
        const qsizetype space = line.indexOf(' ');
        const QByteArrayView key = space < 0 ? line : line.first(space);
        const int order = line.startsWith(' ') ? -1 : compareBytes(key, lemma);
        if (order == 0)
            return line;
        if (order < 0)
            low = start + line.size() + 1;
        else
            high = start;
    }
    return {};
}

// The forms WordNet lists for a word in one part of speech, the most likely first: its exceptions
// ("slept" -> "sleep"), the word itself, then what the detachment rules give.
QList<QByteArray> WordNet::baseForms(const Part& part, const QByteArray& word) const
{
    QList<QByteArray> candidates = part.exceptions.value(word);
    candidates.append(word);
    for (const PartFiles& files : partFiles()) {
        if (files.letter != part.letter)
            continue;
        for (const auto& [ending, replacement] : files.endings) {
            if (word.size() > ending.size() && word.endsWith(ending))
                candidates.append(word.first(word.size() - ending.size()) + replacement);
        }
    }
    QList<QByteArray> found;
    for (const QByteArray& candidate : std::as_const(candidates)) {
        if (!found.contains(candidate) && !indexLine(part, candidate).isEmpty())
            found.append(candidate);
    }
    return found;
}

// Whether a word of a synset line ("Canal", "living_room", "able(a)") is this base form.
static bool isWordOf(QByteArrayView listed, const QByteArray& form)
{
    if (const qsizetype marker = listed.indexOf('('); marker >= 0)
        listed = listed.first(marker);
    if (listed.size() != form.size())
        return false;
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (QChar::toLower(uint(uchar(listed[i]))) != uint(uchar(form[i])))
            return false;
    }
    return true;
}

WordNet::Senses WordNet::lookUp(const QByteArray& word) const
{
    readCounts();
    Senses result;
    QList<QByteArray> allForms;
    for (const Part& part : m_parts) {
        const QList<QByteArray> forms = baseForms(part, word);
        if (forms.isEmpty())
            continue;
        for (const QByteArray& form : forms) {
            if (!result.lemmas.contains(QLatin1String(form)))
                result.lemmas.append(QString::fromLatin1(form));
            if (!allForms.contains(form))
                allForms.append(form);
        }
        // lemma pos synset_cnt p_cnt [ptr_symbol...] sense_cnt tagsense_cnt synset_offset...
        const QByteArray& form = forms.first();
        const QList<QByteArrayView> index = fields(indexLine(part, form));
        if (index.size() < 4)
            continue;
        const qsizetype synsets = index[2].toLongLong();
        const qsizetype firstOffset = 4 + index[3].toLongLong() + 2;
        for (qsizetype i = 0; i < std::min<qsizetype>(synsets, kSensesPerPart); ++i) {
            if (firstOffset + i >= index.size())
                break;
            const QByteArrayView offsetText = index[firstOffset + i];
            const double weight = 1.0 / (1.0 + 0.5 * double(i));
            result.senses.append({part.letter + offsetText.toByteArray(), weight});

            // offset lex_filenum ss_type w_cnt [word lex_id]... p_cnt [symbol offset pos source/target]...
            bool ok = false;
            const qsizetype at = offsetText.toLongLong(&ok);
            if (!ok || at < 0 || at >= part.data.size())
                continue;
            const QList<QByteArrayView> synset = fields(lineAt(part.data, at));
            if (synset.size() < 4)
                continue;
            const qsizetype wordCount = synset[3].toLongLong(nullptr, 16);
            const qsizetype pointersAt = 4 + 2 * wordCount;
            if (pointersAt >= synset.size())
                continue;
            // Derived forms are links between single words of two synsets: only this word's count.
            int wordNumber = 0;
            for (qsizetype w = 0; w < wordCount && 4 + 2 * w < pointersAt; ++w) {
                if (isWordOf(synset[4 + 2 * w], form)) {
                    wordNumber = int(w + 1);
                    break;
                }
            }
            const qsizetype pointers = synset[pointersAt].toLongLong();
            int broaderTaken = 0;
            int narrowerTaken = 0;
            for (qsizetype p = 0; p < pointers; ++p) {
                const qsizetype field = pointersAt + 1 + 4 * p;
                if (field + 3 >= synset.size())
                    break;
                const QByteArrayView symbol = synset[field];
                const char letter = synset[field + 2] == "s" ? 'a' : synset[field + 2].front();
                if (letter == 'r')
                    continue; // adverbs are not read
                const QByteArray id = letter + synset[field + 1].toByteArray();
                const bool broader = symbol == "@" || symbol == "@i" || (part.letter == 'a' && symbol == "&");
                if (broader) {
                    if (broaderTaken++ < kBroaderPerSense)
                        result.broader.append({id, weight * kBroaderFactor});
                    continue;
                }
                if (symbol == "~" || symbol == "~i") {
                    if (i < kNarrowedSenses && narrowerTaken++ < kNarrowerPerSense)
                        result.narrower.append({id, weight * kNarrowerFactor});
                    continue;
                }
                // A derived word ("restlessness" of "restless"), a pertainym ("spine" of "spinal")
                // or the attribute an adjective gives a value of ("pride" of "proud").
                const bool attribute = symbol == "=";
                if (symbol == "+" || symbol == "\\" || attribute) {
                    const int source = int(synset[field + 3].first(2).toInt(nullptr, 16));
                    if (source != wordNumber && !attribute)
                        continue;
                    result.derived.append({id, weight * kDerivedFactor});
                }
            }
        }
    }
    result.occurrences = occurrences(allForms);
    return result;
}

// How often WordNet's tagged texts used each word, from cntlist.rev ("sense_key sense_number
// tag_count", the key beginning "lemma%"), read once.
void WordNet::readCounts() const
{
    std::call_once(m_countsRead, [this] {
        QFile file(QDir(m_folder).filePath(QStringLiteral("cntlist.rev")));
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const qsizetype percent = line.indexOf('%');
            const qsizetype space = line.lastIndexOf(' ');
            if (percent > 0 && space > percent)
                m_counts[line.first(percent)] += line.sliced(space + 1).toInt();
        }
    });
}

int WordNet::occurrences(const QList<QByteArray>& lemmas) const
{
    int most = 0;
    for (const QByteArray& lemma : lemmas)
        most = std::max(most, m_counts.value(lemma));
    return most;
}

WordNet::Senses WordNet::remembered(const QString& key, const QByteArray& word) const
{
    std::lock_guard guard(m_lock);
    if (const auto found = m_known.constFind(key); found != m_known.cend())
        return *found;
    Senses result = lookUp(word);
    if (m_known.size() >= kRememberedWords)
        m_known.clear();
    m_known.insert(key, result);
    return result;
}

WordNet::Senses WordNet::senses(const QString& word) const
{
    if (!m_available || !isPlainWord(word))
        return {};
    return remembered(word, word.toLatin1());
}

WordNet::Senses WordNet::senses(const QString& first, const QString& second) const
{
    if (!m_available || !isPlainWord(first) || !isPlainWord(second))
        return {};
    return remembered(first + QLatin1Char(' ') + second, first.toLatin1() + '_' + second.toLatin1());
}

bool WordNet::related(const QString& a, const QString& b) const
{
    if (a == b)
        return true;
    const Senses first = senses(a);
    const Senses second = senses(b);
    for (const QString& lemma : first.lemmas) {
        if (second.lemmas.contains(lemma))
            return true;
    }
    const auto holds = [](const QList<Sense>& list, const QByteArray& id) {
        return std::any_of(list.begin(), list.end(), [&id](const Sense& sense) { return sense.id == id; });
    };
    for (const Sense& sense : first.senses) {
        if (holds(second.senses, sense.id) || holds(second.broader, sense.id))
            return true;
    }
    return std::any_of(second.senses.begin(), second.senses.end(),
                       [&](const Sense& sense) { return holds(first.broader, sense.id); });
}
