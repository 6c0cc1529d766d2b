/*
 * Opens a two-channel RtAudio output on the requested device, channel pair, rate and period, and
 * hands each period to the StreamLink. open closes any earlier stream first, and each failure
 * closes again and reports through error. devices uses the open stream's RtAudio object, or a
 * short-lived probe when none is open. close is noexcept: it swallows RtAudio errors and always
 * drops the object.
 */
#include "tools/standalone/RtAudioOutput.h"

#include "tools/standalone/StatusText.h"

#include <rtaudio/RtAudio.h>

#include <algorithm>
#include <pthread.h>

namespace zvstandalone {
namespace {

constexpr unsigned kDefaultFrames = 256;
constexpr unsigned kDefaultRate = 48000;

// A library object of the driver for listing, or the open stream's own: another would open a
// second connection to it.
template <typename Use> auto withAudio(std::unique_ptr<RtAudio>& open, int api, Use use) {
    // The probe exists only for this call and is destroyed after use returns.
    std::unique_ptr<RtAudio> probe;
    RtAudio* audio = open.get();
    if (!audio) {
        probe = std::make_unique<RtAudio>(RtAudio::Api(api));
        probe->showWarnings(false);
        audio = probe.get();
    }
    return use(*audio);
}

} // namespace

RtAudioOutput::RtAudioOutput(int api) : api_(api) {}

RtAudioOutput::~RtAudioOutput() {
    close();
}

bool RtAudioOutput::open(const Request& request, std::shared_ptr<StreamLink> link,
                         std::string& error) {
    close();
    link_ = std::move(link);
    try {
        audio_ = std::make_unique<RtAudio>(RtAudio::Api(api_));
        audio_->showWarnings(false);
        const unsigned count = audio_->getDeviceCount();
        // count means "not found". When several devices share the requested name, the last one
        // matching is kept.
        unsigned device = count;
        for (unsigned i = 0; i < count && !request.device.empty(); ++i)
            if (audio_->getDeviceInfo(i).name == request.device) device = i;
        // With no name or no match, the default device is used. Its index may still be out of
        // range when there is no device, which the next check catches.
        if (device == count) device = audio_->getDefaultOutputDevice();
        if (device >= count) {
            error = "No output device on " + RtAudio::getApiDisplayName(RtAudio::Api(api_));
            close();
            return false;
        }
        const RtAudio::DeviceInfo info = audio_->getDeviceInfo(device);
        if (info.outputChannels < 2) {
            error = quotedDevice(info.name) + " has no pair of channels";
            close();
            return false;
        }
        // Example: firstChannel 6 on an 8-channel device stays 6; on a 6-channel device 6 + 2 > 6,
        // so it falls back to 0.
        const unsigned first =
            request.firstChannel + 2 <= info.outputChannels ? request.firstChannel : 0;
        unsigned rate = request.sampleRate;
        const auto& rates = info.sampleRates;
        // A rate of 0, or one the device does not list, becomes the preferred rate, or else 48000.
        // An empty rate list accepts whatever was requested.
        if (rate == 0 ||
            (!rates.empty() && std::find(rates.begin(), rates.end(), rate) == rates.end()))
            rate = info.preferredSampleRate ? info.preferredSampleRate : kDefaultRate;
        // openStream may change frames through its pointer, so format_ records the size actually
        // granted.
        unsigned frames = request.frames ? request.frames : kDefaultFrames;

        RtAudio::StreamParameters out;
        out.deviceId = device;
        out.nChannels = 2;
        out.firstChannel = first;
        RtAudio::StreamOptions options;
        // Non-interleaved output gives the callback the left block followed by the right block,
        // which is what callback relies on.
        options.flags = RTAUDIO_NONINTERLEAVED | RTAUDIO_SCHEDULE_REALTIME;
        options.streamName = "Zorvalinth";
        audio_->openStream(&out, nullptr, RTAUDIO_FLOAT32, rate, &frames, &RtAudioOutput::callback,
                           this, &options);
        // The rate is read back from the opened stream rather than taken from the request.
        format_ = {info.name, first, int(audio_->getStreamSampleRate()), frames};
        audio_->startStream();
        return true;
    } catch (const RtAudioError& e) {
        error = "The device could not be opened: " + e.getMessage();
    }
    close();
    return false;
}

void RtAudioOutput::close() noexcept {
    if (!audio_) return;
    try {
        if (audio_->isStreamOpen()) {
            if (audio_->isStreamRunning()) audio_->abortStream();
            audio_->closeStream();
        }
    } catch (const RtAudioError&) {
    }
    audio_.reset();
}

int RtAudioOutput::callback(void* out, void*, unsigned frames, double, unsigned status,
                            void* self) {
    // As for JACK: no cancellation unwinds through the plug-in's frames.
    int cancelState = PTHREAD_CANCEL_ENABLE;
    // The previous cancellation state is saved here and restored after the period.
    pthread_setcancelstate(PTHREAD_CANCEL_DISABLE, &cancelState);
    auto* samples = static_cast<float*>(out);
    // Because the buffer is non-interleaved, the right channel starts frames floats after the
    // left. An underflow reported by RtAudio is passed on as a flag.
    static_cast<RtAudioOutput*>(self)->link_->process(samples, samples + frames, frames,
                                                      (status & RTAUDIO_OUTPUT_UNDERFLOW) != 0);
    pthread_setcancelstate(cancelState, nullptr);
    // Returning 0 keeps the stream running.
    return 0;
}

std::vector<AudioOutput::Device> RtAudioOutput::devices() {
    std::vector<Device> list;
    try {
        withAudio(audio_, api_, [&](RtAudio& audio) {
            const unsigned count = audio.getDeviceCount();
            for (unsigned i = 0; i < count; ++i) {
                const RtAudio::DeviceInfo info = audio.getDeviceInfo(i);
                // Devices that could not be probed, or that have no output channels, are left out
                // of the list.
                if (info.probed && info.outputChannels > 0)
                    list.push_back({info.name,
                                    info.outputChannels,
                                    {info.sampleRates.begin(), info.sampleRates.end()}});
            }
            return 0;
        });
    } catch (const RtAudioError&) {
    }
    return list;
}

} // namespace zvstandalone
