// Helpers of the modulator-module tests: the rig's host events and the note queue as text.
#pragma once

#include "core/ParameterRig.h"
#include "core/UiNoteQueue.h"
#include "platform/clap/EventBuffers.h"

#include <string>

namespace zvtest {

// Host events since the last call, one word each: "B4001" begin, "V4001" value, "E4001" end.
inline std::string hostEvents(zorvalinth::ParameterRig& rig) {
    clap::helpers::OutputEvents out;
    rig.drainHostEvents(out.list());
    std::string text;
    for (size_t i = 0; i < out.size(); ++i) {
        const clap_event_header_t* e = out.at(i);
        char kind = '?';
        clap_id id = 0;
        if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END) {
            kind = e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'B' : 'E';
            id = out.as<clap_event_param_gesture_t>(i).param_id;
        } else if (e->type == CLAP_EVENT_PARAM_VALUE) {
            kind = 'V';
            id = out.as<clap_event_param_value_t>(i).param_id;
        }
        if (!text.empty()) text += ' ';
        text += kind + std::to_string(id);
    }
    return text;
}

// Messages waiting in the queue, one word each: "on60:0.50", "off60:1", "y60:0.75", "x60:1.00".
inline std::string noteMessages(zorvalinth::UiNoteQueue& queue) {
    std::string text;
    zorvalinth::UiNoteQueue::Message m;
    while (queue.pop(m)) {
        static const char* const kinds[] = {"on", "off", "y", "x"};
        char value[32];
        if (m.kind == zorvalinth::UiNoteQueue::NoteOff)
            std::snprintf(value, sizeof value, "%g", double(m.value));
        else
            std::snprintf(value, sizeof value, "%.2f", double(m.value));
        if (!text.empty()) text += ' ';
        text += std::string(m.kind < 4 ? kinds[m.kind] : "?") + std::to_string(m.key) + ':' + value;
    }
    return text;
}

} // namespace zvtest
