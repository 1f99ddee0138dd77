#include "features/QuestionNames.h"

#include "features/FoldedText.h"
#include "model/Entity.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "platform/embedding/WordNet.h"
#include "platform/store/Context.h"

#include <QHash>
#include <algorithm>

namespace QuestionNames {
namespace {

// The family words a person uses for one relation, the way an alias in the journal may read ("Mum",
// "Grandad"): a question saying "my mother" means the person known as "Mum". WordNet relates some of
// them, but not the familiar forms ("nan", "gran") nor a plural a question may use ("my parents").
// A word may stand for several relations ("parents", "kids").
bool sameKin(const QString& asked, const QString& nameWord)
{
    static const QHash<QString, QList<int>> kin = [] {
        const QList<QStringList> groups = {
            {"mother", "mum", "mom", "mam", "mama", "mamma", "mummy", "mommy", "parent", "parents"},
            {"father", "dad", "daddy", "papa", "parent", "parents"},
            {"grandmother", "grandma", "gran", "granny", "nan", "nana", "nanna", "grandparents"},
            {"grandfather", "grandad", "granddad", "grandpa", "gramps", "grandparents"},
            {"brother", "bro", "brothers", "sibling", "siblings"},
            {"sister", "sis", "sisters", "sibling", "siblings"},
            {"aunt", "auntie", "aunty", "aunts"},
            {"uncle", "uncles"},
            {"son", "sons", "child", "children", "kid", "kids"},
            {"daughter", "daughters", "child", "children", "kid", "kids"},
            {"wife", "husband", "partner", "spouse", "hubby"},
        };
        QHash<QString, QList<int>> table;
        for (qsizetype group = 0; group < groups.size(); ++group) {
            for (const QString& word : groups[group])
                table[word].append(int(group));
        }
        return table;
    }();
    const auto first = kin.constFind(asked);
    const auto second = kin.constFind(nameWord);
    if (first == kin.cend() || second == kin.cend())
        return false;
    return std::any_of(first->cbegin(), first->cend(), [&](int group) { return second->contains(group); });
}

// Words that stand for nothing of their own in a question or in a name ("the shed", "new job").
bool saysLittle(const QString& word)
{
    return word.size() < 3 || SentenceEmbedding::isFunctionWord(word);
}

} // namespace

QString withNamesMeant(const QString& question, store::Context& context)
{
    QStringList asked;
    // Folded on both sides: "Tomas" means the person called "Tomás".
    for (const QString& word : SentenceEmbedding::words(FoldedText::of(question))) {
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
            for (const QString& nameWord : SentenceEmbedding::words(FoldedText::of(name))) {
                if (saysLittle(nameWord))
                    continue;
                named = named || std::any_of(asked.cbegin(), asked.cend(), [&](const QString& word) {
                            return sameKin(word, nameWord) || lexicon.related(word, nameWord);
                        });
            }
        }
        if (named)
            meant += names;
    }
    return meant.isEmpty() ? question : question + QLatin1Char(' ') + meant.join(QLatin1Char(' '));
}

} // namespace QuestionNames
