// The standalone host's device choices (driver, output, channels, rate, buffer size, MIDI input)
// as rows of choices for the settings page; the only code that talks to the host's extension.
#pragma once

#include "platform/clap/standalone_features.h"

#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {

// One row of the settings page's device section.
struct DeviceRow {
    std::string label;
    std::vector<std::string> options;
    int selected = -1;     // index into options, -1 = none
    std::string valueText; // shown instead of a menu by a row without options
    bool wide = false;     // 300-unit button and menu instead of 90 and 150
};

// The audio configuration the rows show and edit.
struct DeviceSelection {
    std::string driverId;
    std::string outputDeviceId;
    int sampleRate = 0;
    int bufferSize = 0;
    int firstOutputChannel = 0; // 0-based
};

// What the settings page reads: the rows, applying a choice, and the status line.
struct StandaloneDeviceProviders {
    std::function<std::vector<DeviceRow>()> rows;
    std::function<void(int row, int choice)> select;
    std::function<std::string()> status;
};

// The process's current providers; null outside the standalone host. Main thread only.
[[nodiscard]] const StandaloneDeviceProviders* standaloneDevices() noexcept;
void setStandaloneDevices(const StandaloneDeviceProviders* providers) noexcept;

// Main thread only. Inert (extension() null, nothing published) when the host does not offer
// the extension; the plug-in then discards it.
class StandaloneFeatureDevices {
public:
    explicit StandaloneFeatureDevices(const clap_host_t* host);
    ~StandaloneFeatureDevices();
    StandaloneFeatureDevices(const StandaloneFeatureDevices&) = delete;
    StandaloneFeatureDevices& operator=(const StandaloneFeatureDevices&) = delete;

    [[nodiscard]] const void* extension() const noexcept { return extension_; }

    std::vector<DeviceRow> buildRows();
    // Ignores indexes outside the last buildRows result.
    void selectChoice(int row, int choice);
    std::string statusText() const;

    // The row kinds, in the order rows are built.
    enum RowKind { kDriver, kOutput, kChannels, kSampleRate, kBufferSize, kMidiInput };

private:
    struct Device {
        std::string id;
        std::string name;
        uint32_t channels = 0;
        bool inUse = false;
        bool missing = false;
    };
    [[nodiscard]] const clap_host_standalone_features_t& ext() const noexcept;
    bool readState(zv_sa_audio_state_t& state) const;
    [[nodiscard]] std::vector<Device> listDevices(uint32_t kind) const;
    [[nodiscard]] DeviceSelection currentSelection() const;
    void addRow(std::vector<DeviceRow>& rows, DeviceRow row, RowKind kind,
                std::vector<std::string> values);
    void apply(const DeviceSelection& selection);

    const clap_host_t* host_;
    const void* extension_ = nullptr;
    StandaloneDeviceProviders providers_;
    std::vector<int> rowKinds_;
    std::vector<std::vector<std::string>> rowValues_;
    bool applied_ = false;
    DeviceSelection appliedSelection_;
};

} // namespace zorvalinth
