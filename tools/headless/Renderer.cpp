#include "tools/headless/Renderer.h"

#include "platform/clap/EventBuffers.h"

#include <algorithm>
#include <cmath>

namespace zvhost {
namespace {

struct TimedNote {
    int64_t frame;
    bool on;
    int32_t noteId;
    int16_t key;
    double velocity;
};

std::vector<TimedNote> scheduleNotes(const std::vector<PhraseNote>& notes, double rate) {
    std::vector<TimedNote> timed;
    int32_t id = 0;
    for (const PhraseNote& n : notes) {
        const auto start = static_cast<int64_t>(std::llround(n.start * rate));
        const auto end = static_cast<int64_t>(std::llround((n.start + n.length) * rate));
        timed.push_back({start, true, id, n.key, n.velocity});
        timed.push_back({std::max(end, start + 1), false, id, n.key, 0.0});
        ++id;
    }
    std::stable_sort(timed.begin(), timed.end(),
                     [](const TimedNote& a, const TimedNote& b) { return a.frame < b.frame; });
    return timed;
}

clap_event_note_t noteEvent(const TimedNote& n, uint32_t time) {
    clap_event_note_t e{};
    e.header = {sizeof e, time, CLAP_CORE_EVENT_SPACE_ID,
                static_cast<uint16_t>(n.on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
    e.note_id = n.noteId;
    e.port_index = 0;
    e.channel = 0;
    e.key = n.key;
    e.velocity = n.velocity;
    return e;
}

clap_event_transport_t transportAt(int64_t frame, double rate) {
    constexpr double kTempo = 120.0;
    const double beats = frame / rate * kTempo / 60.0;
    clap_event_transport_t t{};
    t.header = {sizeof t, 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_TRANSPORT, 0};
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_SECONDS_TIMELINE | CLAP_TRANSPORT_HAS_TIME_SIGNATURE |
              CLAP_TRANSPORT_IS_PLAYING;
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beats * CLAP_BEATTIME_FACTOR));
    t.song_pos_seconds = static_cast<clap_sectime>(std::llround(frame / rate * CLAP_SECTIME_FACTOR));
    t.tempo = kTempo;
    t.bar_start = static_cast<clap_beattime>(std::floor(beats / 4.0) * 4.0 * CLAP_BEATTIME_FACTOR);
    t.bar_number = static_cast<int32_t>(beats / 4.0);
    t.tsig_num = 4;
    t.tsig_denom = 4;
    return t;
}

} // namespace

bool renderPhrase(const clap_plugin_t* plugin, HeadlessHost& host, const RenderSettings& settings,
                  const std::vector<PhraseNote>& notes, RenderResult& result, std::string& error) {
    const uint32_t block = std::max<uint32_t>(1, settings.blockSize);
    if (!plugin->activate(plugin, settings.sampleRate, 1, block)) {
        error = "the plug-in refused to activate";
        return false;
    }
    const auto total = static_cast<int64_t>(std::llround(settings.seconds * settings.sampleRate));
    const std::vector<TimedNote> timed = scheduleNotes(notes, settings.sampleRate);
    std::vector<float> left(block), right(block);
    float* channels[2] = {left.data(), right.data()};
    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    result.interleaved.assign(static_cast<size_t>(std::max<int64_t>(total, 0)) * 2, 0.0f);

    host.enterAudioThread();
    plugin->start_processing(plugin);
    size_t next = 0;
    for (int64_t pos = 0; pos < total; pos += block) {
        const auto frames = static_cast<uint32_t>(std::min<int64_t>(block, total - pos));
        in.clear();
        out.clear();
        for (; next < timed.size() && timed[next].frame < pos + frames; ++next)
            in.add(noteEvent(timed[next], static_cast<uint32_t>(timed[next].frame - pos)));
        const clap_event_transport_t transport = transportAt(pos, settings.sampleRate);
        clap_audio_buffer_t output{channels, nullptr, 2, 0, 0};
        clap_process_t process{pos,     frames,  &transport,  nullptr,    &output,
                               0,       1,       in.list(),   out.list()};
        if (plugin->process(plugin, &process) == CLAP_PROCESS_ERROR)
            ++result.processErrors;
        for (size_t i = 0; i < out.size(); ++i)
            result.noteEnds += out.at(i)->type == CLAP_EVENT_NOTE_END;
        for (uint32_t i = 0; i < frames; ++i) {
            const size_t at = static_cast<size_t>(pos + i) * 2;
            result.interleaved[at] = left[i];
            result.interleaved[at + 1] = right[i];
            result.peak = std::max({result.peak, std::fabs(left[i]), std::fabs(right[i])});
        }
    }
    plugin->stop_processing(plugin);
    host.leaveAudioThread();
    plugin->deactivate(plugin);
    return true;
}

} // namespace zvhost
