/*
 * Keeps the list of turns and lets one question wait at a time: submit() closes the gate and
 * complete() opens it again.
 */
#include "screens/logic/AskSession.h"

#include <algorithm>

std::optional<AskSession::Submission> AskSession::submit(const QString& text, bool available)
{
    const QString question = text.trimmed();
    if (question.isEmpty() || m_asking || !available)
        return std::nullopt;
    // Built before the append: with two turns present, the index is 2 and the copied list leaves
    // out the new question.
    Submission submission{int(m_turns.size()), question, m_turns};
    AskTurn turn;
    turn.question = question;
    m_turns.append(turn);
    m_asking = true;
    return submission;
}

void AskSession::complete(int index, std::optional<AskAnswer> answer, std::optional<QString> error)
{
    if (index < 0 || index >= m_turns.size())
        return;
    AskTurn& turn = m_turns[index];
    turn.answer = std::move(answer);
    turn.error = std::move(error);
    m_asking = false;
}

QList<AskTurn> AskSession::newestFirst() const
{
    QList<AskTurn> turns = m_turns;
    std::reverse(turns.begin(), turns.end());
    return turns;
}
