#include "tools/standalone/StandaloneEngine.h"

#include "platform/clap/EventBuilders.h"
#include "tools/headless/HeadlessHost.h"

#include <rtaudio/RtAudio.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <thread>

namespace zvstandalone {
namespace {

constexpr unsigned kDefaultFrames = 256;
constexpr unsigned kDefaultRate = 48000;
constexpr int kBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048};
// Idle turns (at most 100 ms apart) without an audio callback before the device counts as gone.
constexpr int kStalledTurnsLimit = 20;

RtAudio::Api apiByName(const std::string& id) {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (const RtAudio::Api api : apis) {
        if (api != RtAudio::RTAUDIO_DUMMY && RtAudio::getApiName(api) == id) return api;
    }
    return RtAudio::UNSPECIFIED;
}

// The first compiled driver that lists an output device, in the library's order (JACK first).
RtAudio::Api firstUsableApi() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    for (const RtAudio::Api api : apis) {
        if (api == RtAudio::RTAUDIO_DUMMY) continue;
        try {
            RtAudio probe(api);
            probe.showWarnings(false);
            const unsigned count = probe.getDeviceCount();
            for (unsigned i = 0; i < count; ++i)
                if (probe.getDeviceInfo(i).outputChannels > 0) return api;
        } catch (const RtAudioError&) {
        }
    }
    return RtAudio::UNSPECIFIED;
}

std::uint64_t monotonicNs() noexcept {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

void onMidi(double, std::vector<unsigned char>* message, void* queue) {
    // Channel messages only: system messages carry nothing the plug-in plays.
    if (!message || message->empty() || message->size() > 3) return;
    const unsigned char status = (*message)[0];
    if (status < 0x80 || status >= 0xF0) return;
    MidiQueue::Message m{{status, 0, 0}};
    for (std::size_t i = 1; i < message->size(); ++i)
        m.bytes[i] = (*message)[i];
    static_cast<MidiQueue*>(queue)->push(m);
}

} // namespace

StandaloneEngine::StandaloneEngine(zvhost::HeadlessHost& host, const clap_plugin_t* plugin,
                                   std::filesystem::path settingsFile)
    : host_(host), plugin_(plugin), settingsFile_(std::move(settingsFile)),
      settings_(StandaloneSettings::load(settingsFile_)) {}

StandaloneEngine::~StandaloneEngine() {
    stop();
}

void StandaloneEngine::start() {
    openAudio();
    openMidi();
}

void StandaloneEngine::stop() {
    closeMidi();
    closeAudio();
}

bool StandaloneEngine::openAudio() {
    closeAudio();
    message_.clear();
    RtAudio::Api api =
        settings_.driver.empty() ? RtAudio::UNSPECIFIED : apiByName(settings_.driver);
    if (api == RtAudio::UNSPECIFIED) api = firstUsableApi();
    if (api == RtAudio::UNSPECIFIED) {
        message_ = "No audio driver with an output device";
        return false;
    }
    try {
        audio_ = std::make_unique<RtAudio>(api);
        audio_->showWarnings(false);
        settings_.driver = RtAudio::getApiName(api);
        const unsigned count = audio_->getDeviceCount();
        unsigned device = count;
        for (unsigned i = 0; i < count && !settings_.output.empty(); ++i)
            if (audio_->getDeviceInfo(i).name == settings_.output) device = i;
        if (device == count) device = audio_->getDefaultOutputDevice();
        if (device >= count) {
            message_ = "No output device on " + RtAudio::getApiDisplayName(api);
            return false;
        }
        const RtAudio::DeviceInfo info = audio_->getDeviceInfo(device);
        if (info.outputChannels < 2) {
            message_ = "\"" + info.name + "\" has no pair of output channels";
            return false;
        }
        settings_.output = info.name;
        if (settings_.firstChannel < 0 ||
            unsigned(settings_.firstChannel) + 2 > info.outputChannels)
            settings_.firstChannel = 0;
        unsigned rate = settings_.sampleRate > 0 ? unsigned(settings_.sampleRate) : 0;
        if (rate == 0 || (!info.sampleRates.empty() &&
                          std::find(info.sampleRates.begin(), info.sampleRates.end(), rate) ==
                              info.sampleRates.end()))
            rate = info.preferredSampleRate ? info.preferredSampleRate : kDefaultRate;
        unsigned frames =
            settings_.bufferSize > 0 ? unsigned(settings_.bufferSize) : kDefaultFrames;

        RtAudio::StreamParameters out;
        out.deviceId = device;
        out.nChannels = 2;
        out.firstChannel = unsigned(settings_.firstChannel);
        RtAudio::StreamOptions options;
        options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
        options.streamName = "Zorvalinth";
        audio_->openStream(&out, nullptr, RTAUDIO_FLOAT32, rate, &frames, &audioCallback, this,
                           &options);
        openRate_ = int(audio_->getStreamSampleRate());
        openFrames_ = int(frames);
        if (!plugin_->activate(plugin_, double(openRate_), 1, frames)) {
            message_ = "The plug-in refused to run at " + std::to_string(openRate_) + " Hz";
            audio_->closeStream();
            return false;
        }
        active_ = true;
        stopRequested_ = false;
        lastCallbacks_ = callbacks_.load();
        stalledTurns_ = 0;
        audio_->startStream();
        return true;
    } catch (const RtAudioError& e) {
        message_ = "The audio device could not be opened: " + e.getMessage();
    }
    if (active_) {
        plugin_->deactivate(plugin_);
        active_ = false;
    }
    return false;
}

