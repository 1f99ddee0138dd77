#pragma once

#include "screens/TitledPanel.h"
#include "screens/logic/PeopleLoops.h"

class Entity;
class QVBoxLayout;
class Signal;

// The home screen's people and open loops: the three people mentioned last, each with the title of
// the latest entry that mentions them, then the first two loops; a hint when there is neither.
class PeopleLoopsPanel : public TitledPanel {
    Q_OBJECT

public:
    explicit PeopleLoopsPanel(QWidget* parent = nullptr);

    // `people`: the person entities in name order; `loops`: the open loops, newest first; `mentions`:
    // the last mentions as PeopleLoops::lastMentions() reads them, read here when not given. Throws
    // store::StoreError when they cannot be read. Without `complete` (the people still being read) the
    // hint for an empty panel is not shown.
    void setData(const QList<Entity*>& people, const QList<Signal*>& loops,
                 const QHash<qint64, PeopleLoops::LastMention>* mentions = nullptr, bool complete = true);

    // What the panel shows, line by line as displayed: names, entry titles, loops, the hint.
    QStringList shownTexts() const;

private:
    QWidget* m_rows;
    QVBoxLayout* m_layout;
};
