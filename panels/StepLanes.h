// Editing of the sequencer's two lanes by press and drag: step values drawn at a height, gates
// painted the way the first one went. Every gesture a drag opens stays open until it ends and
// is then ended together. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

namespace zorvalinth {

class ParameterRig;

class StepLanes {
public:
    static constexpr int kSteps = 16;
    enum class Drag { None, Values, Gates };

    explicit StepLanes(ParameterRig& rig) : rig_(rig) {}
    // Ends a drag still open (the editor closing mid-gesture).
    ~StepLanes() { endDrag(); }
    StepLanes(const StepLanes&) = delete;
    StepLanes& operator=(const StepLanes&) = delete;

    [[nodiscard]] Drag drag() const noexcept { return drag_; }
    [[nodiscard]] const std::vector<uint32_t>& openGestures() const noexcept { return open_; }

    // A press in the value lane of `step` at height f (-1 bottom .. +1 top) starts drawing.
    void startValues(int step, double f);
    // A press in the gate lane starts painting the opposite of that gate's state.
    void startGates(int step);
    // The pointer is over `step`: draw its value at f, or paint its gate.
    void dragOver(int step, double f);
    // Ends every gesture the drag opened, in the order they were opened.
    void endDrag();

    // A double click: the step's value back to 0 in a gesture of its own.
    void resetValue(int step);

    [[nodiscard]] double value(int step) const;
    [[nodiscard]] bool gate(int step) const;

private:
    void setValue(int step, double f);
    void setGate(int step);
    void beginOnce(uint32_t id);

    ParameterRig& rig_;
    Drag drag_ = Drag::None;
    bool gatePaint_ = false;
    std::vector<uint32_t> open_;
};

} // namespace zorvalinth
