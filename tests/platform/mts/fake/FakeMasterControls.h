#pragma once

#include "platform/mts/MtsClient.h"

#include <dlfcn.h>

#include <stdexcept>

// A fake master library (fake/FakeMaster.cpp) for the lifetime of this object: MTS-ESP clients
// created meanwhile load it, and its controls are looked up in that very copy.
class FakeMaster {
public:
    explicit FakeMaster(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr || !mts::setLibraryPathForTesting(path))
            throw std::runtime_error("cannot use the fake master library");
        call<void (*)()>("fake_mts_reset")();
    }
    ~FakeMaster() {
        mts::setLibraryPathForTesting("");
        dlclose(handle_);
    }
    FakeMaster(const FakeMaster&) = delete;
    FakeMaster& operator=(const FakeMaster&) = delete;

    int clientCount() { return call<int (*)()>("fake_mts_client_count")(); }
    void setMaster(bool on) { call<void (*)(bool)>("fake_mts_set_master")(on); }
    void setFrequency(int key, double hz) {
        call<void (*)(int, double)>("fake_mts_set_frequency")(key, hz);
    }
    void setChannelFrequency(int channel, int key, double hz) {
        call<void (*)(int, int, double)>("fake_mts_set_channel_frequency")(channel, key, hz);
    }
    void setFiltered(int key, int channel) {
        call<void (*)(int, int, bool)>("fake_mts_set_filtered")(key, channel, true);
    }
    void setScaleName(const char* name) {
        call<void (*)(const char*)>("fake_mts_set_scale_name")(name);
    }

private:
    template <typename Fn> Fn call(const char* symbol) {
        auto fn = reinterpret_cast<Fn>(dlsym(handle_, symbol));
        if (fn == nullptr) throw std::runtime_error(symbol);
        return fn;
    }
    void* handle_;
};

// Clients created while no fake master is in use look for the real library, so tests that
// expect none point the seam at a path that does not exist.
struct NoLibrary {
    NoLibrary() { mts::setLibraryPathForTesting("/nonexistent/libMTS.so"); }
    ~NoLibrary() { mts::setLibraryPathForTesting(""); }
};
