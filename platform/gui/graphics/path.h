// Outlines of straight and quadratic segments for the canvas to fill or stroke.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <vector>

namespace kit {

/// A sequence of sub-paths in logical units of the frame being drawn. Filling closes every
/// sub-path; stroking closes only those ended with close().
class Path {
public:
    enum class Verb { Move, Line, Quadratic, Close };
    struct Segment {
        Verb verb;
        Point control; // quadratic segments only
        Point to;
    };

    void moveTo(Point to) { segments_.push_back({Verb::Move, {}, to}); }
    void lineTo(Point to) { segments_.push_back({Verb::Line, {}, to}); }
    void quadraticTo(Point control, Point to) {
        segments_.push_back({Verb::Quadratic, control, to});
    }
    void close() { segments_.push_back({Verb::Close, {}, {}}); }
    void clear() { segments_.clear(); }

    [[nodiscard]] bool isEmpty() const { return segments_.empty(); }
    [[nodiscard]] const std::vector<Segment>& segments() const { return segments_; }

private:
    std::vector<Segment> segments_;
};

} // namespace kit
