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
    jack_set_process_callback(client_, &JackOutput::process, this);
    jack_set_xrun_callback(client_, &JackOutput::xrun, this);
    jack_set_port_registration_callback(client_, &JackOutput::portRegistered, this);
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
    // Only the connections of our choosing change; those other programs made stay (connecting
    // to one of them is refused as existing, and leaves it theirs).
    const char* ours = jack_port_name(midiIn_);
    // A source that went and came back under the same name before we looked lost our
    // connection with its old port: it counts as not listened to.
    std::erase_if(listening_, [this](const std::string& port) {
        return !jack_port_connected_to(midiIn_, port.c_str());
    });
    const MidiPlan plan = planMidiSources(midiOutputs(client_), listening_, input);
    for (const std::string& port : plan.close) {
        // A port that is gone took its connection with it.
        jack_disconnect(client_, port.c_str(), ours);
        std::erase(listening_, port);
    }
    for (const std::string& port : plan.open)
        if (jack_connect(client_, port.c_str(), ours) == 0) listening_.push_back(port);
    chosenMissing_.store(plan.chosenMissing);
}

std::vector<std::string> JackOutput::midiInputs() {
    jack_client_t* client = client_ ? client_ : openClient(kProbeName, nullptr);
    if (!client) return {};
    std::vector<std::string> list = midiOutputs(client);
    if (client != client_) jack_client_close(client);
    return list;
}

PeriodMidi JackOutput::readMidi(jack_nframes_t frames) noexcept {
    void* buffer = jack_port_get_buffer(midiIn_, frames);
    const jack_nframes_t events = jack_midi_get_event_count(buffer);
    std::uint32_t count = 0;
    for (jack_nframes_t i = 0; i < events && count < kMaxMidi; ++i) {
        jack_midi_event_t event;
        if (jack_midi_event_get(&event, buffer, i) != 0 || event.size == 0 || event.size > 3)
            continue;
        // Channel messages only: system messages carry nothing the plug-in plays.
        const std::uint8_t status = event.buffer[0];
        if (status < 0x80 || status >= 0xF0) continue;
        PeriodMidi::Message& m = midi_[count++];
        m.frame = std::min<jack_nframes_t>(event.time, frames - 1);
        m.bytes[0] = status;
        m.bytes[1] = event.size > 1 ? event.buffer[1] : 0;
        m.bytes[2] = event.size > 2 ? event.buffer[2] : 0;
    }
    return {midi_.data(), count};
}

void JackOutput::close() noexcept {
    // Deactivates too, and cancels the process thread: the link is shut by now, so that thread
    // is in JACK's code or plays silence with cancellation held off.
    if (client_) jack_client_close(client_);
    client_ = nullptr;
    listening_.clear();
    portsReady_.store(false);
    ports_[0] = ports_[1] = midiIn_ = nullptr;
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

void JackOutput::portRegistered(jack_port_id_t, int, void* self) {
    // On libjack's notification thread, which may not call the server: the main loop listens
    // again.
    static_cast<JackOutput*>(self)->portsChanged_.store(true);
}

void JackOutput::shutdown(jack_status_t, const char*, void* self) {
    // Called on one of libjack's threads: nothing here may call into JACK.
    static_cast<JackOutput*>(self)->lost_.store(true);
}

std::vector<AudioOutput::Device> JackOutput::devices() {
    jack_client_t* client = client_ ? client_ : openClient(kProbeName, nullptr);
    std::vector<Device> list;
    if (!client) return list;
    for (const Playback& p : playbackPorts(client))
        list.push_back({p.client, unsigned(p.ports.size())});
    if (client != client_) jack_client_close(client);
    return list;
}

std::vector<int> JackOutput::sampleRates(const std::string&) {
    // The server runs every client at its own rate.
    jack_client_t* client = client_ ? client_ : openClient(kProbeName, nullptr);
    if (!client) return {};
    const int rate = int(jack_get_sample_rate(client));
    if (client != client_) jack_client_close(client);
    return {rate};
}

} // namespace zvstandalone
