#pragma once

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
};
