#include "tools/standalone/JackOutput.h"

#include "tools/standalone/MidiSources.h"
#include "tools/standalone/StatusText.h"

#include <jack/midiport.h>

#include <algorithm>
#include <mutex>
#include <pthread.h>

namespace zvstandalone {
namespace {

constexpr char kClientName[] = "Zorvalinth";
constexpr char kProbeName[] = "Zorvalinth probe";

// libjack reports every failed connection on stderr; our messages say it once.
void quietJack() {
    static std::once_flag once;
    std::call_once(once, [] {
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
    });
}

jack_client_t* openClient(const char* name, std::string* error) {
    quietJack();
    jack_status_t status{};
    jack_client_t* client = jack_client_open(name, JackNoStartServer, &status);
    if (!client && error)
        *error = (status & JackServerFailed) ? "No JACK server is running"
                                             : "The JACK server refused a client";
    return client;
}

// The playback ports of the other clients, grouped by client in the server's order.
struct Playback {
    std::string client;
    std::vector<std::string> ports;
};

std::vector<Playback> playbackPorts(jack_client_t* client) {
    std::vector<Playback> list;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput);
    if (!ports) return list;
    const std::string self = std::string(jack_get_client_name(client)) + ":";
    for (const char** p = ports; *p; ++p) {
        const std::string port = *p;
        if (port.rfind(self, 0) == 0) continue;
        const std::string owner = port.substr(0, port.find(':'));
        auto it = std::find_if(list.begin(), list.end(),
                               [&](const Playback& b) { return b.client == owner; });
        if (it == list.end()) it = list.insert(list.end(), {owner, {}});
        it->ports.push_back(port);
    }
    jack_free(ports);
    return list;
}

// The MIDI outputs of the other clients.
std::vector<std::string> midiOutputs(jack_client_t* client) {
    std::vector<std::string> list;
    const char** ports = jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput);
    if (!ports) return list;
    const std::string self = std::string(jack_get_client_name(client)) + ":";
    for (const char** p = ports; *p; ++p)
        if (std::string(*p).rfind(self, 0) != 0) list.emplace_back(*p);
    jack_free(ports);
    return list;
}

} // namespace

JackOutput::~JackOutput() {
    close();
}