void StandaloneEngine::closeAudio() {
    if (audio_ && audio_->isStreamOpen()) {
        // The audio thread stops processing on its next callback; a dead stream never calls
        // again, so the main thread does it in the audio thread's stead.
        stopRequested_ = true;
        for (int i = 0; i < 100 && processing_.load() && audio_->isStreamRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        try {
            if (audio_->isStreamRunning()) audio_->stopStream();
        } catch (const RtAudioError&) {
        }
        if (processing_.exchange(false)) {
            host_.enterAudioThread();
            plugin_->stop_processing(plugin_);
            host_.leaveAudioThread();
        }
        audio_->closeStream();
    }
    if (active_) plugin_->deactivate(plugin_);
    active_ = false;
    audio_.reset();
}

int StandaloneEngine::midiApi() const {
    return settings_.driver == "jack" ? RtMidi::UNIX_JACK : RtMidi::LINUX_ALSA;
}

void StandaloneEngine::openMidi() {
    closeMidi();
    const auto api = RtMidi::Api(midiApi());
    try {
        // A port of our own that other programs can connect to, and every chosen input.
        auto own = std::make_unique<RtMidiIn>(api, "Zorvalinth MIDI");
        own->setCallback(&onMidi, &midiQueue_);
        own->openVirtualPort("midi_in");
        midi_.push_back(std::move(own));
        RtMidiIn probe(api, "Zorvalinth MIDI probe");
        const unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = probe.getPortName(i);
            if (!settings_.midiInput.empty() && name != settings_.midiInput) continue;
            try {
                auto in = std::make_unique<RtMidiIn>(api, "Zorvalinth MIDI");
                in->setCallback(&onMidi, &midiQueue_);
                in->openPort(i, "in");
                midi_.push_back(std::move(in));
                openMidiNames_.push_back(name);
            } catch (const RtMidiError& e) {
                if (message_.empty()) message_ = "MIDI input \"" + name + "\" could not be opened";
            }
        }
    } catch (const RtMidiError& e) {
        // An audio device's problem matters more than MIDI's: it keeps the status line.
        if (message_.empty()) message_ = "MIDI is not available: " + e.getMessage();
    }
}

void StandaloneEngine::closeMidi() {
    midi_.clear();
    openMidiNames_.clear();
}

