#pragma once

#include <cstdint>
#include <vector>

// One captured buffer, already in the two shapes its users want: the input's channel 0 as floats in
// -1...1 at the input's own rate (for the level meter) and 16 kHz mono 16-bit samples (for the
// recogniser).
struct AudioBuffer {
    std::vector<float> channel0;
    std::vector<int16_t> recognition;
};
