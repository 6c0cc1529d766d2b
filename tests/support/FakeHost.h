#pragma once

#include "platform/clap/ext.h"

#include <string>
#include <vector>

namespace zvtest {

// Which extensions a FakeHost offers, and which of their entries are missing.
struct HostOffer {
    bool log = true;
    bool threadCheck = true;
    bool params = true;
    bool state = true;
    bool latency = true;
    bool tail = true;
    bool stateMarkDirtyEntry = true; // false: the state extension lacks mark_dirty
    bool latencyChangedEntry = true;
};

// A CLAP host that records every call a plug-in makes into it. Which extensions it offers, and
// which of their entries are missing, is chosen per test; the thread-check answers are set by
// the test so that wrong-thread calls can be staged.
class FakeHost {
public:
    using Offer = HostOffer;

    explicit FakeHost(Offer offer = {}, const char* name = "zv-test-host");
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    [[nodiscard]] const clap_host_t* host() const noexcept { return &host_; }

    // Every call in order: "log: <text>", "params.rescan <flags>", "state.mark_dirty",
    // "latency.changed", "tail.changed", "request_process", "request_restart", ...
    std::vector<std::string> calls;
    [[nodiscard]] int count(const std::string& prefix) const;
    [[nodiscard]] std::vector<std::string> logs() const;
    void clear() { calls.clear(); }

    bool onMainThread = true;
    bool onAudioThread = false;

private:
    static FakeHost& self(const clap_host_t* h) { return *static_cast<FakeHost*>(h->host_data); }
    static const void* getExtension(const clap_host_t* h, const char* id);

    Offer offer_;
    clap_host_t host_;
    clap_host_state_t state_{};
    clap_host_latency_t latency_{};
};

} // namespace zvtest
