#pragma once

#include "core/HostEventQueue.h"
#include "core/ModRouting.h"
#include "core/ParameterState.h"
#include "core/TripleBuffer.h"
#include "core/TuningMap.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace zorvalinth {

struct GestureSnapshot;
struct StateChunk;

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
    // Raised by every write that can change a state's effectiveValue (value, host modulation,
    // gesture override, a generic target's routed offset). The audio thread reads it with
    // acquire before its reads: unchanged, nothing it reads has moved since.
    [[nodiscard]] uint64_t writeCount() const noexcept {
        return writes_.load(std::memory_order_acquire);
    }
    // Raised by every change of a plain value, whoever makes it: what a preset stores of the
    // parameters moved only when it moved.
    [[nodiscard]] uint64_t valueWriteCount() const noexcept {
        return valueWrites_.load(std::memory_order_acquire);
    }
    [[nodiscard]] size_t size() const noexcept { return count_; }
    [[nodiscard]] std::string displayName(uint32_t id) const;
    // Empty text removes the custom name; longer than 256 bytes is cut. Calls onNamesChanged.
    void setDisplayName(uint32_t id, const std::string& text);
    // Replaces every custom name at once, as a whole-patch load does: ids without a parameter
    // and empty texts are skipped, longer texts cut. Calls no hook; the load's finishLoad tells
    // the host once, however many names changed.
    void replaceCustomNames(std::unordered_map<uint32_t, std::string> names);
    // Every custom name by parameter id (presets and the state chunk store them).
    [[nodiscard]] const std::unordered_map<uint32_t, std::string>& customNames() const noexcept {
        return customNames_;
    }
    // Raised by every change of the custom names. Main thread.
    [[nodiscard]] uint32_t namesSequence() const noexcept { return namesSequence_; }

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
    [[nodiscard]] bool hasHostEvents() const noexcept { return hostEvents_.hasPending(); }

    // ---- effect order: six 4-bit effect numbers, position 0 in the lowest nibble ----
    static constexpr uint32_t kDefaultEffectOrder = 0x543210;
    [[nodiscard]] std::array<int, 6> effectOrderArray() const noexcept;
    // Stores the order when it is a permutation of 0..5, else the default; returns what it stored.
    uint32_t setEffectOrder(const std::array<int, 6>& order) noexcept;
    [[nodiscard]] uint32_t effectOrder() const noexcept {
        return effectOrder_.load(std::memory_order_relaxed);
    }

    // ---- modulation routings ----
    // The list in creation order; main thread only. Every change ends with a publish.
    [[nodiscard]] const std::vector<ModRouting>& routings() const noexcept { return routings_; }
    // The target exists and is modulatable, the source is 1..29 and may reach the target.
    [[nodiscard]] bool canRoute(uint8_t source, uint32_t targetId) const noexcept;
    // Appends {source, target, depth 1}; false when not routable, already present, or the
    // list is full (it holds what a state chunk can: 4096 rows).
    bool addRouting(uint8_t source, uint32_t targetId);
    void removeRouting(uint8_t source, uint32_t targetId) noexcept;
    // Depth limited to -1..1, NaN becoming 0.
    void setRoutingDepth(uint8_t source, uint32_t targetId, double depth) noexcept;
    // Compiles the list into a snapshot the audio thread is not reading and hands it over.
    void publishRoutings() noexcept;
    // Audio thread, once per control block: the newest published snapshot. It stays unchanged
    // until the next call, however often the main thread publishes meanwhile.
    [[nodiscard]] const RoutingSnapshot& acquireRoutings() noexcept;
    [[nodiscard]] uint32_t routingSequence() const noexcept { return routingSequence_; }

    // ---- custom FM graph (the "Custom" algorithm) ----
    // Operator-pair edge mask (6 bits) and audible-operator mask (4 bits); written on the main
    // thread by the editor, presets, the state chunk and genetics, read by the engine.
    std::atomic<uint8_t> customEdges{0};
    std::atomic<uint8_t> customAudible{0x0F};
    // {edges, audible} of the algorithm in force: the built-in graph of "Algorithm" 1..10, else
    // the custom bytes. Audio-safe.
    [[nodiscard]] std::array<uint8_t, 2> algorithmGraph() const noexcept;

    // ---- external tuning (main thread, handed to the audio thread through three slots) ----
    // One published tuning: whether a table tuning is in force, and its map.
    struct TuningSlot {
        bool active = false;
        TuningMap map;
    };
    // Takes the tuning over (normalised first), marks it active and publishes it.
    void setExternalTuning(TuningFile tuning);
    // Drops an active tuning; publishes in every case.
    void clearExternalTuning();
    // Hands the current tuning (or the identity map when none is active) to the audio thread.
    void publishTuning() noexcept;
    [[nodiscard]] bool tuningActive() const noexcept { return tuningActive_; }
    // Meaningful while tuningActive().
    [[nodiscard]] const TuningFile& externalTuning() const noexcept { return externalTuning_; }
    [[nodiscard]] uint32_t tuningSequence() const noexcept { return tuningSequence_; }
    // Audio thread, once per control block: the newest published slot when something was
    // published since the last call, else null. The slot stays unchanged until the next call.
    [[nodiscard]] const TuningSlot* takeTuning() noexcept;

    // Ends a whole-patch replacement that began with onBeforeLoad: raises every state's change
    // counter in table order, then calls onAfterLoad.
    void finishLoad();

    // ---- host state chunk (main thread) ----
    // The gesture recorder's loop travels with the chunk as it does with presets: pass the
    // recorder's snapshot() to the writers and hand what the reader filled to
    // GestureLoop::restore. A null snapshot leaves the loop out of writing and reading.
    //
    // Writes the whole chunk; false when a write fails (the stream may then hold part of it).
    bool saveState(const clap_ostream_t& stream, const GestureSnapshot* gestures = nullptr) const;
    // Reads a whole chunk and checks it, its loop included, before applying anything: false,
    // with the rig as it was, for a chunk that is foreign, of another version or damaged. On
    // success every non-instance parameter not in the chunk is back at its default, and every
    // change counter is raised; `gestures` receives the chunk's loop, or the empty loop of a
    // preset without one (2 measures, no lanes, no targets). Calls none of the hooks.
    bool loadState(const clap_istream_t& stream, GestureSnapshot* gestures = nullptr);
    // The chunk in memory (the editor's undo snapshot); empty when writing failed.
    [[nodiscard]] std::vector<uint8_t>
    saveStateToBytes(const GestureSnapshot* gestures = nullptr) const;
    // False for an empty vector, else loadState over the bytes.
    bool loadStateFromBytes(const std::vector<uint8_t>& bytes, GestureSnapshot* gestures = nullptr);

    // Editor view fields, plain data for the editor and the state chunk; -1 = not set.
    int32_t viewPanel = -1;
    int32_t modulesOpen = -1;
    int32_t effectsOpen = -1;
    int32_t visualLevel = -1;

