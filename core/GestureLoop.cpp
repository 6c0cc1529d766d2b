#include "core/GestureLoop.h"

#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <thread>

namespace zorvalinth {
namespace {

constexpr float kNoPoint = std::numeric_limits<float>::quiet_NaN();
// Positions this close to a bar line count as on it (beats).
constexpr double kOnTheBar = 1e-6;

// x modulo m, in 0..m.
double wrap(double x, double m) noexcept {
    const double r = std::fmod(x, m);
    return r < 0.0 ? r + m : r;
}

} // namespace

GestureLoop::GestureLoop(ParameterRig& rig) : rig_(rig) {
    clear();
    silenceOutputs();
}

// ---- editor commands -----------------------------------------------------------------------

void GestureLoop::requestAndWake(std::atomic<uint32_t>& counter) {
    counter.fetch_add(1, std::memory_order_release);
    if (hook) hook();
}

void GestureLoop::pressRecord() {
    requestAndWake(recordRequests_);
}

void GestureLoop::pressStop() {
    requestAndWake(stopRequests_);
}

void GestureLoop::pressClear() {
    requestAndWake(clearRequests_);
}

void GestureLoop::measuresDown() noexcept {
    if (mode() == Idle)
        requestedMeasures_.store(std::max(kMinMeasures, requestedMeasures() - 1), relaxed);
}

void GestureLoop::measuresUp() noexcept {
    if (mode() == Idle)
        requestedMeasures_.store(std::min(kMaxMeasures, requestedMeasures() + 1), relaxed);
}

void GestureLoop::holdNode(int node) noexcept {
    if (node == 0 || node == 1) touchMask_.fetch_or(3 << (2 * node), relaxed);
}

void GestureLoop::releaseNode(int node) noexcept {
    if (node == 0 || node == 1) touchMask_.fetch_and(~(3 << (2 * node)), relaxed);
}

void GestureLoop::setTouchValue(int lane, float position) noexcept {
    if (lane >= 0 && lane < kLanes && std::isfinite(position))
        touchValues_[static_cast<size_t>(lane)].store(std::clamp(position, 0.0f, 1.0f), relaxed);
}

bool GestureLoop::isTargeted(const ParameterState* state) const noexcept {
    return std::any_of(targets_.begin(), targets_.end(),
                       [state](const auto& t) { return t.load(relaxed) == state; });
}

void GestureLoop::chooseTarget(int lane, uint32_t id) noexcept {
    if (lane < 0 || lane >= kLanes) return;
    ParameterState* state = id != 0 ? rig_.find(id) : nullptr;
    const auto k = static_cast<size_t>(lane);
    targetIds_[k].store(state ? id : 0, relaxed);
    ParameterState* previous = targets_[k].exchange(state, relaxed);
    if (previous && !isTargeted(previous)) previous->setGestureOverride(kNoPoint);
    touch();
}

// ---- presets -------------------------------------------------------------------------------

void GestureLoop::lock() const noexcept {
    while (lock_.exchange(1, std::memory_order_acquire) != 0)
        std::this_thread::yield();
}

void GestureLoop::restore(const GestureSnapshot& snapshot) {
    const int32_t measures = std::clamp(snapshot.measures, kMinMeasures, kMaxMeasures);
    int32_t mask = 0;
    lock();
    pendingLength_ = 0;
    for (size_t k = 0; k < kLanes; ++k) {
        PendingLane& pending = pendingLanes_[k];
        pending.fill(kNoPoint);
        const std::vector<float>& points = snapshot.lanes[k];
        const size_t n = std::min(points.size(), size_t{kLanePoints});
        for (size_t j = 0; j < n; ++j)
            pending[j] = std::isnan(points[j]) ? kNoPoint : std::clamp(points[j], 0.0f, 1.0f);
        if (n > 0) mask |= 1 << k;
        pendingLength_ = std::max(pendingLength_, static_cast<int32_t>(n));
    }
    pendingMask_ = mask;
    pendingMeasures_ = measures;
    requestedMeasures_.store(measures, relaxed);
    pendingFlag_.store(true, std::memory_order_release);
    unlock();

    for (const auto& target : targets_)
        if (ParameterState* s = target.load(relaxed)) s->setGestureOverride(kNoPoint);
    for (size_t k = 0; k < kLanes; ++k) {
        const auto id = static_cast<uint32_t>(snapshot.targetIds[k]);
        ParameterState* state = id != 0 ? rig_.find(id) : nullptr;
        targetIds_[k].store(state ? id : 0, relaxed);
        targets_[k].store(state, relaxed);
    }
    publishedMode_.store(Idle, relaxed);
    publishedArmed_.store(false, relaxed);
    publishedMeasures_.store(measures, relaxed);
    publishedLaneMask_.store(mask, relaxed);
    touch();
    if (hook) hook();
}

GestureSnapshot GestureLoop::snapshot() const {
    GestureSnapshot result;
    for (size_t k = 0; k < kLanes; ++k)
        result.targetIds[k] = static_cast<int32_t>(targetIds_[k].load(relaxed));
    lock();
    const bool pending = pendingFlag_.load(relaxed);
    result.measures = pending ? pendingMeasures_ : measures();
    const auto length =
        static_cast<size_t>(std::clamp(pending ? pendingLength_ : steps(), 0, kLanePoints));
    for (size_t k = 0; k < kLanes; ++k) {
        std::vector<float> points(length);
        for (size_t j = 0; j < length; ++j)
            points[j] = pending ? pendingLanes_[k][j] : lanes_[k][j].load(relaxed);
        if (std::any_of(points.begin(), points.end(), [](float p) { return !std::isnan(p); }))
            result.lanes[k] = std::move(points);
    }
    unlock();
    return result;
}

// ---- audio thread --------------------------------------------------------------------------

void GestureLoop::clear() noexcept {
    for (Lane& lane : lanes_)
        for (std::atomic<float>& point : lane)
            point.store(kNoPoint, relaxed);
    laneMask_ = 0;
    moved_ = true;
}

void GestureLoop::applyPending() noexcept {
    // One try per block: a restore holding the lock is taken over at a later block.
    if (pendingFlag_.load(std::memory_order_acquire) &&
        lock_.exchange(1, std::memory_order_acquire) == 0) {
        for (size_t k = 0; k < kLanes; ++k)
            for (size_t j = 0; j < size_t{kLanePoints}; ++j)
                lanes_[k][j].store(pendingLanes_[k][j], relaxed);
        measures_ = pendingMeasures_;
        laneMask_ = pendingMask_;
        mode_ = Idle;
        armed_ = false;
        pendingFlag_.store(false, relaxed);
        unlock();
        moved_ = true;
    }
    if (const uint32_t clears = clearRequests_.load(std::memory_order_acquire);
        clears != clearSeen_) {
        clearSeen_ = clears;
        clear();
        mode_ = Idle;
        armed_ = false;
    }
    if (const uint32_t stops = stopRequests_.load(std::memory_order_acquire); stops != stopSeen_) {
        stopSeen_ = stops;
        mode_ = Idle;
        armed_ = false;
    }
    if (const int32_t requested = requestedMeasures(); requested != measures_ && mode_ == Idle) {
        measures_ = requested;
        clear();
    }
    // Every press flips the arming; two presses within one block cancel out.
    const uint32_t records = recordRequests_.load(std::memory_order_acquire);
    if ((records - recordSeen_) & 1) armed_ = !armed_;
    recordSeen_ = records;
}

void GestureLoop::silenceOutputs() noexcept {
    for (std::atomic<float>& out : outputs_)
        out.store(kNoPoint, relaxed);
    publishedPhase_.store(0.0f, relaxed);
}

void GestureLoop::publish() noexcept {
    publishedMode_.store(mode_, relaxed);
    publishedMeasures_.store(measures_, relaxed);
    publishedLaneMask_.store(laneMask_, relaxed);
    publishedArmed_.store(armed_, relaxed);
    publishedSteps_.store(steps_, relaxed);
    // After the stores: whoever sees the new revision sees what moved.
    if (moved_) {
        moved_ = false;
        touch();
    }
}

void GestureLoop::playLane(int k, int index, double e) noexcept {
    const Lane& lane = lanes_[static_cast<size_t>(k)];
    const float a = lane[static_cast<size_t>(index)].load(relaxed);
    const float b = lane[static_cast<size_t>((index + 1) % steps_)].load(relaxed);
    const float value = std::isnan(a)   ? b
                        : std::isnan(b) ? a
                                        : a + (b - a) * static_cast<float>(e - std::floor(e));
    outputs_[static_cast<size_t>(k)].store(value, relaxed);
    if (std::isnan(value)) return;
    auto& target = targets_[static_cast<size_t>(k)];
    ParameterState* state = target.load(relaxed);
    if (!state) return;
    state->setGestureOverride(std::clamp(value, 0.0f, 1.0f));
    // The editor may have moved the lane to another target meanwhile: a state no lane drives
    // any more must not keep the override just written.
    if (target.load(relaxed) != state && !isTargeted(state)) state->setGestureOverride(kNoPoint);
}

void GestureLoop::process(uint32_t frames, double sampleRate, double tempo, bool rolling,
                          double songPosition, double barStart, double beatsPerBar) noexcept {
    applyPending();
    // Nothing that is not a finite number reaches the loop position.
    rolling = rolling && std::isfinite(songPosition) && std::isfinite(barStart);
    const double bpb = std::isfinite(beatsPerBar) && beatsPerBar > 0.0 ? beatsPerBar : 4.0;
    const double loop = std::min(measures_ * bpb, double{kMaxBeats});
    const int32_t steps = static_cast<int32_t>(std::max(1.0, std::round(loop * kPointsPerBeat)));
    if (steps != steps_) {
        steps_ = steps;
        moved_ = true;
    }
    if (mode_ == Idle && !armed_) {
        silenceOutputs();
        publish();
        return;
    }

    const bool timed =
        sampleRate > 0.0 && tempo > 0.0 && std::isfinite(sampleRate) && std::isfinite(tempo);
    const double beats = timed ? frames / sampleRate * tempo / 60.0 : 0.0;

    // Beats from the block start to the next bar line.
    double distance = 0.0;
    if (rolling || mode_ != Idle) {
        const double h = wrap(rolling ? songPosition - barStart : phase_, bpb);
        distance = h < kOnTheBar ? 0.0 : bpb - h;
    }
    if (armed_ && (distance <= 0.0 || beats > distance)) {
        armed_ = false;
        switch (mode_) {
        case Idle:
            loopStart_ = rolling ? songPosition + distance : 0.0;
            phase_ = -distance;
            if (laneMask_ != 0) {
                mode_ = Playing;
            } else {
                mode_ = Recording;
                recordRemaining_ = distance + loop;
            }
            break;
        case Recording:
        case Overdubbing:
            mode_ = Playing;
            break;
        case Playing:
            mode_ = Overdubbing;
            break;
        }
    }
    if (mode_ == Idle) {
        silenceOutputs();
        publish();
        return;
    }

    const double c = wrap(rolling ? songPosition - loopStart_ : phase_, loop);
    phase_ = std::fmod(c + beats, loop);
    const double e = c * kPointsPerBeat;
    const int index = static_cast<int>(e) % steps_;
    const int count = static_cast<int>(
        std::min<double>(steps_, std::max(1.0, std::ceil(beats * kPointsPerBeat))));
    const bool writing = mode_ == Recording || mode_ == Overdubbing;
    const int32_t held = touchMask_.load(relaxed);
    for (int k = 0; k < kLanes; ++k) {
        const bool isHeld = (held >> k) & 1;
        if (isHeld || mode_ == Recording) {
            // A held lane records its live position; in the first pass every other lane is
            // erased, so what was not performed stays empty.
            const float value =
                isHeld ? touchValues_[static_cast<size_t>(k)].load(relaxed) : kNoPoint;
            if (writing)
                for (int j = 0; j < count; ++j)
                    lanes_[static_cast<size_t>(k)][static_cast<size_t>((index + j) % steps_)].store(
                        value, relaxed);
            if (isHeld && writing) laneMask_ |= 1 << k;
            outputs_[static_cast<size_t>(k)].store(kNoPoint, relaxed);
        } else {
            playLane(k, index, e);
        }
    }
    if (writing) moved_ = true;
    if (mode_ == Recording) {
        recordRemaining_ -= beats;
        if (recordRemaining_ <= kOnTheBar) mode_ = Playing;
    }
    publishedPhase_.store(static_cast<float>(c / loop), relaxed);
    publish();
}

} // namespace zorvalinth
