#include "editor/StandaloneFeatureDevices.h"

#include <charconv>
#include <cstring>

namespace zorvalinth {
namespace {

const StandaloneDeviceProviders* gProviders = nullptr;

// The host fills fixed buffers: a missing terminator must not run past them.
template <std::size_t N> std::string fixedText(const char (&buffer)[N]) {
    return {buffer, strnlen(buffer, N)};
}

int parseInt(const std::string& text) {
    int value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int indexOf(const std::vector<std::string>& values, const std::string& wanted) {
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == wanted) return int(i);
    return -1;
}

} // namespace

const StandaloneDeviceProviders* standaloneDevices() noexcept {
    return gProviders;
}

void setStandaloneDevices(const StandaloneDeviceProviders* providers) noexcept {
    gProviders = providers;
}

StandaloneFeatureDevices::StandaloneFeatureDevices(const clap_host_t* host) : host_(host) {
    if (!host_ || !host_->get_extension) return;
    extension_ = host_->get_extension(host_, CLAP_EXT_STANDALONE_FEATURES);
    if (!extension_) return;
    providers_.rows = [this] { return buildRows(); };
    providers_.select = [this](int row, int choice) { selectChoice(row, choice); };
    providers_.status = [this] { return statusText(); };
    setStandaloneDevices(&providers_);
}

StandaloneFeatureDevices::~StandaloneFeatureDevices() {
    if (extension_ && standaloneDevices() == &providers_) setStandaloneDevices(nullptr);
}

const clap_host_standalone_features_t& StandaloneFeatureDevices::ext() const noexcept {
    return *static_cast<const clap_host_standalone_features_t*>(extension_);
}

bool StandaloneFeatureDevices::readState(zv_sa_audio_state_t& state) const {
    std::memset(&state, 0, sizeof state);
    return ext().audio_state && ext().audio_state(host_, &state);
}

std::vector<StandaloneFeatureDevices::Device>
StandaloneFeatureDevices::listDevices(uint32_t kind) const {
    std::vector<Device> devices;
    if (!ext().devices_available || !ext().device_count || !ext().device_info ||
        !ext().devices_available(host_, kind))
        return devices;
    const uint32_t count = ext().device_count(host_, kind);
    for (uint32_t i = 0; i < count; ++i) {
        zv_sa_device_info_t info;
        std::memset(&info, 0, sizeof info);
        if (!ext().device_info(host_, kind, i, &info)) continue;
        devices.push_back({fixedText(info.id), fixedText(info.name), info.channel_count,
                           (info.flags & ZV_SA_DEVICE_IN_USE) != 0,
                           (info.flags & ZV_SA_DEVICE_MISSING) != 0});
    }
    return devices;
}

DeviceSelection StandaloneFeatureDevices::currentSelection() const {
    zv_sa_audio_state_t state;
    const bool known = readState(state);
    // While the host reopens, its state lags behind what was just chosen.
    if (applied_ && (!known || state.opening)) return appliedSelection_;
    DeviceSelection sel;
    if (known) {
        sel.driverId = fixedText(state.driver_id);
        sel.sampleRate = state.sample_rate;
        sel.bufferSize = state.buffer_size;
        sel.firstOutputChannel = state.first_output_channel;
    }
    for (const Device& d : listDevices(ZV_SA_AUDIO_OUTPUT)) {
        if (d.inUse) {
            sel.outputDeviceId = d.id;
            break;
        }
    }
    return sel;
}

void StandaloneFeatureDevices::addRow(std::vector<DeviceRow>& rows, DeviceRow row, RowKind kind,
                                      std::vector<std::string> values) {
    if (row.options.empty()) return;
    rows.push_back(std::move(row));
    rowKinds_.push_back(kind);
    rowValues_.push_back(std::move(values));
}

std::vector<DeviceRow> StandaloneFeatureDevices::buildRows() {
    rowKinds_.clear();
    rowValues_.clear();
    std::vector<DeviceRow> rows;
    if (!extension_) return rows;
    const DeviceSelection sel = currentSelection();
    const auto& x = ext();

    if (x.driver_count && x.driver_info && x.driver_count(host_) > 1) {
        DeviceRow row;
        row.label = "Driver";
        std::vector<std::string> values;
        const int count = x.driver_count(host_);
        for (int i = 0; i < count; ++i) {
            zv_sa_driver_info_t info;
            std::memset(&info, 0, sizeof info);
            if (!x.driver_info(host_, uint32_t(i), &info)) continue;
            row.options.push_back(fixedText(info.name));
            values.push_back(fixedText(info.id));
        }
        row.selected = indexOf(values, sel.driverId);
        addRow(rows, std::move(row), kDriver, std::move(values));
    }

    const Device* current = nullptr;
    const std::vector<Device> outputs = listDevices(ZV_SA_AUDIO_OUTPUT);
    {
        DeviceRow row;
        row.label = "Output";
        row.wide = true;
        std::vector<std::string> values;
        for (const Device& d : outputs) {
            row.options.push_back(d.name);
            values.push_back(d.id);
        }
        row.selected = indexOf(values, sel.outputDeviceId);
        if (row.selected >= 0) current = &outputs[std::size_t(row.selected)];
        addRow(rows, std::move(row), kOutput, std::move(values));
    }

    if (current && x.channel_choice_offered && x.channel_choice_offered(host_)) {
        DeviceRow row;
        row.label = "Channels";
        std::vector<std::string> values;
        for (uint32_t c = 1; c < current->channels; c += 2) {
            row.options.push_back(std::to_string(c) + "/" + std::to_string(c + 1));
            values.push_back(std::to_string(c - 1));
        }
        row.selected = indexOf(values, std::to_string(sel.firstOutputChannel));
        addRow(rows, std::move(row), kChannels, std::move(values));
    }

    const auto numberRow = [&](const char* label, RowKind kind, auto countOf, auto valueAt,
                               const char* suffix, int current) {
        DeviceRow row;
        row.label = label;
        std::vector<std::string> values;
        if (countOf && valueAt) {
            const int count = countOf(host_, sel.outputDeviceId.c_str(), 0);
            for (int i = 0; i < count; ++i) {
                const int v = valueAt(host_, uint32_t(i));
                if (v == 0) continue;
                row.options.push_back(std::to_string(v) + suffix);
                values.push_back(std::to_string(v));
            }
        }
        row.selected = indexOf(values, std::to_string(current));
        addRow(rows, std::move(row), kind, std::move(values));
    };
    numberRow("Sample Rate", kSampleRate, x.sample_rate_count, x.sample_rate, " Hz",
              sel.sampleRate);
    numberRow("Buffer Size", kBufferSize, x.buffer_size_count, x.buffer_size, "", sel.bufferSize);

    if (x.midi_selection_offered && x.midi_selection_offered(host_, ZV_SA_MIDI_INPUT)) {
        DeviceRow row;
        row.label = "MIDI Input";
        row.options = {"All"};
        std::vector<std::string> values{""};
        const std::vector<Device> inputs = listDevices(ZV_SA_MIDI_INPUT);
        int inUse = 0;
        int flagged = -1;
        int missing = -1;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            row.options.push_back(inputs[i].name + (inputs[i].missing ? " (missing)" : ""));
            values.push_back(inputs[i].id);
            if (inputs[i].inUse) {
                ++inUse;
                flagged = int(i);
            }
            if (inputs[i].missing && inputs[i].inUse) missing = int(i);
        }
        // A single input in use is "All" as well, unless it is the remembered one, missing.
        if (missing >= 0)
            row.selected = 1 + missing;
        else
            row.selected = inUse == 1 && inputs.size() > 1 ? 1 + flagged : 0;
        addRow(rows, std::move(row), kMidiInput, std::move(values));
    }
    return rows;
}

