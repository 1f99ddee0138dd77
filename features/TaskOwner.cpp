#include "features/TaskOwner.h"

#include "features/MacAI.h"
#include "features/MacAICache.h"
#include "model/TodoItem.h"

#include <QStringList>
#include <array>
#include <utility>
#include <vector>

namespace {

const QStringList assistantWords{
    QStringLiteral("write"),    QStringLiteral("draft"),  QStringLiteral("compare"),
    QStringLiteral("research"), QStringLiteral("plan"),   QStringLiteral("summar"),
    QStringLiteral("outline"),  QStringLiteral("design"), QStringLiteral("find"),
    QStringLiteral("list"),     QStringLiteral("menu"),   QStringLiteral("case study"),
    QStringLiteral("notes"),    QStringLiteral("brief"),  QStringLiteral("analyse"),
    QStringLiteral("analyze"),  QStringLiteral("copy"),   QStringLiteral("script"),
};

const QStringList assistWords{
    QStringLiteral("send"),     QStringLiteral("reply"),    QStringLiteral("email"),
    QStringLiteral("message"),  QStringLiteral("text "),    QStringLiteral("invoice"),
    QStringLiteral("update"),   QStringLiteral("prepare"),  QStringLiteral("review"),
    QStringLiteral("organise"), QStringLiteral("organize"),
};

// The keywords by their first two letters, so that one pass over a title of any length finds them:
// at each place only the few keywords starting with its two letters are tried.
class KeywordIndex {
public:
    KeywordIndex()
    {
        for (const QString& word : assistantWords)
            add(word, true);
        for (const QString& word : assistWords)
            add(word, false);
    }

    // claude when the text holds an assistant word, else assist when it holds an assist word. The
    // words are ASCII, so a letter's case is folded only where a word is tried, and the title is
    // neither copied nor lower-cased as a whole (no other letter lower-cases into a word's letters).
    TaskOwner find(QStringView text) const
    {
        bool assist = false;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            const char16_t first = folded(text[i].unicode());
            const char16_t second = folded(text[i + 1].unicode());
            if (first >= 128 || second >= 128)
                continue;
            const quint8 bucket = m_buckets[size_t(first * 128 + second)];
            if (bucket == 0)
                continue;
            for (const auto& [word, assistant] : m_words[bucket - 1]) {
                if (!startsWithFolded(text.sliced(i), word))
                    continue;
                if (assistant)
                    return TaskOwner::claude;
                assist = true;
            }
        }
        return assist ? TaskOwner::assist : TaskOwner::you;
    }

private:
    void add(const QString& word, bool assistant)
    {
        quint8& bucket = m_buckets[size_t(word.at(0).unicode() * 128 + word.at(1).unicode())];
        if (bucket == 0) {
            m_words.emplace_back();
            bucket = quint8(m_words.size());
        }
        m_words[bucket - 1].emplace_back(word, assistant);
    }

    static constexpr char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

    static bool startsWithFolded(QStringView text, const QString& word)
    {
        if (text.size() < word.size())
            return false;
        for (qsizetype i = 0; i < word.size(); ++i) {
            if (folded(text[i].unicode()) != word[i].unicode())
                return false;
        }
        return true;
    }

    std::array<quint8, 128 * 128> m_buckets{};
    std::vector<std::vector<std::pair<QString, bool>>> m_words;
};

} // namespace

TaskOwner TaskOwner::fromKeywords(const QString& title)
{
    static const KeywordIndex keywords;
    return keywords.find(title);
}

TaskOwner TaskOwner::of(const TodoItem& todo)
{
    return of(todo.id(), todo.title());
}

TaskOwner TaskOwner::of(const QUuid& id, const QString& title)
{
    const MacAICache::Owners& owners = MacAICache::shared().owners();
    const auto verdict = owners.constFind(MacAI::todoKey(id));
    if (verdict != owners.cend()) {
        if (const std::optional<TaskOwner> owner = fromRawValue(*verdict))
            return *owner;
    }
    return fromKeywords(title);
}
