/*
 * Builds the particle field in two passes, jittered spiral strands and then an evenly spread
 * shell, and shares it by reference. Both passes draw from one generator, so adding, removing or
 * reordering a draw changes the particles after it.
 */
#include "kit/HoloParticles.h"

#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// Knuth's MMIX linear congruential generator; the top 53 bits of each state make a double in [0, 1).
class FieldRandom {
public:
    double next()
    {
        // Unsigned overflow wraps at 2^64, which is the generator's modulus, so no explicit
        // reduction is needed.
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return double(m_state >> 11) * 0x1.0p-53;
    }

private:
    std::uint64_t m_state = 0x9E3779B97F4A7C15ULL;
};

std::vector<HoloParticle> buildField()
{
    constexpr double pi = std::numbers::pi;
    FieldRandom random;
    std::vector<HoloParticle> field;
    field.reserve(680);
    for (int strand = 0; strand < 6; ++strand) {
        for (int j = 0; j < 70; ++j) {
            const double r1 = random.next();
            const double r2 = random.next();
            const double r3 = random.next();
            const double r4 = random.next();
            HoloParticle particle;
            // Runs from -1.35 at j = 0 to about 1.31 at j = 69, give or take 0.06, so strands stop
            // short of the poles.
            particle.lat = (2.0 * j / 70.0 - 1.0) * 1.35 + (r1 - 0.5) * 0.12;
            particle.lon = 4.2 * j / 70.0 + 2.0 * pi * strand / 6.0 + (r2 - 0.5) * 0.18;
            particle.size = 1.1 + 1.6 * r3;
            // The fifth draw happens only for particles that are not amber.
            if (r4 < 0.07)
                particle.hue = 2;
            else
                particle.hue = random.next() < 0.25 ? 1 : 0;
            field.push_back(particle);
        }
    }
    for (int k = 0; k < 260; ++k) {
        HoloParticle particle;
        // Equal steps in the sine cover equal areas of the sphere; the half step puts k = 0 at
        // about 1.48, just off the pole.
        particle.lat = std::asin(1.0 - 2.0 * (k + 0.5) / 260.0);
        particle.lon = 2.399963 * k;
        const double ra = random.next();
        const double rb = random.next();
        particle.size = 0.7 + ra;
        particle.hue = rb < 0.04 ? 2 : 0;
        field.push_back(particle);
    }
    return field;
}

} // namespace

const std::vector<HoloParticle>& holoParticleField()
{
    static const std::vector<HoloParticle> field = buildField();
    return field;
}
