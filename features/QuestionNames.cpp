#include "features/QuestionNames.h"

#include "model/Entity.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/embedding/WordNet.h"
#include "platform/store/Context.h"

namespace QuestionNames {
namespace {

// Words that stand for nothing of their own in a question or in a name ("the shed", "new job").
bool saysLittle(const QString& word)
{
    return word.size() < 3 || SentenceEmbedding::isFunctionWord(word);
}

} // namespace

QString withNamesMeant(const QString& question, store::Context& context)
{
    QStringList asked;
    for (const QString& word : SentenceEmbedding::words(question)) {
        if (!saysLittle(word))
            asked.append(word);
    }
    if (asked.isEmpty())
        return question;
    QList<Entity*> entities;
    try {
        entities = context.fetch<Entity>();
    } catch (const store::StoreError&) {
        return question;
    }
    const WordNet& lexicon = WordNet::shared();
    QStringList meant;
    for (Entity* entity : std::as_const(entities)) {
        const QStringList names = QStringList{entity->name()} + entity->aliases();
        bool named = false;
        for (const QString& name : names) {
            for (const QString& nameWord : SentenceEmbedding::words(name)) {
                if (saysLittle(nameWord))
                    continue;
                named = named || std::any_of(asked.cbegin(), asked.cend(), [&](const QString& word) {
                            return lexicon.related(word, nameWord);
                        });
            }
        }
        if (named)
            meant += names;
    }
    return meant.isEmpty() ? question : question + QLatin1Char(' ') + meant.join(QLatin1Char(' '));
}

} // namespace QuestionNames
