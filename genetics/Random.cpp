#include "genetics/Random.h"

namespace zorvalinth::genetics::detail {
namespace {

constexpr uint64_t kGoldenGamma = 0x9E3779B97F4A7C15ull;

} // namespace

double unitDraw(Rng& rng) {
    return static_cast<double>(rng.next64() >> 11) * 0x1.0p-53;
}

double uniformReal(Rng& rng, double a, double b) {
    return a + unitDraw(rng) * (b - a);
}

bool chance(Rng& rng, double p) {
    return unitDraw(rng) < p;
}

int randomSign(Rng& rng) {
    return unitDraw(rng) < 0.5 ? 1 : -1;
}

int uniformInt(Rng& rng, int a, int b) {
    if (b < a) return a;
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - a) + 1; // 1 .. 2^32
    if (span == (uint64_t{1} << 32))
        return static_cast<int>(static_cast<int64_t>(a) + (rng.next64() & 0xFFFFFFFFu));
    unsigned __int128 product = static_cast<unsigned __int128>(rng.next64()) * span;
    auto low = static_cast<uint64_t>(product);
    if (low < span) {
        const uint64_t threshold = (0 - span) % span; // (2^64 - span) mod span
        while (low < threshold) {
            product = static_cast<unsigned __int128>(rng.next64()) * span;
            low = static_cast<uint64_t>(product);
        }
    }
    return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(product >> 64));
}

int weightedPick(Rng& rng, const std::vector<double>& weights) {
    const auto positive = [](double w) { return w > 0.0 ? w : 0.0; }; // NaN gives 0
    double total = 0.0;
    for (double w : weights)
        total += positive(w);
    if (!(total > 0.0)) return -1;
    double r = unitDraw(rng) * total;
    for (size_t i = 0; i < weights.size(); ++i) {
        r -= positive(weights[i]);
        if (r <= 0.0) return static_cast<int>(i);
    }
    return static_cast<int>(weights.size()) - 1; // rounding left a remainder
}

uint64_t mixSeed(uint64_t x) noexcept {
    uint64_t z = x + kGoldenGamma;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint64_t childSeed(uint64_t parentSeed, int index) noexcept {
    return mixSeed(parentSeed + static_cast<uint64_t>(index + 1) * kGoldenGamma);
}

uint64_t regrownTreeSeed(uint64_t nodeSeed) noexcept {
    return mixSeed(nodeSeed ^ 0xD1B54A32D192ED03ull);
}

uint64_t sequencerFillSeed(uint64_t childSeed) noexcept {
    return mixSeed(childSeed ^ 0x5EEDull);
}

} // namespace zorvalinth::genetics::detail