void StandaloneEngine::idle() {
    if (pending_) {
        const bool driverChanged = pending_->driver != settings_.driver;
        settings_.driver = pending_->driver;
        settings_.output = pending_->output;
        settings_.sampleRate = pending_->sampleRate;
        settings_.bufferSize = pending_->bufferSize;
        settings_.firstChannel = pending_->firstChannel;
        pending_.reset();
        openAudio();
        if (driverChanged) openMidi();
        save();
        return;
    }
    if (host_.restartRequested.exchange(false) && active_) {
        openAudio();
        return;
    }
    if (!active_ || !audio_) return;
    const std::uint64_t calls = callbacks_.load();
    stalledTurns_ = calls == lastCallbacks_ ? stalledTurns_ + 1 : 0;
    lastCallbacks_ = calls;
    if (!audio_->isStreamRunning() || stalledTurns_ > kStalledTurnsLimit) {
        const std::string device = settings_.output;
        closeAudio();
        message_ = "The audio device \"" + device + "\" stopped; choose a device to go on";
    }
}

void StandaloneEngine::save() const {
    settings_.save(settingsFile_);
}

std::vector<StandaloneEngine::Driver> StandaloneEngine::drivers() const {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::vector<Driver> list;
    for (const RtAudio::Api api : apis)
        if (api != RtAudio::RTAUDIO_DUMMY)
            list.push_back({RtAudio::getApiName(api), RtAudio::getApiDisplayName(api)});
    return list;
}

std::vector<StandaloneEngine::Device> StandaloneEngine::outputDevices() const {
    std::vector<Device> list;
    const RtAudio::Api api = apiByName(settings_.driver);
    if (api == RtAudio::UNSPECIFIED) return list;
    try {
        // The open stream's own object answers for its driver; another would open a second
        // connection to it.
        std::unique_ptr<RtAudio> probe;
        RtAudio* audio = audio_.get();
        if (!audio) {
            probe = std::make_unique<RtAudio>(api);
            probe->showWarnings(false);
            audio = probe.get();
        }
        const unsigned count = audio->getDeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            if (!info.probed || info.outputChannels == 0) continue;
            list.push_back(
                {info.name, info.outputChannels, active_ && info.name == settings_.output});
        }
    } catch (const RtAudioError&) {
    }
    return list;
}

std::vector<StandaloneEngine::Device> StandaloneEngine::midiInputs() const {
    std::vector<Device> list;
    try {
        RtMidiIn probe(RtMidi::Api(midiApi()), "Zorvalinth MIDI probe");
        const unsigned count = probe.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            const std::string name = probe.getPortName(i);
            const bool open = std::find(openMidiNames_.begin(), openMidiNames_.end(), name) !=
                              openMidiNames_.end();
            list.push_back({name, 0, open});
        }
    } catch (const RtMidiError&) {
    }
    return list;
}

std::vector<int> StandaloneEngine::sampleRates(const std::string& device) const {
    std::vector<int> rates;
    const RtAudio::Api api = apiByName(settings_.driver);
    if (api == RtAudio::UNSPECIFIED) return rates;
    try {
        std::unique_ptr<RtAudio> probe;
        RtAudio* audio = audio_.get();
        if (!audio) {
            probe = std::make_unique<RtAudio>(api);
            probe->showWarnings(false);
            audio = probe.get();
        }
        const unsigned count = audio->getDeviceCount();
        for (unsigned i = 0; i < count; ++i) {
            const RtAudio::DeviceInfo info = audio->getDeviceInfo(i);
            if (info.name != (device.empty() ? settings_.output : device)) continue;
            for (const unsigned r : info.sampleRates)
                rates.push_back(int(r));
        }
    } catch (const RtAudioError&) {
    }
    return rates;
}

std::vector<int> StandaloneEngine::bufferSizes() const {
    // The JACK server sets the size for all its clients.
    if (settings_.driver == "jack")
        return active_ ? std::vector<int>{openFrames_} : std::vector<int>{};
    return {std::begin(kBufferSizes), std::end(kBufferSizes)};
}

StandaloneEngine::State StandaloneEngine::state() const {
    State s;
    s.opening = pending_.has_value();
    s.running = active_;
    s.driver = settings_.driver;
    s.sampleRate = active_ ? openRate_ : 0;
    s.bufferSize = active_ ? openFrames_ : settings_.bufferSize;
    s.firstChannel = settings_.firstChannel;
    s.message = message_;
    return s;
}

