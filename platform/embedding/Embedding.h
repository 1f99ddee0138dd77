#pragma once

#include <QDate>
#include <QString>
#include <optional>
#include <vector>

// Turns a text into a vector of one fixed length, or reports that it cannot. Implementations hold no
// changing state, so one object may serve every caller on any thread.
class Embedding {
public:
    virtual ~Embedding() = default;

    virtual int dimension() const = 0;
    // Names the vectors this embedding gives: two embeddings of one version give every text the same
    // vector, so vectors stored under another version must be made again.
    virtual QString version() const = 0;
    // The vector of `text`, `dimension()` finite components; nothing when the text has nothing to embed.
    virtual std::optional<std::vector<double>> vector(const QString& text) const = 0;
    // The vector of a text of the journal written on `day`, which may also carry what the day is, so
    // that a question naming the day in other words finds it; nothing when the text has nothing to
    // embed, whatever the day.
    virtual std::optional<std::vector<double>> vectorOnDay(const QString& text, const QDate& day) const
    {
        Q_UNUSED(day);
        return vector(text);
    }
    // Whether vectorOnDay() gives a text other vectors on other days, so that a text whose day
    // changes must be embedded again.
    virtual bool carriesDays() const { return false; }
    // The vector of a question asked on `today` (invalid when not known), which may also carry the
    // days and periods the question names, relative ones resolved against `today`.
    virtual std::optional<std::vector<double>> questionVector(const QString& question,
                                                              const QDate& today) const
    {
        Q_UNUSED(today);
        return vector(question);
    }
};
