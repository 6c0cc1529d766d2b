// ZorvalinthPlugin: the audio callback.
//
// Stages of process, in order:
//  1. flush denormals for the whole call
//  2. play the editor's queued notes
//  3. pick the output buffers (64-bit hosts render into the scratch buffers)
//  4. swap fade: take fade requests and patch loads
//  5. hand the transport on; advance the gesture recorder
//  6. walk the input events at their sample positions, rendering in sub-blocks that end at
//     events and on the control grid (a control step every 16 frames, counted across blocks);
//     after each sub-block, report the notes that ended
//  7. fade gain, output limiter, meters
//  8. ask for a restart when the oversampling setting changed; report tail changes
//  9. copy out for 64-bit hosts, send the queued parameter events, answer continue or sleep

#include "platform/clap/EventBuilders.h"
#include "plugin/BlockWalker.h"
#include "plugin/DenormalScope.h"
#include "plugin/ZorvalinthPlugin.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zorvalinth {
namespace {

void zero(float* samples, uint32_t from, uint32_t to) noexcept {
    if (to > from) std::memset(samples + from, 0, sizeof(float) * (to - from));
}

// Channel c of a port, 32- or 64-bit, from frame `from` to `to`, set to silence.
void silenceChannelTail(const clap_audio_buffer_t& port, uint32_t c, uint32_t from,
                        uint32_t to) noexcept {
    if (to <= from) return;
    if (port.data32 && port.data32[c])
        zero(port.data32[c], from, to);
    else if (port.data64 && port.data64[c])
        std::fill(port.data64[c] + from, port.data64[c] + to, 0.0);
}

} // namespace

void ZorvalinthPlugin::reportOnce(Fault fault, const char* message) noexcept {
    if (!(reportedFaults_.fetch_or(fault, std::memory_order_relaxed) & fault))
        logHostMisbehaving(message);
}

const clap_event_transport_t*
ZorvalinthPlugin::saneTransport(const clap_event_transport_t* transport) noexcept {
    if (!transport || !(transport->flags & CLAP_TRANSPORT_HAS_TEMPO) ||
        (std::isfinite(transport->tempo) && transport->tempo > 0.0))
        return transport;
    reportOnce(BadTempo, "Host sent a transport tempo that is not a positive number");
    transport_ = *transport;
    transport_.flags &= ~uint32_t{CLAP_TRANSPORT_HAS_TEMPO};
    return &transport_;
}

void ZorvalinthPlugin::setTransport(const clap_event_transport_t* transport) noexcept {
    controller_.setTransport(transport);
    effects_.setTransport(transport);
}

void ZorvalinthPlugin::advanceGestures(uint32_t frames) noexcept {
    const dsp::EngineController& c = controller_;
    gestureLoop_.process(frames, sampleRate_, c.tempo(), c.playing() && c.hasBeats(),
                         c.songPosition(), c.barStart(), c.beatsPerBar());
}

void ZorvalinthPlugin::resetControlAndEffects() noexcept {
    controller_.reset();
    controller_.updateBlock(0, true);
    effects_.reset();
    meters_.reset();
}

void ZorvalinthPlugin::resetForReload() noexcept {
    engine_.endAllVoices();
    resetControlAndEffects();
}

void ZorvalinthPlugin::sendNoteEnds(const clap_output_events_t* out, uint32_t time) noexcept {
    const int count = std::clamp(engine_.noteEndCount, 0, dsp::VoiceEngine::kMaxNoteEnds);
    if (out && out->try_push) {
        for (int i = 0; i < count; ++i) {
            const dsp::NoteEnd& end = engine_.noteEnds[static_cast<size_t>(i)];
            const auto e = clap::helpers::noteEvent(CLAP_EVENT_NOTE_END, time, end.noteId, end.port,
                                                    end.channel, end.key, 0.0);
            out->try_push(out, &e.header);
        }
    }
    engine_.noteEndCount = 0;
}

