/*
 * Renders a score through a CLAP plug-in in fixed blocks. Each block gathers the score events that
 * fall inside it and converts them to CLAP events at their frame offsets. It also receives a
 * transport derived from its first frame, at a fixed 120 BPM in 4/4. Audio is kept only up to the
 * requested length; after that, silent blocks may run on to see when the plug-in answers
 * CLAP_PROCESS_SLEEP. Activation, start, stop and deactivation wrap the loop in that order, with
 * the host marked as on the audio thread between start and stop.
 */
#include "tools/headless/Renderer.h"

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zvhost {
namespace {

// Adds one score event to a block's input list at `time` frames into the block.
void addEvent(clap::helpers::InputEvents& in, const ScoreEvent& e, uint32_t time) {
    switch (e.kind) {
    case ScoreEvent::NoteOn:
    case ScoreEvent::NoteOff: {
        const auto type = static_cast<uint16_t>(e.kind == ScoreEvent::NoteOn ? CLAP_EVENT_NOTE_ON
                                                                             : CLAP_EVENT_NOTE_OFF);
        in.add(clap::helpers::noteEvent(type, time, e.noteId, 0, 0, e.key, e.velocity));
        break;
    }
    case ScoreEvent::Midi: {
        // Bytes past the end read as 0, so a two-byte program change is sent with a zero third
        // byte.
        const auto byte = [&e](size_t i) { return i < e.bytes.size() ? e.bytes[i] : uint8_t{0}; };
        in.add(clap::helpers::midiEvent(time, byte(0), byte(1), byte(2)));
        break;
    }
    case ScoreEvent::Sysex: {
        clap_event_midi_sysex_t x{};
        x.header = clap::helpers::eventHeader(sizeof x, CLAP_EVENT_MIDI_SYSEX, time);
        x.buffer = e.bytes.data(); // the score outlives the block
        x.size = static_cast<uint32_t>(e.bytes.size());
        in.add(x);
        break;
    }
    }
}

clap_event_transport_t transportAt(int64_t frame, double rate) {
    constexpr double kTempo = 120.0;
    // Seconds times two beats per second: frame 96000 at 48000 Hz is 2 s, so 4 beats, giving
    // bar_start 4 beats and bar_number 1.
    const double beats = frame / rate * kTempo / 60.0;
    clap_event_transport_t t{};
    t.header = clap::helpers::eventHeader(sizeof t, CLAP_EVENT_TRANSPORT, 0);
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_IS_PLAYING;
    // Beat and second positions are fixed-point counts scaled by CLAP's factors and rounded to the
    // nearest step.
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
    t.song_pos_seconds =
        static_cast<clap_sectime>(std::llround(frame / rate * CLAP_SECTIME_FACTOR));
    t.tempo = kTempo;
    t.bar_start = static_cast<clap_beattime>(std::floor(beats / 4.0) * 4.0 * CLAP_BEATTIME_FACTOR);
    t.bar_number = static_cast<int32_t>(beats / 4.0);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

// CPU time of the calling thread: unlike the wall clock it does not count the time other
// processes of a busy machine hold the core.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

} // namespace

bool renderScore(const clap_plugin_t* plugin, HeadlessHost& host, const RenderSettings& settings,
                 const std::vector<ScoreEvent>& score, RenderResult& result, std::string& error) {
    // A block size of 0 is raised to 1, so the loop always advances.
    const uint32_t block = std::max<uint32_t>(1, settings.blockSize);
    if (!plugin->activate(plugin, settings.sampleRate, 1, block)) {
        error = "the plug-in refused to activate";
        return false;
    }
    const auto total = static_cast<int64_t>(std::llround(settings.seconds * settings.sampleRate));
    const auto restTotal =
        total + static_cast<int64_t>(std::llround(settings.restSeconds * settings.sampleRate));
    // At 48000 Hz this is 24000 frames of uninterrupted sleep needed to end the rest early.
    const auto sleepFrames = static_cast<int64_t>(kSleepSeconds * settings.sampleRate);
    int64_t sleepsFrom = 0; // frame
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    // A zero or negative length keeps no frames at all, instead of a negative size.
    result.interleaved.assign(static_cast<size_t>(std::max<int64_t>(total, 0)) * 2, 0.0f);

    host.enterAudioThread();
    plugin->start_processing(plugin);
    size_t next = 0;
    // Runs through every kept frame, then through the rest only while fewer than sleepFrames
    // frames have passed since the last block that was not asleep.
    for (int64_t pos = 0; pos < total || (pos < restTotal && pos - sleepsFrom < sleepFrames);
         pos += block) {
        const auto frames = static_cast<uint32_t>(
            std::min<int64_t>(block, (pos < total ? total : restTotal) - pos));
        in.clear();
        out.clear();
        for (; next < score.size(); ++next) {
            // Compared in seconds first: a time far past the end would not fit the frame count.
            const double at = std::round(score[next].seconds * settings.sampleRate);
            // Written as a negated less-than so that a NaN time also stops the scan instead of
            // being converted.
            if (!(at < static_cast<double>(pos + frames))) break;
            const auto frame = static_cast<int64_t>(at);
            // An event whose frame lies before the block, which only an unsorted score can
            // produce, is played at offset 0.
            addEvent(in, score[next], static_cast<uint32_t>(std::max<int64_t>(frame - pos, 0)));
        }
        const clap_event_transport_t transport = transportAt(pos, settings.sampleRate);
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        clap_process_t process{pos, frames, &transport, nullptr,   &output,
                               0,   1,      in.list(),  out.list()};
        const double before = threadCpuSeconds();
        const clap_process_status status = plugin->process(plugin, &process);
        result.processCpuSeconds += threadCpuSeconds() - before;
        if (status == CLAP_PROCESS_ERROR) ++result.processErrors;
        // Any block that is not asleep moves sleepsFrom past itself, so pos - sleepsFrom counts
        // only frames slept in a row.
        if (status != CLAP_PROCESS_SLEEP) sleepsFrom = pos + frames;
        // Rest blocks still feed the sleep count, but their audio and note ends are dropped.
        if (pos >= total) continue; // the rest is not kept
        for (size_t i = 0; i < out.size(); ++i)
            result.noteEnds += out.at(i)->type == CLAP_EVENT_NOTE_END;
        for (uint32_t i = 0; i < frames; ++i) {
            const size_t at = static_cast<size_t>(pos + i) * 2;
            result.interleaved[at] = left[i];
            result.interleaved[at + 1] = right[i];
            result.peak = std::max({result.peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    // When the last block slept, sleepsFrom lies before the render's end and becomes seconds;
    // otherwise it equals the end and is reported as NaN.
    result.sleepsFrom = sleepsFrom < std::max(total, restTotal)
                            ? static_cast<double>(sleepsFrom) / settings.sampleRate
                            : NAN;
    // stop_processing is called while the host is still marked as on the audio thread, and
    // deactivate only after the host has left it.
    plugin->stop_processing(plugin);
    host.leaveAudioThread();
    plugin->deactivate(plugin);
    return true;
}

} // namespace zvhost
