// The frequency-ratio steps of an operator in Ratio mode: weighted candidate ratios from the
// frequency-ratio list, picked once; the parameter holds the index of the ratio.

#include "genetics/Roles.h"
#include "genetics/ValueSteps.h"

#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

struct Candidates {
    std::vector<double> ratios;
    std::vector<double> weights;

    // Only ratios of the list can be stored.
    void offer(double ratio, double weight) {
        if (ratioIndexOf(ratio) < 0) return;
        ratios.push_back(ratio);
        weights.push_back(weight);
    }

    double pick(Rng& rng, int currentIndex) const {
        const int i = weightedPick(rng, weights);
        return i < 0 ? currentIndex : ratioIndexOf(ratios[static_cast<size_t>(i)]);
    }
};

bool nearWholeLog2(double r) {
    if (!std::isfinite(r) || r <= 0.0) return false;
    const double l = std::log2(r);
    return std::fabs(l - std::round(l)) <= 0.02;
}

} // namespace

ValueStep stepRatioCandidatesModulator(double r, double x, bool subActive, int op,
                                       int currentIndex) {
    return [=](Genome&, Rng& rng, double) {
        const double near = r <= 4.0 ? 3.0 : 2.0;
        struct Raw {
            double ratio, weight;
        };
        std::vector<Raw> raw{{2.0 * r, 4.0}, {r / 2.0, r / 2.0 == 0.5 ? 2.0 : 4.0}};
        if (!(subActive && op == 0)) { // keep the sub oscillator's octave anchor in place
            raw.push_back({r + 1.0, near});
            if (r - 1.0 >= 1.0) raw.push_back({r - 1.0, near});
        }
        for (double fixed : {1.0, 2.0, 3.0, 4.0})
            raw.push_back({fixed, 1.0});

        Candidates c;
        for (const Raw& candidate : raw) {
            if (std::fabs(candidate.ratio - r) < 1e-6) continue;
            if (candidate.ratio >= 8.0) {
                if (x > 2.0) continue; // high ratios into an already dense spectrum
                c.offer(candidate.ratio, candidate.weight / 2.0);
            } else {
                c.offer(candidate.ratio, candidate.weight);
            }
        }
        return static_cast<double>(c.pick(rng, currentIndex));
    };
}

ValueStep stepRatioCandidatesCarrier(double r, const Scales& scales, int currentIndex) {
    const double fifthWeight = scales.boldness + 1.0;
    return [=](Genome&, Rng& rng, double) {
        Candidates c;
        const auto offer = [&](double ratio, double weight) {
            if (ratio > 8.0 || std::fabs(ratio - r) <= 1e-6) return;
            c.offer(ratio, weight);
        };
        offer(2.0 * r, r < 4.0 ? 4.0 : 2.0);
        offer(r / 2.0, 4.0);
        if (nearWholeLog2(r)) offer(3.0 * r, fifthWeight);
        return static_cast<double>(c.pick(rng, currentIndex));
    };
}

} // namespace zorvalinth::genetics::detail