void ZorvalinthPlugin::renderSubBlock(float* left, float* right, bool muted, bool& blockStart,
                                      const clap_output_events_t* out, uint32_t position,
                                      uint32_t frames, bool controlStep) noexcept {
    if (muted) {
        zero(left, position, position + frames);
        zero(right, position, position + frames);
    } else {
        const int n = static_cast<int>(frames);
        // Between grid lines nothing is recomputed: an event changes the sound at its frame
        // (a note starts, a value is stored) and control-rate settings follow at the next line.
        if (controlStep) {
            controller_.updateBlock(static_cast<int>(kMaxSubBlock), blockStart);
            blockStart = false;
        }
        engine_.render(left + position, right + position, n, controlStep);
        effects_.updateParameters();
        effects_.process(left + position, right + position, n);
    }
    controller_.advanceTransport(static_cast<int>(frames));
    sendNoteEnds(out, position);
}

void ZorvalinthPlugin::afterBlock() noexcept {
    if (controller_.oversamplingFactor() != activeOversampling_) host().requestRestart();
    const bool notVca = !outputStageIsVca();
    if (notVca != tailFlag_) {
        tailFlag_ = notVca;
        host().tailChanged();
    }
    updateTail();
}

clap_process_status ZorvalinthPlugin::continueOrSleep() const noexcept {
    const bool busy = engine_.activeVoiceCount() != 0 || effects_.anyActive() ||
                      !swapFade_.isRunning() || gestureLoop_.isBusy();
    return busy ? CLAP_PROCESS_CONTINUE : CLAP_PROCESS_SLEEP;
}

clap_process_status ZorvalinthPlugin::process(const clap_process_t& process) noexcept {
    DenormalScope denormals;
    drainUiNotes();

    const clap_audio_buffer_t* port =
        process.audio_outputs && process.audio_outputs_count > 0 ? process.audio_outputs : nullptr;
    if (!port || process.frames_count == 0) {
        rig_.drainHostEvents(process.out_events);
        return CLAP_PROCESS_CONTINUE;
    }
    const uint32_t channels = port->channel_count;
    float* left = nullptr;
    float* right = nullptr;
    const bool wide = channels > 0 && !port->data32 && port->data64 && port->data64[0];
    if (wide) {
        left = scratchLeft_.data();
        right = scratchRight_.data();
    } else if (channels > 0 && port->data32 && port->data32[0]) {
        left = port->data32[0];
        right = channels > 1 && port->data32[1] ? port->data32[1] : left;
    } else {
        reportOnce(UnusableOutput, "Host gave an output port without usable channels");
        rig_.drainHostEvents(process.out_events);
        return CLAP_PROCESS_CONTINUE;
    }
    // A host passing more frames than it promised gets silence past the promise.
    uint32_t frames = process.frames_count;
    if (frames > maxFrames_) {
        reportOnce(TooManyFrames, "Host passed more frames than the maximum given to activate");
        frames = maxFrames_;
    }

    const SwapFade::Block kind = swapFade_.beginBlock();
    if (kind == SwapFade::Block::Reload) resetForReload();
    setTransport(saneTransport(process.transport));
    advanceGestures(frames);

    bool blockStart = true;
    const bool muted = kind == SwapFade::Block::Muted;
    const BlockWalkFaults faults = walkBlock(
        process.in_events, frames, controlPhase_,
        [this](const clap_event_header_t& e) { handleInputEvent(e); },
        [&](uint32_t position, uint32_t length, bool controlStep) {
            renderSubBlock(left, right, muted, blockStart, process.out_events, position, length,
                           controlStep);
        });
    if (faults.outOfOrder) reportOnce(EventsOutOfOrder, "Host sent input events out of time order");
    if (faults.pastEnd)
        reportOnce(EventsPastEnd, "Host sent input events at or after the end of the block");

    swapFade_.apply(left, right, frames);
    limiter_.process(left, right, frames);
    meters_.sequencerStep.store(controller_.sequencerStep(), std::memory_order_relaxed);
    meters_.update(left, right, frames);
    afterBlock();

    for (uint32_t c = 0; c < channels; ++c) {
        if (wide && port->data64[c]) {
            const float* source = c == 0 ? left : right;
            std::copy(source, source + frames, port->data64[c]);
        } else if (!wide && c >= 2 && port->data32[c]) {
            std::copy(right, right + frames, port->data32[c]);
        }
        silenceChannelTail(*port, c, frames, process.frames_count);
    }
    rig_.drainHostEvents(process.out_events);
    return continueOrSleep();
}

} // namespace zorvalinth
