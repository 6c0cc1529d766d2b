// The envelope module's picture as geometry: the curve through its three handles inside a
// rectangle, which handle a point grabs, and where a dragged handle puts the parameters. Pure.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <vector>

namespace zorvalinth {

// Shown 0..1 positions of the envelope's parameters and the two bends (0..1, 0.5 straight).
struct EnvelopePositions {
    double attack = 0;
    double decay = 0;
    double sustain = 0;
    double release = 0;
    double attackBend = 0.5;
    double fallBend = 0.5;
};

class EnvelopeCurve {
public:
    enum Handle { None = -1, Attack = 0, DecaySustain = 1, Release = 2 };
    // Offsets of the parameters from the envelope's first id.
    enum Offset { AttackOffset = 0, DecayOffset = 1, SustainOffset = 2, ReleaseOffset = 3 };
    // Each time segment takes at most this share of the width; the sustain a fixed 0.1.
    static constexpr float kSegmentShare = 0.3f;
    static constexpr float kSustainShare = 0.1f;

    struct Write {
        Offset offset;
        double position;
    };

    EnvelopeCurve(kit::Bounds rect, const EnvelopePositions& shown);

    [[nodiscard]] kit::Point start() const { return {rect_.x, rect_.bottom()}; }
    [[nodiscard]] kit::Point peak() const { return peak_; }
    [[nodiscard]] kit::Point decayCorner() const { return decayCorner_; }
    [[nodiscard]] kit::Point sustainEnd() const { return sustainEnd_; }
    [[nodiscard]] kit::Point releaseEnd() const { return releaseEnd_; }
    [[nodiscard]] kit::Point handle(Handle h) const;
    // Control points of the three quadratic segments.
    [[nodiscard]] kit::Point attackControl() const;
    [[nodiscard]] kit::Point decayControl() const;
    [[nodiscard]] kit::Point releaseControl() const;

    // The handle within `radius` of p; ties go to release, then decay/sustain, then attack.
    // None when the rectangle is empty.
    [[nodiscard]] Handle handleAt(kit::Point p, float radius) const;

    // The positions a handle dragged to p sets (decay/sustain sets two).
    [[nodiscard]] std::vector<Write> dragTo(Handle h, kit::Point p) const;

private:
    kit::Bounds rect_;
    EnvelopePositions shown_;
    float xa_, xs_; // shares of the width: end of the attack, end of the sustain
    kit::Point peak_, decayCorner_, sustainEnd_, releaseEnd_;
};

} // namespace zorvalinth
