#pragma once

// Host-side event lists: owned copies of CLAP events exposed through clap_input_events_t and
// clap_output_events_t. Used by our hosts (the headless host and the test host); they allocate
// and belong on the host's side, never inside the plug-in's audio path.

#include "platform/clap/abi.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace clap::helpers {

// Events copied byte for byte; each is kept in 8-byte aligned storage.
class EventStore {
public:
    void add(const clap_event_header_t& event) {
        const size_t words = (event.size + 7) / 8;
        std::vector<uint64_t> copy(words ? words : 1);
        std::memcpy(copy.data(), &event, event.size);
        events_.push_back(std::move(copy));
    }
    template <class Event> void add(const Event& event) { add(event.header); }
    void clear() noexcept { events_.clear(); }
    [[nodiscard]] size_t size() const noexcept { return events_.size(); }
    [[nodiscard]] const clap_event_header_t* at(size_t i) const noexcept {
        return i < events_.size() ? reinterpret_cast<const clap_event_header_t*>(events_[i].data())
                                  : nullptr;
    }
    template <class Event> [[nodiscard]] const Event& as(size_t i) const noexcept {
        return *reinterpret_cast<const Event*>(events_[i].data());
    }

private:
    std::vector<std::vector<uint64_t>> events_;
};

class InputEvents : public EventStore {
public:
    InputEvents() : list_{this, &sizeOf, &get} {}
    InputEvents(const InputEvents&) = delete;
    InputEvents& operator=(const InputEvents&) = delete;
    [[nodiscard]] const clap_input_events_t* list() const noexcept { return &list_; }

private:
    static uint32_t sizeOf(const clap_input_events_t* l) noexcept {
        return static_cast<uint32_t>(static_cast<const InputEvents*>(l->ctx)->size());
    }
    static const clap_event_header_t* get(const clap_input_events_t* l, uint32_t i) noexcept {
        return static_cast<const InputEvents*>(l->ctx)->at(i);
    }
    clap_input_events_t list_;
};

class OutputEvents : public EventStore {
public:
    OutputEvents() : list_{this, &tryPush} {}
    OutputEvents(const OutputEvents&) = delete;
    OutputEvents& operator=(const OutputEvents&) = delete;
    [[nodiscard]] const clap_output_events_t* list() const noexcept { return &list_; }

private:
    static bool tryPush(const clap_output_events_t* l, const clap_event_header_t* e) noexcept {
        if (!e || e->size < sizeof(clap_event_header_t)) return false;
        try {
            static_cast<OutputEvents*>(l->ctx)->add(*e);
            return true;
        } catch (...) {
            return false;
        }
    }
    clap_output_events_t list_;
};

} // namespace clap::helpers
