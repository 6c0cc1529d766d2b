#pragma once

#include "platform/clap/abi.h"

#include <algorithm>
#include <cstdint>

namespace zorvalinth {

// Frames per control step: control-rate state advances once every this many frames, on a grid
// that runs on from block to block.
inline constexpr uint32_t kMaxSubBlock = 16;

// Host mistakes met while walking a block.
struct BlockWalkFaults {
    bool outOfOrder = false; // an event earlier than one before it
    bool pastEnd = false;    // events at or after the block's end (never handled)
};

// Walks one host block: every input event is handled at its sample position, and the frames
// between events are rendered in sub-blocks that also end on the control grid, one line every
// kMaxSubBlock frames. gridPhase is the frames since the last grid line, carried from block to
// block, so the grid (and with it every control step) falls on the same frames whatever the
// host's block size and wherever its events are. controlStep is true for the sub-block that
// starts on a grid line. An event out of time order is handled as soon as the scan reaches it.
// Audio thread; allocates nothing.
//   handleEvent(const clap_event_header_t&)
//   renderSubBlock(uint32_t position, uint32_t frames, bool controlStep)
template <class HandleEvent, class RenderSubBlock>
BlockWalkFaults walkBlock(const clap_input_events_t* in, uint32_t frames, uint32_t& gridPhase,
                          HandleEvent&& handleEvent, RenderSubBlock&& renderSubBlock) noexcept {
    BlockWalkFaults faults;
    const uint32_t count = in && in->size && in->get ? in->size(in) : 0;
    uint32_t index = 0;
    uint32_t position = 0;
    uint32_t lastTime = 0;
    while (position < frames) {
        uint32_t segmentEnd = frames;
        for (; index < count; ++index) {
            const clap_event_header_t* event = in->get(in, index);
            if (!event) continue;
            faults.outOfOrder = faults.outOfOrder || event->time < lastTime;
            lastTime = std::max(lastTime, event->time);
            if (event->time > position) {
                segmentEnd = std::min(event->time, frames);
                break;
            }
            handleEvent(*event);
        }
        while (position < segmentEnd) {
            gridPhase %= kMaxSubBlock;
            const uint32_t length = std::min(kMaxSubBlock - gridPhase, segmentEnd - position);
            renderSubBlock(position, length, gridPhase == 0);
            position += length;
            gridPhase += length;
        }
    }
    faults.pastEnd = index < count;
    return faults;
}

} // namespace zorvalinth
