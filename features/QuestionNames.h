#pragma once

#include <QString>

namespace store {
class Context;
}

// The journal's own names, as a question means them: a word of the question that is a person's or a
// project's name or alias, or a word WordNet relates to one ("mother" to the alias "Mum"), brings that
// person's or project's name and all its aliases, so that "my mother" also looks for "Ruth"; family
// words count as one whatever their form ("my nan" means the person called "Gran"). Only the
// question's vector is made from this text: its keywords stay the question's own, since a flat bonus
// for every chunk that names the person would push aside the chunks that answer the question. Stored
// chunk vectors never see it, so they stay independent of the journal's content.
namespace QuestionNames {

// The question, followed by the names and aliases it means; the question alone when it means none or
// the people and projects cannot be read.
QString withNamesMeant(const QString& question, store::Context& context);

} // namespace QuestionNames
