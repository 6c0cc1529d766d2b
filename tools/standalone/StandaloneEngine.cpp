#include "tools/standalone/StandaloneEngine.h"

#include "platform/clap/EventBuilders.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/standalone/AlsaMessages.h"
#include "tools/standalone/MidiSources.h"
#include "tools/standalone/StatusText.h"

#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <bitset>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <optional>
#include <thread>

namespace zvstandalone {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBufferSizes[] = {32, 64, 128, 256, 512, 1024, 2048};
// How long the audio thread has to end processing by itself before the main thread shuts it out.
constexpr std::chrono::milliseconds kStopWait{250};
// A running stream without a period for this long counts as stopped.
constexpr std::chrono::milliseconds kStallLimit{2000};
// How long start() gives the first device to open.
constexpr std::chrono::milliseconds kStartWait{5000};
// How long a closed input's mark that it went waits for room in a full queue.
constexpr std::chrono::milliseconds kGoneWait{1000};
// How often a choice waiting for another program's lock on the settings file is tried again.
constexpr std::chrono::milliseconds kSettingsRetry{100};

std::uint64_t monotonicNs() noexcept {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

// Where an input's callback puts its messages: the queue, under the input's source number.
struct MidiTap {
    MidiQueue* queue;
    std::uint8_t source;
};

void onMidi(double, std::vector<unsigned char>* message, void* tap) {
    // Channel messages only: system messages carry nothing the plug-in plays.
    if (!message || message->empty() || message->size() > 3) return;
    const unsigned char status = (*message)[0];
    if (status < 0x80 || status >= 0xF0) return;
    const auto& to = *static_cast<const MidiTap*>(tap);
    MidiQueue::Message m{{status, 0, 0}, to.source};
    for (std::size_t i = 1; i < message->size(); ++i)
        m.bytes[i] = (*message)[i];
    to.queue->push(m);
}

// After the last of a closed input's messages. A full queue is not drained while no stream
// plays, and the next stream starts with nothing held: waiting longer would gain nothing.
void markGone(MidiQueue& queue, std::uint8_t source) {
    const auto until = Clock::now() + kGoneWait;
    while (!queue.push({{0, 0, 0}, source, true}) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// RtMidi prints what goes wrong on stderr before it throws. Given this, it only throws; its
// warnings (input it could not parse) go unsaid.
void onMidiError(RtMidiError::Type type, const std::string& text, void*) {
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    throw RtMidiError(text, type);
}

std::unique_ptr<RtMidiIn> makeMidiIn(RtMidi::Api api, const char* client) {
    auto in = std::make_unique<RtMidiIn>(api, client);
    in->setErrorCallback(&onMidiError, nullptr);
    return in;
}

std::vector<std::string> midiPortNames(RtMidiIn& in) {
    std::vector<std::string> names;
    const unsigned count = in.getPortCount();
    for (unsigned i = 0; i < count; ++i)
        names.push_back(in.getPortName(i));
    return names;
}

} // namespace

// An input RtMidi listens to, and the source number its messages carry.
struct StandaloneEngine::MidiPort {
    std::string name;
    std::unique_ptr<MidiTap> tap; // outlives `in`, whose callback uses it
    std::unique_ptr<RtMidiIn> in;

    MidiPort(std::string portName, RtMidi::Api api, MidiQueue& queue, std::size_t source)
        : name(std::move(portName)),
          tap(std::make_unique<MidiTap>(MidiTap{&queue, std::uint8_t(source)})),
          in(makeMidiIn(api, "Zorvalinth MIDI")) {
        in->setCallback(&onMidi, tap.get());
    }
};

// What the search found, shared with the thread that searches.
struct StandaloneEngine::Search {
    std::string driver; // empty: none with an output device
    std::atomic<bool> done{false};
};

StandaloneEngine::StandaloneEngine(zvhost::HeadlessHost& host, const clap_plugin_t* plugin,
                                   std::filesystem::path settingsFile)
    : host_(host), plugin_(plugin), settingsFile_(std::move(settingsFile)),
      settings_(settingsFile_.settings()) {
    routeAlsaMessages();
    saved_.onSettled = [this](const std::filesystem::path& file,
                              const std::vector<std::string>& keys, const std::error_code& result) {
        if (!result) {
            std::string saved;
            for (const std::string& key : keys)
                saved += (saved.empty() ? "" : ", ") + key;
            std::fprintf(stderr, "zv-standalone: %s is free again; %s saved\n", file.c_str(),
                         saved.c_str());
        }
        tellSaved(result);
    };
    if (const std::error_code& unread = settingsFile_.unread()) {
        std::fprintf(stderr, "zv-standalone: could not read the settings in %s: %s\n",
                     settingsFile_.path().c_str(), unread.message().c_str());
        settingsMessage_ = fitStatus("Settings not read: " + unread.message());
    }
}

StandaloneEngine::~StandaloneEngine() {
    stop();
}

void StandaloneEngine::start() {
    driverKept_ = makeAudioOutput(settings_.driver) != nullptr;
    if (!driverKept_) settings_.driver.clear();
    beginOpening();
    settle(kStartWait);
}

void StandaloneEngine::stop() {
    const auto until = Clock::now() + std::chrono::seconds(1);
    // A device still opening is given its second; what it opened is closed in the background.
    while (phase_ == Phase::Opening && !opening_->done.load() && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (phase_ == Phase::Opening) {
        if (opening_->done.load()) retire(std::move(opening_->output));
        opening_.reset();
        phase_ = Phase::Idle;
    }
    // A search still under way ends on its own.
    search_.reset();
    if (phase_ == Phase::Searching) phase_ = Phase::Idle;
    pending_.reset();
    retry_ = false;
    reopenNow_ = false;
    if (phase_ == Phase::Running) beginStopping(false);
    while (phase_ == Phase::Stopping) {
        continueStopping(Clock::now() >= stopAsked_ + kStopWait);
        if (phase_ == Phase::Stopping) {
            if (Clock::now() >= until) break; // a period stuck inside the plug-in: leave it be
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    closeMidi();
    work_.finish(std::chrono::seconds(1));
}

void StandaloneEngine::shutOutAudio() noexcept {
    if (!link_) return;
    link_->requestStop();
    // A period inside the plug-in leaves it within its block; one stuck there is left be.
    const auto until = Clock::now() + kStopWait;
    while (!link_->shut(true) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void StandaloneEngine::idle() {
    work_.reap();
    const auto now = Clock::now();
    if (now >= nextSettingsRetry_) {
        (void)ovos::retryWaitingChanges();
        nextSettingsRetry_ = now + kSettingsRetry;
    }
    if (!midiThroughOutput()) {
        takeMidi();
        if (!midiPoll_ && now >= nextMidiPoll_) pollMidi();
    }
    takeLook();
    switch (phase_) {
    case Phase::Searching:
        if (pending_) {
            // A choice of the user's goes first; the search ends on its own.
            search_.reset();
            phase_ = Phase::Idle;
            applyPending();
            beginOpening();
        } else if (search_->done.load()) {
            finishSearching();
        }
        break;
    case Phase::Opening:
        if (opening_->done.load()) finishOpening();
        break;
    case Phase::Running:
        // A new rate needs the plug-in activated anew; a new period size does not: longer
        // periods are rendered in pieces of the size it was activated for.
        if (host_.restartRequested.exchange(false) || pending_ || output_->rateChanged()) {
            beginStopping(true);
        } else if (output_->lost() || stalled(now)) {
            message_ = stoppedText(playing_);
            retry_ = true;
            beginStopping(false);
        } else {
            if (midiThroughOutput()) {
                if (output_->midiInputsChanged()) listenWanted_ = true;
                midiMessage_ = midiMissingText(output_->chosenMidiInputMissing());
            }
            if (listenWanted_ || lookWanted_) lookAtDevices();
        }
        break;
    case Phase::Stopping:
        continueStopping(output_->lost() || now >= stopAsked_ + kStopWait);
        break;
    case Phase::Idle:
        host_.restartRequested = false; // nothing is active to restart
        if (pending_) {
            applyPending();
            beginOpening();
        } else if (reopenNow_ || (retry_ && now >= nextRetry_)) {
            beginOpening();
        } else if (lookWanted_ && work_.pending() == 0) {
            // A connection of the look's own must not come up beside a client of a vanished
            // JACK server that is still being closed.
            lookAtDevices();
        }
        break;
    }
}

bool StandaloneEngine::settle(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    const auto busy = [this] {
        return phase_ == Phase::Searching || phase_ == Phase::Opening ||
               phase_ == Phase::Stopping || pending_.has_value() || reopenNow_;
    };
    idle();
    while (busy() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        idle();
    }
    return !busy();
}

void StandaloneEngine::applyPending() {
    // A device chosen is a fresh start: its own failure is what the status line says.
    retry_ = false;
    if (pending_->driver != settings_.driver) {
        midiStale_ = true;
        seen_ = {};
    }
    driverKept_ = true;
    settings_.driver = pending_->driver;
    settings_.output = pending_->output;
    settings_.sampleRate = pending_->sampleRate;
    settings_.bufferSize = pending_->bufferSize;
    settings_.firstChannel = pending_->firstChannel;
    pending_.reset();
    save(pendingShown_);
}

StandaloneSettings StandaloneEngine::shownChoices() const {
    const State s = state();
    StandaloneSettings shown = settings_;
    if (s.opening) return shown;
    shown.output = playing_;
    shown.sampleRate = s.sampleRate;
    shown.bufferSize = s.bufferSize;
    shown.firstChannel = s.firstChannel;
    return shown;
}

void StandaloneEngine::beginSearching() {
    search_ = std::make_shared<Search>();
    work_.run([job = search_] {
        job->driver = firstUsableDriver();
        job->done.store(true);
    });
    phase_ = Phase::Searching;
}

void StandaloneEngine::finishSearching() {
    const std::shared_ptr<Search> job = std::move(search_);
    phase_ = Phase::Idle;
    if (job->driver.empty()) {
        message_ = "No audio driver with an output device";
        retry_ = true;
        nextRetry_ = Clock::now() + kRetryInterval;
        return;
    }
    // MIDI moves to the driver found once its stream is open.
    midiStale_ = true;
    seen_ = {};
    settings_.driver = job->driver;
    beginOpening();
}

void StandaloneEngine::beginOpening() {
    reopenNow_ = false;
    if (settings_.driver.empty()) {
        beginSearching();
        return;
    }
    auto output = makeAudioOutput(settings_.driver);
    if (!output) {
        message_ = "No audio driver \"" + settings_.driver + "\"";
        retry_ = false;
        return;
    }
    opening_ = std::make_shared<Opening>();
    opening_->output = std::move(output);
    opening_->link = std::make_shared<StreamLink>(static_cast<AudioRenderer&>(*this));
    opening_->request = {settings_.output, unsigned(std::max(settings_.firstChannel, 0)),
                         unsigned(std::max(settings_.sampleRate, 0)),
                         unsigned(std::max(settings_.bufferSize, 0)), settings_.midiInput};
    work_.run([job = opening_] {
        job->ok = job->output->open(job->request, job->link, job->error);
        if (job->ok) job->seen = {job->output->devices(), job->output->midiInputs()};
        job->done.store(true);
    });
    phase_ = Phase::Opening;
}

void StandaloneEngine::finishOpening() {
    const std::shared_ptr<Opening> job = std::move(opening_);
    phase_ = Phase::Idle;
    nextRetry_ = Clock::now() + kRetryInterval;
    if (!job->ok) {
        // While a stopped device is tried again, its message stays.
        if (!retry_) message_ = fitStatus(job->error);
        retry_ = true;
        retire(std::move(job->output));
        // A driver only found, gone before it ever played: the next try searches again.
        if (!driverKept_) settings_.driver.clear();
        return;
    }
    format_ = job->output->format();
    if (!plugin_->activate(plugin_, double(format_.sampleRate), 1, format_.frames)) {
        message_ = "The plug-in refused to run at " + std::to_string(format_.sampleRate) + " Hz";
        retry_ = false;
        retire(std::move(job->output));
        return;
    }
    active_ = true;
    driverKept_ = true;
    host_.pluginActive = true;
    output_ = std::move(job->output);
    link_ = job->link;
    playing_ = format_.device;
    seen_ = std::move(job->seen);
    nextLook_ = Clock::now() + kRetryInterval;
    listenWanted_ = false; // the stream listens to the inputs chosen as it opens
    message_ = settings_.output.empty() || playing_ == settings_.output
                   ? std::string()
                   : missingText(settings_.output, playing_);
    retry_ = false;
    lastPeriods_ = link_->periods();
    lastPeriod_ = Clock::now();
    ++opens_;
    link_->open();
    phase_ = Phase::Running;
    // After a change of driver to JACK, MIDI moves into the stream's own connection; RtMidi's
    // ports, kept until now, close. (The other way, the main loop's looks open them.)
    if (midiStale_) {
        midiStale_ = false;
        if (midiThroughOutput()) closeMidi();
    }
}

void StandaloneEngine::beginStopping(bool reopen) {
    reopen_ = reopen;
    link_->requestStop();
    stopAsked_ = Clock::now();
    phase_ = Phase::Stopping;
}

void StandaloneEngine::continueStopping(bool force) {
    if (!link_->shut(force)) return;
    if (link_->stillRendering()) {
        // The audio thread never came back to end processing: the main thread does it in its
        // stead, now that no period can reach the plug-in.
        host_.enterAudioThread();
        plugin_->stop_processing(plugin_);
        host_.leaveAudioThread();
        link_->stoppedInsteadOfAudioThread();
    }
    if (active_) plugin_->deactivate(plugin_);
    active_ = false;
    host_.pluginActive = false;
    retiredUnderflows_ += link_->underflows();
    link_.reset();
    retire(std::move(output_));
    playing_.clear();
    phase_ = Phase::Idle;
    nextRetry_ = Clock::now() + kRetryInterval;
    // A change or a restart opens the device again as soon as the old stream is closed.
    reopenNow_ = reopen_;
    reopen_ = false;
}

bool StandaloneEngine::stalled(Clock::time_point now) {
    const std::uint64_t periods = link_->periods();
    if (periods != lastPeriods_) {
        lastPeriods_ = periods;
        lastPeriod_ = now;
        return false;
    }
    return now - lastPeriod_ > kStallLimit;
}

void StandaloneEngine::retire(std::unique_ptr<AudioOutput> output) {
    if (!output) return;
    work_.run([closing = std::shared_ptr<AudioOutput>(std::move(output))]() mutable {
        closing->close();
        closing.reset();
    });
}

bool StandaloneEngine::midiThroughOutput() const {
    // JACK's MIDI goes through the stream's own client; the other drivers' through ALSA.
    return settings_.driver == "jack";
}

// One look for RtMidi's inputs, shared with the thread that looks: it opens our own port when
// there is none yet and the inputs to listen to that are not open.
struct StandaloneEngine::MidiPoll {
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    std::string chosen; // the one input to listen to; empty: all
    std::shared_ptr<MidiQueue> queue;
    bool needOwnPort = false;
    std::vector<std::string> listening;    // the inputs open when the look began
    std::bitset<HeldMidi::kSources> taken; // their source numbers, and our own port's
    std::size_t lastSource = 0;
    // Found:
    std::unique_ptr<MidiPort> ownPort;
    std::vector<MidiPort> opened;
    std::vector<std::string> present;
    MidiPlan plan;
    std::string error;
    std::atomic<bool> done{false};

    void run() {
        std::string why;
        if (!alsaSequencerOpens(why)) {
            error = "MIDI is not available: " + why;
            return;
        }
        try {
            if (needOwnPort) {
                ownPort = std::make_unique<MidiPort>("", api, *queue, 0);
                ownPort->in->openVirtualPort("midi_in");
            }
            const auto probe = makeMidiIn(api, "Zorvalinth MIDI probe");
            present = midiPortNames(*probe);
            plan = planMidiSources(present, listening, chosen);
            for (const std::string& name : plan.open)
                open(name, std::find(present.begin(), present.end(), name) - present.begin());
        } catch (const RtMidiError& e) {
            error = "MIDI is not available: " + e.getMessage();
        }
    }

    void open(const std::string& name, std::ptrdiff_t index) {
        try {
            MidiPort port(name, api, *queue, nextSource());
            port.in->openPort(unsigned(index), "in");
            opened.push_back(std::move(port));
        } catch (const RtMidiError&) {
            if (error.empty()) error = "MIDI input \"" + name + "\" could not be opened";
        }
    }

    // The next free number after the last one given, so that a number comes back into use as
    // late as it can; HeldMidi::kSources (not tracked) when all are taken.
    std::size_t nextSource() {
        constexpr std::size_t kInputs = HeldMidi::kSources - 1; // 1 .. kSources - 1
        for (std::size_t step = 1; step <= kInputs; ++step) {
            const std::size_t n = 1 + (lastSource + step - 1) % kInputs;
            if (taken[n]) continue;
            taken[n] = true;
            lastSource = n;
            return n;
        }
        return HeldMidi::kSources;
    }
};

void StandaloneEngine::pollMidi() {
    midiPoll_ = std::make_shared<MidiPoll>();
    midiPoll_->api = RtMidi::LINUX_ALSA;
    midiPoll_->chosen = settings_.midiInput;
    midiPoll_->queue = midiQueue_;
    midiPoll_->needOwnPort = !ownMidi_;
    midiPoll_->listening = listenedInputs();
    midiPoll_->taken[0] = true;
    for (const MidiPort& port : midi_)
        if (port.tap->source < HeldMidi::kSources) midiPoll_->taken[port.tap->source] = true;
    midiPoll_->lastSource = lastSource_;
    work_.run([job = midiPoll_] {
        job->run();
        job->done.store(true);
    });
}

void StandaloneEngine::takeMidi() {
    if (!midiPoll_ || !midiPoll_->done.load()) return;
    const std::shared_ptr<MidiPoll> job = std::move(midiPoll_);
    nextMidiPoll_ = Clock::now() + kRetryInterval;
    if (job->ownPort) ownMidi_ = std::move(job->ownPort);
    lastSource_ = job->lastSource;
    // What the look found gone or no longer chosen closes; what it opened joins.
    closeMidiInputs(job->plan.close);
    for (MidiPort& port : job->opened)
        midi_.push_back(std::move(port));
    inputsSeen_.clear();
    for (const std::string& name : job->present) {
        const bool open = std::any_of(midi_.begin(), midi_.end(),
                                      [&](const MidiPort& p) { return p.name == name; });
        inputsSeen_.push_back({name, 0, open});
    }
    midiMessage_ = job->error.empty() ? midiMissingText(job->plan.chosenMissing) : job->error;
}

std::vector<std::string> StandaloneEngine::listenedInputs() const {
    std::vector<std::string> names;
    for (const MidiPort& port : midi_)
        names.push_back(port.name);
    return names;
}

void StandaloneEngine::closeMidiInputs(const std::vector<std::string>& names) {
    const auto closing = std::stable_partition(midi_.begin(), midi_.end(), [&](const MidiPort& p) {
        return std::find(names.begin(), names.end(), p.name) == names.end();
    });
    closeMidiPorts({std::make_move_iterator(closing), std::make_move_iterator(midi_.end())});
    midi_.erase(closing, midi_.end());
}

void StandaloneEngine::closeMidiPorts(std::vector<MidiPort> ports) {
    if (ports.empty()) return;
    // Closing a port of a vanished device may take its time. Once a port is closed, the mark
    // that its source went follows its last message: what it held is released.
    work_.run([ports = std::make_shared<std::vector<MidiPort>>(std::move(ports)),
               queue = midiQueue_]() mutable {
        for (MidiPort& port : *ports) {
            port.in.reset();
            markGone(*queue, port.tap->source);
        }
        ports.reset();
        queue.reset();
    });
}

void StandaloneEngine::closeMidi() {
    // Ports still being opened are closed by their own thread once it is done with them.
    midiPoll_.reset();
    midiMessage_.clear();
    inputsSeen_.clear();
    std::vector<MidiPort> ports = std::move(midi_);
    midi_.clear();
    if (ownMidi_) ports.push_back(std::move(*ownMidi_));
    ownMidi_.reset();
    closeMidiPorts(std::move(ports));
}

// A look shared with the thread that looks.
struct StandaloneEngine::DeviceLook {
    AudioOutput* output = nullptr; // the running stream's; null: a connection of its own
    std::string driver;
    std::optional<std::string> listenTo; // JACK's MIDI: the input chosen (empty: all)
    DevicesSeen seen;
    std::atomic<bool> done{false};

    void run() {
        std::unique_ptr<AudioOutput> own;
        if (!output) {
            own = makeAudioOutput(driver);
            output = own.get();
        }
        if (!output) return;
        if (listenTo) output->listenTo(*listenTo);
        seen = {output->devices(), output->midiInputs()};
    }
};

void StandaloneEngine::lookAtDevices() {
    if (look_) return;
    look_ = std::make_shared<DeviceLook>();
    look_->driver = settings_.driver;
    if (phase_ == Phase::Running) {
        // The stream is closed, if it comes to that, only after this job.
        look_->output = output_.get();
        if (listenWanted_ && midiThroughOutput()) look_->listenTo = settings_.midiInput;
    }
    listenWanted_ = false;
    lookWanted_ = false;
    nextLook_ = Clock::now() + kRetryInterval;
    work_.run([job = look_] {
        job->run();
        job->done.store(true);
    });
}

void StandaloneEngine::takeLook() {
    if (!look_ || !look_->done.load()) return;
    const std::shared_ptr<DeviceLook> job = std::move(look_);
    // A look at a driver no longer chosen tells nothing.
    if (job->driver == settings_.driver) seen_ = std::move(job->seen);
}

std::string StandaloneEngine::midiMissingText(bool missing) const {
    return missing ? missingMidiText(settings_.midiInput) : std::string();
}

void StandaloneEngine::save(const StandaloneSettings& shown) {
    tellSaved(settingsFile_.choose(shown, settings_, &saved_));
}

void StandaloneEngine::tellSaved(const std::error_code& result) {
    if (!result) {
        settingsMessage_.clear();
        return;
    }
    const std::filesystem::path& file = settingsFile_.path();
    if (result == ovos::SharedFileProblem::Waiting) {
        const std::string holder = ovos::lockHolderWords(file);
        std::fprintf(stderr, "zv-standalone: %s holds %s; the choice is saved once it lets go\n",
                     holder.c_str(), file.c_str());
        settingsMessage_ = fitStatus("Settings wait for " + holder);
    } else if (result == ovos::SharedFileProblem::Overtaken) {
        std::fprintf(stderr, "zv-standalone: another run chose a device since; %s keeps it\n",
                     file.c_str());
        settingsMessage_ = fitStatus("Settings keep another run's later choice");
    } else {
        std::fprintf(stderr, "zv-standalone: could not save the settings to %s: %s\n", file.c_str(),
                     result.message().c_str());
        settingsMessage_ = fitStatus("Settings not saved: " + result.message());
    }
}

std::string StandaloneEngine::State::status() const {
    if (!message.empty()) return message;
    return settingsMessage.empty() ? fitStatus(midiMessage) : settingsMessage;
}

std::vector<StandaloneEngine::Driver> StandaloneEngine::drivers() const {
    return audioDrivers();
}

void StandaloneEngine::lookAgainIfStale() {
    if (Clock::now() >= nextLook_) lookWanted_ = true;
}

std::vector<StandaloneEngine::Device> StandaloneEngine::outputDevices() {
    lookAgainIfStale();
    std::vector<Device> list;
    for (const AudioOutput::Device& d : seen_.outputs)
        list.push_back({d.name, d.channels, !playing_.empty() && d.name == playing_});
    return list;
}

std::vector<StandaloneEngine::Device> StandaloneEngine::midiInputs() {
    // RtMidi's as its last poll found them, JACK's as the last look did.
    std::vector<Device> inputs = midiThroughOutput() ? jackMidiInputs() : inputsSeen_;
    // A chosen input that is missing stays in the list, chosen and marked, so the menu shows
    // it rather than "All".
    const bool chosenThere = std::any_of(inputs.begin(), inputs.end(), [this](const Device& d) {
        return sameMidiSource(d.name, settings_.midiInput);
    });
    if (!settings_.midiInput.empty() && !chosenThere)
        inputs.push_back({settings_.midiInput, 0, true, true});
    return inputs;
}

std::vector<StandaloneEngine::Device> StandaloneEngine::jackMidiInputs() {
    lookAgainIfStale();
    const std::vector<std::string> chosen =
        chosenMidiSources(seen_.midiInputs, settings_.midiInput);
    std::vector<Device> inputs;
    for (const std::string& name : seen_.midiInputs)
        inputs.push_back({name, 0, std::find(chosen.begin(), chosen.end(), name) != chosen.end()});
    return inputs;
}

std::vector<int> StandaloneEngine::sampleRates(const std::string& device) {
    lookAgainIfStale();
    const std::string& name = device.empty() ? playing_ : device;
    for (const AudioOutput::Device& d : seen_.outputs)
        if (d.name == name) return d.sampleRates;
    return {};
}

std::vector<int> StandaloneEngine::bufferSizes() const {
    // The JACK server sets the size for all its clients.
    if (settings_.driver == "jack")
        return phase_ == Phase::Running ? std::vector<int>{int(output_->frames())}
                                        : std::vector<int>{};
    return {std::begin(kBufferSizes), std::end(kBufferSizes)};
}

StandaloneEngine::State StandaloneEngine::state() const {
    State s;
    const bool running = phase_ == Phase::Running;
    s.opening = phase_ == Phase::Searching || phase_ == Phase::Opening || pending_.has_value() ||
                reopenNow_ || (phase_ == Phase::Stopping && reopen_);
    s.running = running;
    s.driver = settings_.driver;
    s.sampleRate = running ? format_.sampleRate : 0;
    s.bufferSize = running ? int(output_->frames()) : settings_.bufferSize;
    s.firstChannel = running ? int(format_.firstChannel) : settings_.firstChannel;
    s.message = message_;
    s.settingsMessage = settingsMessage_;
    s.midiMessage = midiMessage_;
    return s;
}

bool StandaloneEngine::requestAudio(const StandaloneSettings& wanted) {
    if (!wanted.driver.empty() && !makeAudioOutput(wanted.driver)) return false;
    if (wanted.sampleRate < 0 || wanted.bufferSize < 0 || wanted.firstChannel < 0) return false;
    StandaloneSettings next = wanted;
    next.midiInput = settings_.midiInput;
    if (next.driver.empty()) next.driver = settings_.driver;
    // Choices made before the last one was applied count from what the page showed first.
    if (!pending_) pendingShown_ = shownChoices();
    pending_ = next;
    return true;
}

void StandaloneEngine::selectMidi(const std::optional<std::string>& input) {
    const StandaloneSettings shown = settings_;
    settings_.midiInput = input.value_or("");
    save(shown);
    if (midiThroughOutput()) {
        listenWanted_ = phase_ == Phase::Running;
        return;
    }
    // The inputs no longer chosen close now, and a look opens the one chosen; one open already
    // stays, so none of its notes is lost.
    std::vector<std::string> present;
    for (const Device& d : inputsSeen_)
        present.push_back(d.name);
    closeMidiInputs(planMidiSources(present, listenedInputs(), settings_.midiInput).close);
    pollMidi();
}

std::uint64_t StandaloneEngine::xruns() const noexcept {
    return retiredUnderflows_ + (link_ ? link_->underflows() : 0);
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

bool StandaloneEngine::startRendering() noexcept {
    // Activated afresh for this stream: the plug-in holds nothing.
    heldFromInputs_->clear();
    heldFromStream_->clear();
    return plugin_->start_processing(plugin_);
}

void StandaloneEngine::stopRendering() noexcept {
    plugin_->stop_processing(plugin_);
}

void StandaloneEngine::addEvent(std::uint32_t frame, const std::uint8_t* bytes) noexcept {
    eventFrames_[eventCount_] = frame;
    events_[eventCount_++] = clap::helpers::midiEvent(0, bytes[0], bytes[1], bytes[2]);
}

void StandaloneEngine::play(HeldMidi& held, std::size_t source, std::uint32_t frame,
                            const std::uint8_t* bytes) noexcept {
    // A message without room is lost, and not counted as held.
    if (eventCount_ >= kMaxEvents) return;
    addEvent(frame, bytes);
    held.played(source, bytes);
}

void StandaloneEngine::release(HeldMidi& held, std::uint32_t frame) noexcept {
    if (!held.releasing()) return;
    const std::uint32_t count = held.release(releases_.data(), kMaxEvents - eventCount_);
    for (std::uint32_t i = 0; i < count; ++i)
        addEvent(frame, releases_[i].data());
}

void StandaloneEngine::render(float* left, float* right, unsigned frames,
                              const PeriodMidi& midi) noexcept {
    const std::uint64_t begin = monotonicNs();
    // What sources that went held and did not fit the last period, then RtMidi's messages at
    // the period's start, then the driver's own at their frames; a source's mark that it went
    // releases what it held where the mark is.
    eventCount_ = 0;
    release(*heldFromInputs_, 0);
    release(*heldFromStream_, 0);
    MidiQueue::Message m;
    while (eventCount_ < kMaxEvents && midiQueue_->pop(m)) {
        if (m.gone) {
            heldFromInputs_->sourceGone(m.source);
            release(*heldFromInputs_, 0);
        } else {
            play(*heldFromInputs_, m.source, 0, m.bytes);
        }
    }
    for (std::uint32_t i = 0; i < midi.count; ++i) {
        const PeriodMidi::Message& message = midi.messages[i];
        if (message.gone) {
            heldFromStream_->sourceGone(message.source);
            release(*heldFromStream_, message.frame);
        } else {
            play(*heldFromStream_, message.source, message.frame, message.bytes);
        }
    }

    // The events of the piece being processed: [eventFirst_, eventEnd_).
    const clap_input_events_t in{
        this,
        [](const clap_input_events_t* l) {
            const auto* e = static_cast<const StandaloneEngine*>(l->ctx);
            return e->eventEnd_ - e->eventFirst_;
        },
        [](const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t* {
            const auto* e = static_cast<const StandaloneEngine*>(l->ctx);
            return i < e->eventEnd_ - e->eventFirst_ ? &e->events_[e->eventFirst_ + i].header
                                                     : nullptr;
        }};
    const clap_output_events_t drop{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};

    // The plug-in was activated for the stream's block size; a server that grew its blocks
    // since is served in pieces of that size, each with its events.
    const unsigned chunk = format_.frames > 0 ? format_.frames : frames;
    eventEnd_ = 0;
    for (unsigned done = 0; done < frames;) {
        const unsigned n = std::min(chunk, frames - done);
        eventFirst_ = eventEnd_;
        while (eventEnd_ < eventCount_ && eventFrames_[eventEnd_] < done + n) {
            events_[eventEnd_].header.time = std::max(eventFrames_[eventEnd_], done) - done;
            ++eventEnd_;
        }
        float* channels[2] = {left + done, right + done};
        clap_audio_buffer_t buffer{};
        buffer.data32 = channels;
        buffer.channel_count = 2;
        clap_process_t process{};
        process.steady_time = steadyTime_;
        process.frames_count = n;
        process.audio_outputs = &buffer;
        process.audio_outputs_count = 1;
        process.in_events = &in;
        process.out_events = &drop;
        if (plugin_->process(plugin_, &process) == CLAP_PROCESS_ERROR) {
            std::fill(left + done, left + done + n, 0.0f);
            std::fill(right + done, right + done + n, 0.0f);
        }
        steadyTime_ += n;
        done += n;
    }

    callbacks_.fetch_add(1, std::memory_order_relaxed);
    const std::uint64_t busy = monotonicNs() - begin;
    const auto period =
        std::uint64_t(1e9 * double(frames) / double(std::max(format_.sampleRate, 1)));
    busyNs_.fetch_add(busy, std::memory_order_relaxed);
    periodNs_.fetch_add(period, std::memory_order_relaxed);
    const double load = period ? double(busy) / double(period) : 0.0;
    if (load > 1.0) late_.fetch_add(1, std::memory_order_relaxed);
    if (load > maxLoad_.load(std::memory_order_relaxed))
        maxLoad_.store(load, std::memory_order_relaxed);
}

} // namespace zvstandalone
