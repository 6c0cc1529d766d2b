#pragma once

// The first unit draws of a few seeds of the breeding generator, computed independently of the
// code under test, so that step tests can state their results by hand.

#include "genetics/Random.h"

#include <cstdint>

namespace genetics_test {

struct Script {
    uint64_t seed;
    double u[6];
};

// s = +1 where u < 0.5.
inline constexpr Script kSeed1{1,
                               {0.13387664401253263, 0.13640703636619722, 0.4512149038445381,
                                0.02102422841672702, 0.35089811378291946, 0.9113580479111768}};
inline constexpr Script kSeed2{2,
                               {0.9036040261939943, 0.8502361395758099, 0.7838204654021481,
                                0.9253171001154078, 0.2529036641744059, 0.13588582453786158}};
inline constexpr Script kSeed11{11,
                                {0.16571311260445665, 0.7734258561534393, 0.3780251992676509,
                                 0.6986280864961495, 0.05870888342114344, 0.28398493221967025}};
inline constexpr Script kSeed42{42,
                                {0.755155532954539, 0.6390313938546974, 0.7521452007480266,
                                 0.13627268363243705, 0.9032689664283783, 0.09406831176283703}};

// How many draws `rng` (seeded with `seed`) has taken, up to 8; -1 when none matches.
inline int drawsTaken(zorvalinth::genetics::detail::Rng& rng, uint64_t seed) {
    const uint64_t next = rng.next64();
    zorvalinth::genetics::detail::Rng reference(seed);
    for (int n = 0; n <= 8; ++n)
        if (reference.next64() == next) return n;
    return -1;
}

} // namespace genetics_test
