#pragma once

#include "features/AskTurn.h"

#include <QList>
#include <QString>
#include <optional>

// The turns of one ask conversation, apart from its widgets: which questions are taken, what each
// is sent with, and what the sheet lists. Turns are only ever appended, so a turn's index names it
// for as long as the conversation lasts.
class AskSession {
public:
    // A question taken: the new turn's index, the question as asked and every earlier turn (answered,
    // failed or not), oldest first.
    struct Submission {
        int index;
        QString question;
        QList<AskTurn> earlier;
    };

    // Takes `text` as a new waiting turn. Nothing when it is blank, while another question is being
    // answered, or while the assistant cannot be used: the caller then leaves the field as it is.
    std::optional<Submission> submit(const QString& text, bool available);
    // The answer or the failure's sentence for the turn at `index`; the conversation can take the
    // next question. Nothing for an index it never gave out.
    void complete(int index, std::optional<AskAnswer> answer, std::optional<QString> error);

    bool asking() const { return m_asking; }
    const QList<AskTurn>& turns() const { return m_turns; }
    // The turns as the sheet lists them: the newest at the top.
    QList<AskTurn> newestFirst() const;
    // The suggestions stand only before the first question.
    bool showsSuggestions() const { return m_turns.isEmpty(); }

private:
    QList<AskTurn> m_turns;
    bool m_asking = false;
};
