#pragma once

// The published Blowfish initial P-array and S-boxes (the four boxes one after the other).

#include <cstdint>

namespace devservice {

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[1024];

} // namespace devservice
