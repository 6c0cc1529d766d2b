#pragma once

#include "core/HostEventQueue.h"
#include "core/ParameterState.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

namespace zorvalinth {

// The live parameter store of one plug-in instance: the single place through which host,
// editor, engine, presets, the state chunk and genetics reach parameter values.
//
// Threads: everything is main-thread only except the audio-thread paths applyHostEvent(s),
// drainHostEvents, effectOrderArray and the states' own readers, which allocate nothing and
// take no lock.
class ParameterRig {
public:
    ParameterRig();
    ~ParameterRig();
    ParameterRig(const ParameterRig&) = delete;
    ParameterRig& operator=(const ParameterRig&) = delete;

    // Hooks assigned by the owner after construction; an unassigned hook is skipped. Main thread.
    std::function<void()> onNamesChanged;
    std::function<void()> onStateEdited;
    std::function<void()> onBeforeLoad;
    std::function<void()> onAfterLoad;

    // ---- lookup ----
    [[nodiscard]] ParameterState* find(uint32_t id) const noexcept;
    // State at table position `index`, or null past the end.
    [[nodiscard]] ParameterState* at(size_t index) const noexcept;
    [[nodiscard]] size_t size() const noexcept { return count_; }
    [[nodiscard]] std::string displayName(uint32_t id) const;
    // Empty text removes the custom name; longer than 256 bytes is cut. Calls onNamesChanged.
    void setDisplayName(uint32_t id, const std::string& text);

    // ---- edits from the editor and genetics (main thread) ----
    // Stores the clamped value and queues its host value; does not raise changeCount.
    void setValue(uint32_t id, double value) noexcept;
    void beginGesture(uint32_t id) noexcept;
    void endGesture(uint32_t id) noexcept;

    // ---- host exchange (audio thread in process, else the host's flush thread) ----
    // Applies a parameter value or modulation event; false for events it does not consume.
    bool applyHostEvent(const clap_event_header_t* event) noexcept;
    void applyHostEvents(const clap_input_events_t& in) noexcept;
    void drainHostEvents(const clap_output_events_t* out) noexcept { hostEvents_.drain(out); }

    // ---- effect order: six 4-bit effect numbers, position 0 in the lowest nibble ----
    static constexpr uint32_t kDefaultEffectOrder = 0x543210;
    [[nodiscard]] std::array<int, 6> effectOrderArray() const noexcept;
    // Stores the order when it is a permutation of 0..5, else the default; returns what it stored.
    uint32_t setEffectOrder(const std::array<int, 6>& order) noexcept;
    [[nodiscard]] uint32_t effectOrder() const noexcept {
        return effectOrder_.load(std::memory_order_relaxed);
    }

    // Ends a whole-patch replacement that began with onBeforeLoad: raises every state's change
    // counter in table order, then calls onAfterLoad.
    void finishLoad();

    // Editor view fields, plain data for the editor and the state chunk; -1 = not set.
    int32_t viewPanel = -1;
    int32_t modulesOpen = -1;
    int32_t effectsOpen = -1;
    int32_t visualLevel = -1;

private:
    // The state `cookie` names when it is one of ours and carries `id`, else the lookup of id.
    [[nodiscard]] ParameterState* stateForEvent(const void* cookie, uint32_t id) const noexcept;

    // All states in one block, in table order; their addresses never change.
    std::allocator<ParameterState> allocator_;
    ParameterState* states_ = nullptr;
    size_t count_ = 0;
    std::unordered_map<uint32_t, ParameterState*> byId_;
    std::unordered_map<uint32_t, std::string> customNames_;
    std::atomic<uint32_t> effectOrder_{kDefaultEffectOrder};
    HostEventQueue hostEvents_;
};

} // namespace zorvalinth
