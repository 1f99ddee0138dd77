#include "model/Idea.h"

#include "model/IdeaStatus.h"

Idea::Idea(const QUuid& id, const QString& title, const QString& body, IdeaCapture capture,
           const QDateTime& createdAt)
    : Idea()
{
    const QString captureRaw = toRaw(capture);
    setId(id);
    setTitle(title);
    setSummary(QString());
    setBody(body);
    setStatusRaw(toRaw(IdeaStatus::New));
    setCaptureRaw(captureRaw);
    setCreatedAt(createdAt);
    setLastTouchedAt(createdAt);
    setLastMentionedAt(createdAt);
    setMentionCount(1);
    setRelatedIdeaIDs({});
    setQuestions({});
    setIsRevisit(false);
    setCombinedFromIDs({});
    setIsProcessed(false);
    // Never none, even for an empty body: an absent original marks an idea still to be upgraded.
    setOriginalText(body);
    setOriginalCreatedAt(createdAt);
    setOriginalSource(captureRaw);
}