bool StandaloneEngine::requestAudio(const StandaloneSettings& wanted) {
    if (!wanted.driver.empty() && apiByName(wanted.driver) == RtAudio::UNSPECIFIED) return false;
    if (wanted.sampleRate < 0 || wanted.bufferSize < 0 || wanted.firstChannel < 0) return false;
    StandaloneSettings next = wanted;
    next.midiInput = settings_.midiInput;
    if (next.driver.empty()) next.driver = settings_.driver;
    pending_ = next;
    return true;
}

void StandaloneEngine::selectMidi(const std::optional<std::string>& input) {
    settings_.midiInput = input.value_or("");
    openMidi();
    save();
}

int StandaloneEngine::audioCallback(void* out, void*, unsigned frames, double, unsigned status,
                                    void* self) {
    auto& engine = *static_cast<StandaloneEngine*>(self);
    const std::uint64_t begin = monotonicNs();
    if (status & RTAUDIO_OUTPUT_UNDERFLOW) engine.xruns_.fetch_add(1, std::memory_order_relaxed);
    engine.render(static_cast<float*>(out), frames);
    engine.callbacks_.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t busy = monotonicNs() - begin;
    const auto period = std::uint64_t(1e9 * double(frames) / double(std::max(engine.openRate_, 1)));
    engine.busyNs_.fetch_add(busy, std::memory_order_relaxed);
    engine.periodNs_.fetch_add(period, std::memory_order_relaxed);
    const double load = period ? double(busy) / double(period) : 0.0;
    if (load > 1.0) engine.late_.fetch_add(1, std::memory_order_relaxed);
    if (load > engine.maxLoad_.load(std::memory_order_relaxed))
        engine.maxLoad_.store(load, std::memory_order_relaxed);
    return 0;
}

StandaloneEngine::Load StandaloneEngine::load() const noexcept {
    Load l;
    l.callbacks = callbacks_.load();
    const auto period = periodNs_.load();
    l.mean = period ? double(busyNs_.load()) / double(period) : 0.0;
    l.max = maxLoad_.load();
    l.late = late_.load();
    return l;
}

void StandaloneEngine::render(float* out, unsigned frames) noexcept {
    float* left = out;
    float* right = out + frames;
    if (stopRequested_.load(std::memory_order_acquire)) {
        if (processing_.exchange(false)) plugin_->stop_processing(plugin_);
        std::fill(out, out + 2 * frames, 0.0f);
        return;
    }
    if (!processing_.load(std::memory_order_relaxed)) {
        if (!plugin_->start_processing(plugin_)) {
            std::fill(out, out + 2 * frames, 0.0f);
            return;
        }
        processing_.store(true, std::memory_order_release);
    }
    eventCount_ = 0;
    MidiQueue::Message m;
    while (eventCount_ < kMaxEvents && midiQueue_.pop(m))
        events_[eventCount_++] = clap::helpers::midiEvent(0, m.bytes[0], m.bytes[1], m.bytes[2]);

    const clap_input_events_t in{
        this,
        [](const clap_input_events_t* l) {
            return static_cast<const StandaloneEngine*>(l->ctx)->eventCount_;
        },
        [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            const auto* e = static_cast<const StandaloneEngine*>(l->ctx);
            return i < e->eventCount_ ? &e->events_[i].header : nullptr;
        }};
    const clap_input_events_t none{
        nullptr, [](const clap_input_events_t*) -> uint32_t { return 0; },
        [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
    const clap_output_events_t drop{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};

    const unsigned chunk = openFrames_ > 0 ? unsigned(openFrames_) : frames;
    for (unsigned done = 0; done < frames;) {
        const unsigned n = std::min(chunk, frames - done);
        float* channels[2] = {left + done, right + done};
        clap_audio_buffer_t buffer{};
        buffer.data32 = channels;
        buffer.channel_count = 2;
        clap_process_t process{};
        process.steady_time = steadyTime_;
        process.frames_count = n;
        process.audio_outputs = &buffer;
        process.audio_outputs_count = 1;
        process.in_events = done == 0 ? &in : &none;
        process.out_events = &drop;
        if (plugin_->process(plugin_, &process) == CLAP_PROCESS_ERROR) {
            std::fill(left + done, left + done + n, 0.0f);
            std::fill(right + done, right + done + n, 0.0f);
        }
        steadyTime_ += n;
        done += n;
    }
}

} // namespace zvstandalone
