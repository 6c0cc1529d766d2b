#include "tools/standalone/AlsaMessages.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace zvstandalone {
namespace {

// Fixed storage: the library may report from any thread, a device's audio thread included.
thread_local char tLastMessage[256] = {};

void keepMessage(const char*, int, const char*, int error, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(tLastMessage, sizeof tLastMessage, format, args);
    va_end(args);
    // The library's own handler adds the reason the same way.
    if (error != 0 && n >= 0 && std::size_t(n) < sizeof tLastMessage)
        std::snprintf(tLastMessage + n, sizeof tLastMessage - std::size_t(n), ": %s",
                      snd_strerror(error));
}

} // namespace

void routeAlsaMessages() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(&keepMessage); });
}

std::string lastAlsaMessage() {
    return tLastMessage;
}

bool alsaSequencerOpens(std::string& why) {
    routeAlsaMessages();
    tLastMessage[0] = '\0';
    snd_seq_t* sequencer = nullptr;
    const int error = snd_seq_open(&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK);
    if (error >= 0) {
        snd_seq_close(sequencer);
        return true;
    }
    why = tLastMessage[0] ? tLastMessage : snd_strerror(error);
    return false;
}

} // namespace zvstandalone
