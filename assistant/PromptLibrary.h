#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// Prompt templates shipped as Markdown files among the program's resources (resources/prompts/).
// They are returned exactly as stored, "{{placeholder}}" markers included: filling them in is the
// caller's business. Nothing is cached, so an edited file is read afresh on the next load.
namespace PromptLibrary {

// description() is a sentence that can be shown as it stands, naming the file.
class PromptError : public DescribedError {
public:
    enum class Kind {
        missing,    // there is no file of that name
        unreadable, // the file is there but could not be read, or is not UTF-8 text
    };

    PromptError(Kind kind, const QString& name);

    Kind kind() const { return m_kind; }
    // The name as the caller gave it, without ".md".
    QString name() const { return m_name; }

private:
    Kind m_kind;
    QString m_name;
};

// The folder the program's own prompts are compiled into: ":/prompts".
QString defaultFolder();

// The whole text of `<folder>/<name>.md` (`name` without extension; a name that already ends in ".md"
// gets a second one). Throws PromptError. Safe from any thread.
QString load(const QString& name, const QString& folder = defaultFolder());

} // namespace PromptLibrary
