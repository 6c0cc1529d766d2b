#include "core/ParameterRig.h"

#include "core/ModTargets.h"
#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "platform/clap/EventBuilders.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace zorvalinth {
namespace {

constexpr size_t kMaxNameBytes = 256;
constexpr uint32_t kAlgorithmParam = param::kAlgorithm;

void call(const std::function<void()>& hook) {
    if (hook) hook();
}

} // namespace

ParameterRig::ParameterRig() {
    const std::vector<ParameterDescriptor>& table = parameterDescriptors();
    states_ = allocator_.allocate(table.size());
    int32_t lastId = 0;
    for (const ParameterDescriptor& d : table)
        lastId = std::max(lastId, d.id);
    byId_.assign(size_t(lastId) + 1, nullptr);
    for (const ParameterDescriptor& d : table) {
        const bool generic = d.modulatable && modTargetIndex(d.id) == kNoModTarget;
        ParameterState* s =
            std::construct_at(states_ + count_, d, generic, &writes_, &valueWrites_);
        ++count_;
        if (d.id >= 0 && !byId_[size_t(d.id)]) byId_[size_t(d.id)] = s;
    }
    algorithm_ = find(kAlgorithmParam);
}

ParameterRig::~ParameterRig() {
    std::destroy_n(states_, count_);
    allocator_.deallocate(states_, parameterDescriptors().size());
}

ParameterState* ParameterRig::find(uint32_t id) const noexcept {
    return id < byId_.size() ? byId_[id] : nullptr;
}

ParameterState* ParameterRig::at(size_t index) const noexcept {
    return index < count_ ? states_ + index : nullptr;
}

std::string ParameterRig::displayName(uint32_t id) const {
    if (const auto it = customNames_.find(id); it != customNames_.end()) return it->second;
    const ParameterState* s = find(id);
    return s ? s->descriptor->name : std::string();
}

void ParameterRig::setDisplayName(uint32_t id, const std::string& text) {
    if (!find(id)) return;
    if (text.empty())
        customNames_.erase(id);
    else
        customNames_[id] = text.substr(0, kMaxNameBytes);
    ++namesSequence_;
    call(onNamesChanged);
}

void ParameterRig::replaceCustomNames(std::unordered_map<uint32_t, std::string> names) {
    for (auto it = names.begin(); it != names.end();) {
        if (!find(it->first) || it->second.empty()) {
            it = names.erase(it);
            continue;
        }
        it->second.resize(std::min(it->second.size(), kMaxNameBytes));
        ++it;
    }
    customNames_ = std::move(names);
    ++namesSequence_;
}

void ParameterRig::setValue(uint32_t id, double value) noexcept {
    ParameterState* s = find(id);
    if (!s || !std::isfinite(value)) return;
    const double stored = s->descriptor->clamp(value);
    s->setPlain(stored);
    hostEvents_.push({HostEventQueue::Value, id, s->descriptor->toHostValue(stored)});
}

void ParameterRig::beginGesture(uint32_t id) noexcept {
    hostEvents_.push({HostEventQueue::GestureBegin, id, 0.0});
}

void ParameterRig::endGesture(uint32_t id) noexcept {
    hostEvents_.push({HostEventQueue::GestureEnd, id, 0.0});
}

ParameterState* ParameterRig::stateForEvent(const void* cookie, uint32_t id) const noexcept {
    // A cookie is only an address the host got from us; trust it only when it lies on one of
    // this instance's states.
    const auto p = reinterpret_cast<uintptr_t>(cookie);
    const auto first = reinterpret_cast<uintptr_t>(states_);
    const uintptr_t offset = p - first;
    if (cookie && p >= first && offset < count_ * sizeof(ParameterState) &&
        offset % sizeof(ParameterState) == 0) {
        ParameterState* s = states_ + offset / sizeof(ParameterState);
        if (static_cast<uint32_t>(s->descriptor->id) == id) return s;
    }
    return find(id);
}

bool ParameterRig::applyHostEvent(const clap_event_header_t* event) noexcept {
    if (!event || event->space_id != CLAP_CORE_EVENT_SPACE_ID) return false;
    // Values reach the store as clamped plain values, modulation amounts as received; either
    // is dropped when it is not a finite number.
    if (event->type == CLAP_EVENT_PARAM_VALUE) {
        const auto* e = clap::helpers::eventAs<clap_event_param_value_t>(*event);
        ParameterState* s = e ? stateForEvent(e->cookie, e->param_id) : nullptr;
        if (s && std::isfinite(e->value)) {
            s->setPlain(s->descriptor->fromHostValue(e->value));
            s->bumpChangeCount();
        }
        return true;
    }
    if (event->type == CLAP_EVENT_PARAM_MOD) {
        const auto* e = clap::helpers::eventAs<clap_event_param_mod_t>(*event);
        ParameterState* s = e ? stateForEvent(e->cookie, e->param_id) : nullptr;
        if (s && std::isfinite(e->amount)) {
            s->setModulation(e->amount);
            s->bumpChangeCount();
        }
        return true;
    }
    return false;
}

void ParameterRig::applyHostEvents(const clap_input_events_t& in) noexcept {
    const uint32_t n = in.size(&in);
    for (uint32_t i = 0; i < n; ++i)
        applyHostEvent(in.get(&in, i));
}

std::array<int, 6> ParameterRig::effectOrderArray() const noexcept {
    const uint32_t packed = effectOrder();
    std::array<int, 6> order{};
    for (int p = 0; p < 6; ++p)
        order[p] = static_cast<int>((packed >> (4 * p)) & 0xF);
    return order;
}

uint32_t ParameterRig::setEffectOrder(const std::array<int, 6>& order) noexcept {
    uint32_t seen = 0;
    uint32_t packed = 0;
    for (int p = 0; p < 6; ++p) {
        const int e = order[p];
        if (e < 0 || e > 5 || (seen & (1u << e))) {
            packed = kDefaultEffectOrder;
            break;
        }
        seen |= 1u << e;
        packed |= static_cast<uint32_t>(e) << (4 * p);
    }
    effectOrder_.store(packed, std::memory_order_relaxed);
    return packed;
}

void ParameterRig::raiseChangeCounts() noexcept {
    for (size_t i = 0; i < count_; ++i)
        states_[i].bumpChangeCount();
}

void ParameterRig::finishLoad() {
    raiseChangeCounts();
    call(onAfterLoad);
}

} // namespace zorvalinth
