#pragma once

#include "features/TaskBrief.h"
#include "screens/TitledPanel.h"

#include <QUrl>
#include <QUuid>
#include <chrono>
#include <functional>

class BriefField;
class Entry;
class HUDButton;
class LineClampText;
class MacAICache;
class MacAppState;
class QLabel;
class TodoItem;

namespace store {
class ObservationTracker;
}

// The ready-to-paste brief of one to-do and what a person can do with it: copy the prompt, open it
// in the assistant's web chat, export it as Markdown, or have the assistant build (or rebuild) it.
// Without a to-do it shows a short invitation and no actions.
//
// The brief is TaskBrief::make of the to-do and the entry, made again whenever something it was made
// from changes (the to-do, its project, the entry, the cached owners and briefs, the briefs being
// built), never while painting. Handing the brief over (copying, or opening the web chat) is
// reported through `onSent`; the caller records it. A build goes on to the end and caches its brief
// even when the panel is closed meanwhile.
class BriefPanel : public TitledPanel {
    Q_OBJECT

public:
    using SentAction = std::function<void(const QUuid& todoID)>;
    // Opens `url` in the browser; false when it could not.
    using UrlOpener = std::function<bool(const QUrl& url)>;
    // Asks where to save a file, suggesting `path` (its folder and name); an empty path when the person
    // cancels.
    using SaveFileChooser = std::function<QString(QWidget* parent, const QString& path)>;

    // How long the copy button reads "Copied".
    static constexpr std::chrono::milliseconds kCopiedDuration{1500};

    BriefPanel(TodoItem* todo, const Entry* entry, SentAction onSent, MacAppState& state, MacAICache& cache,
               QWidget* parent = nullptr);
    BriefPanel(TodoItem* todo, const Entry* entry, SentAction onSent, MacAppState& state,
               QWidget* parent = nullptr);
    ~BriefPanel() override;

    // The to-do shown (nothing: the invitation) and the entry offered as context.
    void setTodo(TodoItem* todo, const Entry* entry);
    TodoItem* todo() const { return m_todo; }
    const Entry* entry() const { return m_entry; }

    // The brief shown; meaningful only with a to-do.
    const TaskBrief& brief() const { return m_brief; }
    // The header's meta text; empty without a to-do.
    QString subtitle() const;
    bool copied() const { return m_copied; }

    // The four actions; each works on the brief shown at the moment and does nothing without a to-do.
    void copyBrief();
    void openInAssistant();
    void exportBrief();
    void build();

    // What every panel opens addresses and chooses files with; nullptr restores the desktop's own.
    static void setUrlOpener(UrlOpener opener);
    static void setSaveFileChooser(SaveFileChooser chooser);

private:
    QWidget* buildContent();
    void refresh();
    void showCopied();

    TodoItem* m_todo;
    const Entry* m_entry;
    SentAction m_onSent;
    MacAppState& m_state;
    MacAICache& m_cache;
    bool m_copied = false;
    TaskBrief m_brief;
    store::ObservationTracker* m_tracker;

    QLabel* m_emptyText;
    QWidget* m_content;
    LineClampText* m_title;
    BriefField* m_goal;
    BriefField* m_doneLooksLike;
    QLabel* m_claudeSteps;
    QLabel* m_youSteps;
    HUDButton* m_copyButton;
    HUDButton* m_openButton;
    HUDButton* m_exportButton;
    HUDButton* m_buildButton;
};
