#include "tools/standalone/AudioOutput.h"

#include "tools/standalone/JackOutput.h"
#include "tools/standalone/RtAudioOutput.h"

#include <rtaudio/RtAudio.h>

namespace zvstandalone {
namespace {

std::vector<RtAudio::Api> drivers() {
    std::vector<RtAudio::Api> apis;
    RtAudio::getCompiledApi(apis);
    std::erase(apis, RtAudio::RTAUDIO_DUMMY);
    return apis;
}

} // namespace

std::vector<AudioDriver> audioDrivers() {
    std::vector<AudioDriver> list;
    for (const RtAudio::Api api : drivers())
        list.push_back({RtAudio::getApiName(api), RtAudio::getApiDisplayName(api)});
    return list;
}

std::unique_ptr<AudioOutput> makeAudioOutput(const std::string& driver) {
    for (const RtAudio::Api api : drivers()) {
        if (RtAudio::getApiName(api) != driver) continue;
        if (api == RtAudio::UNIX_JACK) return std::make_unique<JackOutput>();
        return std::make_unique<RtAudioOutput>(int(api));
    }
    return nullptr;
}

std::string firstUsableDriver() {
    for (const RtAudio::Api api : drivers()) {
        const std::string id = RtAudio::getApiName(api);
        for (const AudioOutput::Device& d : makeAudioOutput(id)->devices())
            if (d.channels > 0) return id;
    }
    return {};
}

} // namespace zvstandalone
