#pragma once

#include <QList>
#include <QString>

class Entry;

// Where the person's words went over the window: mentions of people (one row for all of them) and of
// each project, most mentioned first, as the attention bar and its legend show them.
namespace AttentionRows {

constexpr qsizetype kMaxRows = 5;
constexpr qreal kMinSegment = 4;
constexpr qreal kSegmentGap = 2;

struct Row {
    // "People", or the project's name. Two projects of one name are two rows of that name.
    QString name;
    qsizetype count = 0;
    // The colour asset it is drawn in: "amber" for people, the project's "project-" colour.
    QString colorAsset;
};

struct Rows {
    // At most five, most mentioned first; equal counts in the order of their first mention.
    QList<Row> rows;
    // The mentions of the rows kept (at least 1): what shares and widths are taken of, so that the
    // kept rows share the bar between them.
    qsizetype total = 1;
};

// Counts the mentions (tags with a linked entity) of `entries`, in entry order and each entry's tag
// order.
Rows attentionRows(const QList<Entry*>& entries);

// A segment's width in a bar `barWidth` wide: its part of the bar less the gap, at least 4.
qreal segmentWidth(qsizetype count, qsizetype total, qreal barWidth);

// "14%": the share truncated to a whole percent.
QString shareText(qsizetype count, qsizetype total);

} // namespace AttentionRows
