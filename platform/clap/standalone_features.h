#pragma once

// The standalone host's device extension, as our own declaration of the table the standalone
// host publishes: the host lists and chooses its audio driver, output device, channel pair,
// sample rate, buffer size and MIDI inputs through it. Entries are identified by their position;
// the positions this project neither calls nor serves are kept as opaque slots so the table keeps
// its layout.

#include "platform/clap/abi.h"

#include <cstddef>
#include <cstdint>

extern "C" {

inline constexpr char CLAP_EXT_STANDALONE_FEATURES[] = "clap-wrapper.standalone-features.draft/6";

// Device kinds of the device calls.
enum : uint32_t { ZV_SA_AUDIO_OUTPUT = 1, ZV_SA_MIDI_INPUT = 2 };
// Device flag: the current output device, or an open MIDI input.
inline constexpr uint32_t ZV_SA_DEVICE_IN_USE = 2;
// Device flag of our own standalone host: a remembered MIDI input that is not there, listed
// (and flagged in use) because it stays the one chosen.
inline constexpr uint32_t ZV_SA_DEVICE_MISSING = 4;

typedef struct zv_sa_driver_info {
    char id[256];   // NUL-terminated
    char name[256]; // NUL-terminated
    uint8_t reserved[4];
} zv_sa_driver_info_t;

typedef struct zv_sa_device_info {
    char id[1024]; // NUL-terminated
    char name[256];
    uint32_t channel_count;
    uint32_t flags;
} zv_sa_device_info_t;

typedef struct zv_sa_audio_state {
    uint8_t opening; // an opening is in progress
    uint8_t running; // audio runs
    uint8_t reserved0;
    char driver_id[256];
    uint8_t reserved1;
    int32_t sample_rate;
    int32_t buffer_size;
    uint8_t reserved2[12];
    int32_t first_output_channel; // 0-based
    uint8_t reserved3[8];
    char message[1024]; // NUL-terminated; empty when all is well
} zv_sa_audio_state_t;

typedef struct zv_sa_audio_request {
    const char* driver_id;
    const void* reserved0; // always null
    const char* output_device_id;
    int32_t sample_rate;
    int32_t buffer_size;
    int32_t reserved1; // always 0
    int32_t first_output_channel;
} zv_sa_audio_request_t;

typedef struct clap_host_standalone_features {
    void* slot0;
    void* slot1;
    int32_t (*driver_count)(const clap_host_t* host);
    bool (*driver_info)(const clap_host_t* host, uint32_t index, zv_sa_driver_info_t* out);
    bool (*devices_available)(const clap_host_t* host, uint32_t kind);
    uint32_t (*device_count)(const clap_host_t* host, uint32_t kind);
    bool (*device_info)(const clap_host_t* host, uint32_t kind, uint32_t index,
                        zv_sa_device_info_t* out);
    int32_t (*sample_rate_count)(const clap_host_t* host, const char* device_id, uint32_t reserved);
    int32_t (*sample_rate)(const clap_host_t* host, uint32_t index);
    int32_t (*buffer_size_count)(const clap_host_t* host, const char* device_id, uint32_t reserved);
    int32_t (*buffer_size)(const clap_host_t* host, uint32_t index);
    bool (*audio_state)(const clap_host_t* host, zv_sa_audio_state_t* out);
    void* slot12;
    void* slot13;
    bool (*midi_selection_offered)(const clap_host_t* host, uint32_t kind);
    bool (*apply_audio_settings)(const clap_host_t* host, const zv_sa_audio_request_t* request);
    void (*select_midi_inputs)(const clap_host_t* host, uint32_t kind, const char* const* ids,
                               uint32_t count, bool all);
    void* slot17;
    void* slot18;
    bool (*channel_choice_offered)(const clap_host_t* host);
} clap_host_standalone_features_t;

} // extern "C"

static_assert(sizeof(zv_sa_driver_info_t) == 516);
static_assert(sizeof(zv_sa_device_info_t) == 1288 &&
              offsetof(zv_sa_device_info_t, channel_count) == 1280 &&
              offsetof(zv_sa_device_info_t, flags) == 1284);
static_assert(sizeof(zv_sa_audio_state_t) == 1316 &&
              offsetof(zv_sa_audio_state_t, driver_id) == 3 &&
              offsetof(zv_sa_audio_state_t, sample_rate) == 260 &&
              offsetof(zv_sa_audio_state_t, buffer_size) == 264 &&
              offsetof(zv_sa_audio_state_t, first_output_channel) == 280 &&
              offsetof(zv_sa_audio_state_t, message) == 292);
static_assert(offsetof(clap_host_standalone_features_t, channel_choice_offered) ==
              19 * sizeof(void*));
