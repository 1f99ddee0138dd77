#pragma once

#include <vector>

// One point of the core's particle field, on the unit sphere before the spin is added.
struct HoloParticle {
    double lat = 0;  // radians
    double lon = 0;  // radians
    double size = 0; // base diameter in logical pixels
    int hue = 0;     // 0 cyan, 1 ice, 2 amber
};

// The field of 680 particles: six spiral strands of 70, then a shell of 260. Built once, thread-safely,
// from a fixed seed, so it is the same on every run and shared by every core.
const std::vector<HoloParticle>& holoParticleField();