void StandaloneFeatureDevices::selectChoice(int row, int choice) {
    if (!extension_ || row < 0 || std::size_t(row) >= rowValues_.size() || choice < 0 ||
        std::size_t(choice) >= rowValues_[std::size_t(row)].size())
        return;
    DeviceSelection sel = currentSelection();
    const std::string v = rowValues_[std::size_t(row)][std::size_t(choice)];
    switch (rowKinds_[std::size_t(row)]) {
    case kDriver:
        sel.driverId = v;
        sel.outputDeviceId.clear();
        sel.sampleRate = 0;
        sel.firstOutputChannel = 0;
        break;
    case kOutput:
        sel.outputDeviceId = v;
        sel.firstOutputChannel = 0;
        break;
    case kChannels:
        sel.firstOutputChannel = parseInt(v);
        break;
    case kSampleRate:
        sel.sampleRate = parseInt(v);
        break;
    case kBufferSize:
        sel.bufferSize = parseInt(v);
        break;
    case kMidiInput:
        if (ext().select_midi_inputs) {
            const char* id = v.c_str();
            if (choice == 0)
                ext().select_midi_inputs(host_, ZV_SA_MIDI_INPUT, nullptr, 0, true);
            else
                ext().select_midi_inputs(host_, ZV_SA_MIDI_INPUT, &id, 1, false);
        }
        return;
    }
    apply(sel);
}

void StandaloneFeatureDevices::apply(const DeviceSelection& selection) {
    if (!ext().apply_audio_settings) return;
    const zv_sa_audio_request_t request{
        selection.driverId.c_str(), nullptr, selection.outputDeviceId.c_str(), selection.sampleRate,
        selection.bufferSize,       0,       selection.firstOutputChannel};
    if (!ext().apply_audio_settings(host_, &request)) return;
    applied_ = true;
    appliedSelection_ = selection;
}

std::string StandaloneFeatureDevices::statusText() const {
    zv_sa_audio_state_t state;
    if (!extension_ || !readState(state)) return {};
    std::string message = fixedText(state.message);
    if (!message.empty()) return message;
    if (state.opening) return "Opening...";
    if (state.running && state.sample_rate != 0)
        return std::to_string(state.sample_rate) + " Hz / " + std::to_string(state.buffer_size) +
               " samples";
    return "No audio device";
}

} // namespace zorvalinth
