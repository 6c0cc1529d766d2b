#pragma once

#include "tools/standalone/StreamLink.h"

#include <memory>
#include <string>
#include <vector>

namespace zvstandalone {

// A stereo output stream of one driver. Opening and closing may block for as long as the device
// or its server takes, so the engine runs them on threads of their own; the stream's callback
// plays through a StreamLink. The listing calls answer on the caller's thread.
class AudioOutput {
public:
    struct Device {
        std::string name; // also its id
        unsigned channels = 0;
        std::vector<int> sampleRates;
    };
    struct Request {
        std::string device; // empty: the driver's default output
        unsigned firstChannel = 0;
        unsigned sampleRate = 0; // 0: the device's preferred rate
        unsigned frames = 0;     // 0: 256
        std::string midiInput;   // for a driver that carries MIDI: the one input; empty: all
    };
    // What was opened: the device may be another than the one asked for when that one is
    // missing, and the rate and size what the device granted.
    struct Format {
        std::string device;
        unsigned firstChannel = 0;
        int sampleRate = 0;
        unsigned frames = 0;
    };

    virtual ~AudioOutput() = default;

    // Opens and starts the stream, its callback going through `link` (which plays silence until
    // opened). False with `error` saying why. May block.
    virtual bool open(const Request& request, std::shared_ptr<StreamLink> link,
                      std::string& error) = 0;
    [[nodiscard]] virtual const Format& format() const noexcept = 0;
    // The period size now: a server may change it while the stream plays. The plug-in stays
    // activated for format().frames; longer periods are rendered in pieces of that size.
    [[nodiscard]] virtual unsigned frames() const noexcept { return format().frames; }
    // The device's rate is no longer the one opened: the stream is to be opened again.
    [[nodiscard]] virtual bool rateChanged() const noexcept { return false; }
    // The device, or the server behind it, went away: noticed on the backend's own threads.
    [[nodiscard]] virtual bool lost() const noexcept { return false; }
    // Stops and closes the stream, once its link is shut. May block.
    virtual void close() noexcept = 0;

    // The driver's output devices, through the open stream's connection when there is one. May
    // block.
    [[nodiscard]] virtual std::vector<Device> devices() = 0;

    // A driver that carries MIDI itself (JACK: ports of the stream's own) hands its messages
    // to the link with each period, each with the number of its source, and marks a source that
    // went; the others leave MIDI to RtMidi.
    [[nodiscard]] virtual bool carriesMidi() const noexcept { return false; }
    // Its MIDI inputs, and listening to one of them or to all (empty), those that come later
    // included once told of them. May block.
    [[nodiscard]] virtual std::vector<std::string> midiInputs() { return {}; }
    virtual void listenTo(const std::string&) {}
    // MIDI inputs came or went since the last call: time to listen again.
    [[nodiscard]] virtual bool midiInputsChanged() noexcept { return false; }
    // The one input chosen at the last listening was not there.
    [[nodiscard]] virtual bool chosenMidiInputMissing() const noexcept { return false; }
};

struct AudioDriver {
    std::string id; // "jack", "alsa", "pulse"
    std::string name;
};
[[nodiscard]] std::vector<AudioDriver> audioDrivers();
// The output of a driver: JACK through a client of our own, the others through RtAudio. Null for
// an unknown driver.
[[nodiscard]] std::unique_ptr<AudioOutput> makeAudioOutput(const std::string& driver);
// The first driver that lists an output device, in the library's order (JACK first); empty when
// there is none.
[[nodiscard]] std::string firstUsableDriver();

} // namespace zvstandalone
