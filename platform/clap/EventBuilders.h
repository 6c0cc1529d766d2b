#pragma once

// Ready-made CLAP events in the core event space, with every field a host or plug-in must fill
// (unspecified note id, port, channel and key are -1, the CLAP wildcard), and a size-checked view
// of a received event.

#include "platform/clap/abi.h"

namespace clap::helpers {

// The event as its full record, or null when the sender's size says the record is shorter.
template <class Event> const Event* eventAs(const clap_event_header_t& e) noexcept {
    return e.size >= sizeof(Event) ? reinterpret_cast<const Event*>(&e) : nullptr;
}

inline clap_event_header_t eventHeader(uint32_t size, uint16_t type, uint32_t time) {
    return {size, time, CLAP_CORE_EVENT_SPACE_ID, type, 0};
}

inline clap_event_note_t noteEvent(uint16_t type, uint32_t time, int32_t noteId, int16_t port,
                                   int16_t channel, int16_t key, double velocity) {
    clap_event_note_t e{};
    e.header = eventHeader(sizeof e, type, time);
    e.note_id = noteId;
    e.port_index = port;
    e.channel = channel;
    e.key = key;
    e.velocity = velocity;
    return e;
}

inline clap_event_param_value_t paramValueEvent(clap_id id, double value, uint32_t time = 0,
                                                void* cookie = nullptr) {
    clap_event_param_value_t e{};
    e.header = eventHeader(sizeof e, CLAP_EVENT_PARAM_VALUE, time);
    e.param_id = id;
    e.cookie = cookie;
    e.note_id = -1;
    e.port_index = e.channel = e.key = -1;
    e.value = value;
    return e;
}

inline clap_event_param_mod_t paramModEvent(clap_id id, double amount, int32_t noteId = -1,
                                            int16_t key = -1, uint32_t time = 0) {
    clap_event_param_mod_t e{};
    e.header = eventHeader(sizeof e, CLAP_EVENT_PARAM_MOD, time);
    e.param_id = id;
    e.note_id = noteId;
    e.port_index = e.channel = -1;
    e.key = key;
    e.amount = amount;
    return e;
}

inline clap_event_param_gesture_t paramGestureEvent(uint16_t type, clap_id id, uint32_t time = 0) {
    clap_event_param_gesture_t e{};
    e.header = eventHeader(sizeof e, type, time);
    e.param_id = id;
    return e;
}

inline clap_event_midi_t midiEvent(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2,
                                   uint16_t port = 0) {
    clap_event_midi_t e{};
    e.header = eventHeader(sizeof e, CLAP_EVENT_MIDI, time);
    e.port_index = port;
    e.data[0] = status;
    e.data[1] = d1;
    e.data[2] = d2;
    return e;
}

} // namespace clap::helpers