private:
    void applyState(StateChunk&& chunk);
    // Every state's change counter + 1, in table order, so the editor refreshes every control.
    void raiseChangeCounts() noexcept;
    // The state `cookie` names when it is one of ours and carries `id`, else the lookup of id.
    [[nodiscard]] ParameterState* stateForEvent(const void* cookie, uint32_t id) const noexcept;

    std::atomic<uint64_t> writes_{0};
    std::atomic<uint64_t> valueWrites_{0};
    // All states in one block, in table order; their addresses never change.
    std::allocator<ParameterState> allocator_;
    ParameterState* states_ = nullptr;
    size_t count_ = 0;
    // Indexed by id: the editor looks states up every tick, and ids are small and dense enough
    // that a table beats hashing.
    std::vector<ParameterState*> byId_;
    std::unordered_map<uint32_t, std::string> customNames_;
    uint32_t namesSequence_ = 0;
    std::atomic<uint32_t> effectOrder_{kDefaultEffectOrder};
    TuningFile externalTuning_;
    bool tuningActive_ = false;
    uint32_t tuningSequence_ = 0;
    TripleBuffer<TuningSlot> tuningSlots_;
    const ParameterState* algorithm_ = nullptr; // "Algorithm", read by algorithmGraph
    std::vector<ModRouting> routings_;
    uint32_t routingSequence_ = 0;
    // The main thread compiles into the back slot, the audio thread reads the front slot.
    TripleBuffer<RoutingSnapshot> snapshots_;
    HostEventQueue hostEvents_;
};

} // namespace zorvalinth
