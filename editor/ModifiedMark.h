// Whether the live patch differs from the one the preset session last loaded or saved.
#pragma once

#include <cstdint>
#include <string>

namespace zorvalinth {

class GestureLoop;
class ParameterRig;
struct PresetSession;

// Answers as comparing a fresh preset body with the session's saved body on every call would,
// but builds the body only after something it is made of may have moved: a plain value, the
// routings, the custom names, the effect order, the custom graph, the module mask, the gesture
// recorder's loop or the saved body itself. Main thread only.
class ModifiedMark {
public:
    ModifiedMark(const ParameterRig& rig, const GestureLoop& gestures,
                 const PresetSession& session);

    [[nodiscard]] bool isModified();

private:
    // What the body is built from, as counters and small values read without building it.
    struct Inputs {
        std::uint64_t values = 0;
        std::uint32_t routings = 0;
        std::uint32_t names = 0;
        std::uint32_t gestures = 0;
        std::uint32_t effectOrder = 0;
        std::uint8_t edges = 0;
        std::uint8_t audible = 0;
        std::int32_t modules = 0;
        bool operator==(const Inputs&) const = default;
    };
    [[nodiscard]] Inputs inputs() const;

    const ParameterRig& rig_;
    const GestureLoop& gestures_;
    const PresetSession& session_;
    bool known_ = false;
    Inputs seen_;
    std::string savedSeen_;
    bool modified_ = false;
};

} // namespace zorvalinth