bool JackOutput::open(const Request& request, std::shared_ptr<StreamLink> link,
                      std::string& error) {
    close();
    lost_ = false;
    client_ = openClient(kClientName, &error);
    if (!client_) return false;
    link_ = std::move(link);
    // Told of the server's end from the start: a server that goes while we open is closed as
    // one that goes later.
    jack_on_info_shutdown(client_, &JackOutput::shutdown, this);
    const std::vector<Playback> playback = playbackPorts(client_);
    auto chosen = std::find_if(playback.begin(), playback.end(),
                               [&](const Playback& p) { return p.client == request.device; });
    if (chosen != playback.end() && chosen->ports.size() < 2) {
        error = quotedDevice(request.device) + " has no pair of channels";
        close();
        return false;
    }
    if (chosen == playback.end())
        chosen = std::find_if(playback.begin(), playback.end(),
                              [](const Playback& p) { return p.ports.size() >= 2; });
    if (chosen == playback.end()) {
        error = "The JACK server has no output device";
        close();
        return false;
    }
    format_.device = chosen->client;
    format_.firstChannel =
        request.firstChannel + 2 <= chosen->ports.size() ? request.firstChannel : 0;
    format_.sampleRate = int(jack_get_sample_rate(client_));
    format_.frames = jack_get_buffer_size(client_);
    frames_.store(format_.frames);
    rateChanged_.store(false);
    jack_set_process_callback(client_, &JackOutput::process, this);
    jack_set_xrun_callback(client_, &JackOutput::xrun, this);
    jack_set_buffer_size_callback(client_, &JackOutput::bufferSizeChanged, this);
    jack_set_sample_rate_callback(client_, &JackOutput::sampleRateChanged, this);
    jack_set_port_registration_callback(client_, &JackOutput::portRegistered, this);
    jack_set_port_connect_callback(client_, &JackOutput::portConnected, this);
    if (jack_activate(client_) != 0) {
        error = "The JACK server did not start our client";
        close();
        return false;
    }
    // The ports come once the client is active: other programs can connect to them as soon as
    // they see them. Until all are there, the process callback leaves the periods alone.
    ports_[0] = jack_port_register(client_, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    ports_[1] = jack_port_register(client_, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    midiIn_ = jack_port_register(client_, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    if (!ports_[0] || !ports_[1] || !midiIn_) {
        error = "The JACK server refused our ports";
        close();
        return false;
    }
    sources_[0].port.store(midiIn_);
    portsReady_.store(true);
    // A connection refused leaves the stream running, silent on that device: not worth failing.
    for (int i = 0; i < 2; ++i)
        jack_connect(client_, jack_port_name(ports_[i]),
                     chosen->ports[format_.firstChannel + unsigned(i)].c_str());
    listenTo(request.midiInput);
    return true;
}

void JackOutput::listenTo(const std::string& input) {
    if (!client_) return;
    // Ours whose connection went (their port went with a client that quit or was killed, or
    // someone disconnected it) were released when JACK told; their ports are free again once the
    // process callback has marked them. A source that went and came back under the same name
    // before we looked lost its connection with its old port: it counts as gone too.
    for (std::size_t i = 1; i < sources_.size(); ++i)
        if (!sources_[i].name.empty() && sources_[i].cut.load()) endSource(sources_[i]);
    // Only the connections of our choosing change; a source another program connected to
    // midi_in is theirs, and heard there.
    const std::vector<std::string> theirs = midiInConnections();
    std::vector<std::string> listening = theirs;
    for (const Source& source : sources_)
        if (!source.name.empty()) listening.push_back(source.name);
    const MidiPlan plan = planMidiSources(midiOutputs(client_), listening, input);
    for (const std::string& port : plan.close)
        stopListening(port);
    // One of ours that another program connected to midi_in as well would sound twice.
    for (const std::string& port : theirs)
        stopListening(port);
    for (const std::string& port : plan.open)
        startListening(port);
    chosenMissing_.store(plan.chosenMissing);
}

void JackOutput::endSource(Source& source) noexcept {
    source.name.clear();
    source.from.store(nullptr);
    source.gone.store(true);
}

std::vector<std::string> JackOutput::midiInConnections() const {
    std::vector<std::string> list;
    if (const char** ports = jack_port_get_connections(midiIn_)) {
        for (const char** p = ports; *p; ++p)
            list.emplace_back(*p);
        jack_free(ports);
    }
    return list;
}

JackOutput::Source* JackOutput::freeSource() {
    for (std::size_t i = 1; i < sources_.size(); ++i) {
        Source& source = sources_[i];
        if (!source.name.empty() || source.gone.load()) continue;
        if (!source.port.load()) {
            const std::string name = "midi_in_" + std::to_string(i);
            jack_port_t* port = jack_port_register(client_, name.c_str(), JACK_DEFAULT_MIDI_TYPE,
                                                   JackPortIsInput, 0);
            if (!port) return nullptr;
            source.port.store(port);
        }
        return &source;
    }
    return nullptr;
}

void JackOutput::startListening(const std::string& output) {
    // With every port taken, or a connection refused (the source went meanwhile), the source is
    // tried again at the next listening.
    Source* source = freeSource();
    if (!source) return;
    source->cut.store(false);
    source->from.store(jack_port_by_name(client_, output.c_str()));
    if (jack_connect(client_, output.c_str(), jack_port_name(source->port.load())) == 0)
        source->name = output;
    else
        source->from.store(nullptr);
}

void JackOutput::stopListening(const std::string& output) {
    for (std::size_t i = 1; i < sources_.size(); ++i) {
        Source& source = sources_[i];
        if (source.name != output) continue;
        // A port that is gone took its connection with it.
        jack_disconnect(client_, output.c_str(), jack_port_name(source.port.load()));
        endSource(source);
        return;
    }
}

std::vector<std::string> JackOutput::midiInputs() {
    jack_client_t* client = client_ ? client_ : openClient(kProbeName, nullptr);
    if (!client) return {};
    std::vector<std::string> list = midiOutputs(client);
    if (client != client_) jack_client_close(client);
    return list;
}

PeriodMidi JackOutput::readMidi(jack_nframes_t frames) noexcept {
    std::uint32_t count = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i) {
        jack_port_t* port = sources_[i].port.load();
        if (!port) continue;
        // Read before the port: whatever it brings this period came before its source went.
        const bool gone = sources_[i].gone.load();
        readSource(i, port, frames, count);
        if (gone && count < kMaxMidi) {
            PeriodMidi::Message& m = midi_[count++];
            m = {frames - 1, {0, 0, 0}, std::uint8_t(i), true};
            sources_[i].gone.store(false);
        }
    }
    return {midi_.data(), count};
}

void JackOutput::readSource(std::size_t source, jack_port_t* port, jack_nframes_t frames,
                            std::uint32_t& count) noexcept {
    void* buffer = jack_port_get_buffer(port, frames);
    const jack_nframes_t events = jack_midi_get_event_count(buffer);
    for (jack_nframes_t i = 0; i < events && count < kMaxMidi; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        // Channel messages only: system messages carry nothing the plug-in plays.
        const std::uint8_t status = event.buffer[0];
        if (status < 0x80 || status >= 0xF0) continue;
        const PeriodMidi::Message m{std::min<jack_nframes_t>(event.time, frames - 1),
                                    {status, event.size > 1 ? event.buffer[1] : std::uint8_t(0),
                                     event.size > 2 ? event.buffer[2] : std::uint8_t(0)},
                                    std::uint8_t(source),
                                    false};
        // In time order among the other ports' messages; after those of the same frame.
        std::uint32_t at = count++;
        for (; at > 0 && midi_[at - 1].frame > m.frame; --at)
            midi_[at] = midi_[at - 1];
        midi_[at] = m;
    }
}

void JackOutput::close() noexcept {
    // Deactivates too, and cancels the process thread: the link is shut by now, so that thread
    // is in JACK's code or plays silence with cancellation held off.
    if (client_) jack_client_close(client_);
    client_ = nullptr;
    portsReady_.store(false);
    ports_[0] = ports_[1] = midiIn_ = nullptr;
    for (Source& source : sources_) {
        source.port.store(nullptr);
        source.from.store(nullptr);
        source.gone.store(false);
        source.cut.store(false);
        source.name.clear();
    }
}

int JackOutput::process(jack_nframes_t frames, void* self) {
    // No cancellation may unwind through the plug-in's frames: one that comes in the meantime
    // waits until the period is back here.
    int cancelState = PTHREAD_CANCEL_ENABLE;
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto& output = *static_cast<JackOutput*>(self);
    if (!output.portsReady_.load()) {
        pthread_setcancelstate(cancelState, nullptr);
        return 0;
    }
    auto* left = static_cast<float*>(jack_port_get_buffer(output.ports_[0], frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(output.ports_[1], frames));
    output.link_->process(left, right, frames,
                          output.underflow_.exchange(false, std::memory_order_relaxed),
                          output.readMidi(frames));
    pthread_setcancelstate(cancelState, nullptr);
    return 0;
}

int JackOutput::xrun(void* self) {
    static_cast<JackOutput*>(self)->underflow_.store(true, std::memory_order_relaxed);
    return 0;
}

int JackOutput::bufferSizeChanged(jack_nframes_t frames, void* self) {
    static_cast<JackOutput*>(self)->frames_.store(frames);
    return 0;
}

int JackOutput::sampleRateChanged(jack_nframes_t rate, void* self) {
    auto& output = *static_cast<JackOutput*>(self);
    if (int(rate) != output.format_.sampleRate) output.rateChanged_.store(true);
    return 0;
}

void JackOutput::portRegistered(jack_port_id_t, int, void* self) {
    // On libjack's notification thread, which may not call the server: the main loop listens
    // again.
    static_cast<JackOutput*>(self)->portsChanged_.store(true);
}

void JackOutput::portConnected(jack_port_id_t a, jack_port_id_t b, int connected, void* self) {
    // On libjack's notification thread, which may not call the server (port lookups by id are
    // the client's own). A source disconnected, or gone with its client, is released at once;
    // the next listening tells the rest.
    auto& output = *static_cast<JackOutput*>(self);
    output.portsChanged_.store(true);
    if (connected || !output.client_) return;
    const jack_port_t* from = jack_port_by_id(output.client_, a);
    const jack_port_t* to = jack_port_by_id(output.client_, b);
    // midi_in merges what reaches it: when one of its connections goes, what came through it is
    // released, the others' notes with it.
    if (to && to == output.midiIn_) output.sources_[0].gone.store(true);
    for (std::size_t i = 1; i < output.sources_.size(); ++i) {
        Source& source = output.sources_[i];
        if (!to || source.port.load() != to || source.from.load() != from) continue;
        source.cut.store(true);
        source.gone.store(true);
    }
}

void JackOutput::shutdown(jack_status_t, const char*, void* self) {
    // Called on one of libjack's threads: nothing here may call into JACK.
    static_cast<JackOutput*>(self)->lost_.store(true);
}

std::vector<AudioOutput::Device> JackOutput::devices() {
    jack_client_t* client = client_ ? client_ : openClient(kProbeName, nullptr);
    std::vector<Device> list;
    if (!client) return list;
    // The server runs every client at its own rate.
    const int rate = int(jack_get_sample_rate(client));
    for (const Playback& p : playbackPorts(client))
        list.push_back({p.client, unsigned(p.ports.size()), {rate}});
    if (client != client_) jack_client_close(client);
    return list;
}

} // namespace zvstandalone
