#pragma once

#include <QList>
#include <QUuid>
#include <random>

// The seed tool's only source of chance. Built on std::mt19937_64, whose sequence the standard fixes,
// with its own arithmetic on top (the standard distributions differ between libraries), so one seed
// gives the same journal everywhere. Identifiers come from it too.
class SeedRandom {
public:
    explicit SeedRandom(quint64 seed) : m_engine(seed) {}

    quint64 next() { return m_engine(); }
    // Uniform in [low, high], both included.
    int between(int low, int high);
    // Uniform in [0, 1).
    double unit();
    double between(double low, double high) { return low + (high - low) * unit(); }
    bool chance(double probability) { return unit() < probability; }
    // A version-4 UUID made of the generator's bits.
    QUuid uuid();

    template <typename T> const T& pick(const QList<T>& items)
    {
        return items[between(0, int(items.size()) - 1)];
    }

    // Up to count distinct items, in the order drawn.
    template <typename T> QList<T> sample(QList<T> items, int count)
    {
        QList<T> picked;
        while (count-- > 0 && !items.isEmpty())
            picked.append(items.takeAt(between(0, int(items.size()) - 1)));
        return picked;
    }

private:
    std::mt19937_64 m_engine;
};
