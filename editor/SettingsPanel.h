// The Settings page: engine, MIDI, tuning and editor options, and the standalone device rows.
#pragma once

#include "controls/Panel.h"
#include "editor/StandaloneFeatureDevices.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace zorvalinth {

class CommitField;
class Knob;
class MtsTuning;
class ParameterRig;
class PillButton;
class SegmentSwitch;
struct ParameterState;

// Edits the global parameters straight in the rig (each edit one gesture); everything else
// leaves through the callbacks, which the editor assigns after construction. The editor's tick
// calls refresh() whether the page shows or not. Main thread only.
class SettingsPanel : public Panel {
public:
    enum SwitchId : int {
        Mpe,
        PitchBendOverride,
        AftertouchSmoothing,
        Oversampling,
        MtsEsp,
        Retune,
        OutputLimiter,
        kSwitchCount
    };
    // Typed-number rows: 0..4 the controller numbers, 5 the pitch-bend range.
    static constexpr int kNumberRows = 6;
    static constexpr int kPitchBendRangeRow = 5;
    static constexpr int kDeviceButtons = 7;

    // Items, selected index, anchor (window coordinates), pick callback, width in units.
    using ChoiceList =
        std::function<void(const std::vector<std::string>& items, int selected, kit::Point anchor,
                           std::function<void(int)> onPick, float width)>;

    explicit SettingsPanel(ParameterRig& rig);
    ~SettingsPanel() override;

    std::function<void(int level)> onEyeCandyChanged; // 0 off, 1 low, 2 high
    std::function<void(int mode)> onModOpenChanged;   // 0 right click, 1 long press
    std::function<void(bool on)> onTooltipsChanged;
    std::function<void()> onSaveDefaults;
    // The Attack or Decay knob was pressed; released.
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    std::function<void()> onLoadTuning;
    std::function<void()> onClearTuning;
    ChoiceList onShowChoiceList;
    // The MIDI receive channel, 0 omni or 1..16; without it the page has no channel row.
    std::function<int()> getMidiChannel;
    std::function<void(int channel)> onMidiChannelChanged;

    // The tuning client whose state the page shows; null without one.
    void setMtsTuning(const MtsTuning* tuning) noexcept { mtsTuning_ = tuning; }

    // Show the editor's preferences without calling their callbacks.
    void setEyeCandy(int level);
    void setModOpen(int mode);
    void setTooltips(bool on);
    // The message under the tuning rows; empty hides it.
    void setTuningError(std::string message);
    // What became of the last change of the settings, told beside "Save" in place of its
    // caption (empty shows the caption): SharedFileProblem::Waiting while another program, the
    // `holder` ("process 4242 (flock)"), holds the file's lock; Overtaken where another program
    // changed a setting later; else why the file lacks it (a SettingsFileProblem: the file could
    // not be read).
    void setSaveNote(std::error_code change, std::string holder = {});

    // Per editor tick: the controls follow the rig, the status texts their sources.
    void refresh();
    // Reads the device rows and the MIDI channel anew and shows them.
    void refreshDeviceRows();

    // {"Omni", "1", ..., "16"}.
    [[nodiscard]] static std::vector<std::string> midiChannelLabels();

    [[nodiscard]] SegmentSwitch& parameterSwitch(SwitchId id) const;
    [[nodiscard]] CommitField& numberField(int row) const;
    [[nodiscard]] Knob& attackKnob() const noexcept { return *attackKnob_; }
    [[nodiscard]] Knob& decayKnob() const noexcept { return *decayKnob_; }
    [[nodiscard]] SegmentSwitch& eyeCandySwitch() const noexcept { return *eyeCandySwitch_; }
    [[nodiscard]] SegmentSwitch& modOpenSwitch() const noexcept { return *modOpenSwitch_; }
    [[nodiscard]] SegmentSwitch& tooltipsSwitch() const noexcept { return *tooltipsSwitch_; }
    [[nodiscard]] PillButton& saveButton() const noexcept { return *saveButton_; }
    [[nodiscard]] PillButton& loadButton() const noexcept { return *loadButton_; }
    [[nodiscard]] PillButton& clearButton() const noexcept { return *clearButton_; }
    [[nodiscard]] PillButton& deviceButton(int i) const;
    [[nodiscard]] const std::vector<DeviceRow>& deviceRows() const noexcept { return deviceRows_; }
    [[nodiscard]] const std::string& deviceStatus() const noexcept { return deviceStatus_; }
    [[nodiscard]] const std::string& tuningError() const noexcept { return tuningError_; }
    // The note in words: "Waiting for <holder> to let go of the settings file...", "Another
    // program changed ...", "The settings file <problem>; the default settings are used." for
    // one that could not be read, else "Settings not saved: <reason>"; empty without a note.
    [[nodiscard]] std::string saveNote() const;
    // The note's lines as drawn, each whole within the note's width at the page's scale.
    [[nodiscard]] std::vector<std::string> saveNoteLines() const;
    // Where the "Save" caption, or the note's first line in its place, is drawn; a longer note
    // goes on below, a line at a time. In units.
    [[nodiscard]] static kit::Bounds saveNoteBox() noexcept;
    // The box the note takes with its lines, in units.
    [[nodiscard]] kit::Bounds saveNoteBounds() const;
    // The "Playing" value and the MTS-ESP status as last drawn.
    [[nodiscard]] const std::string& playingText() const noexcept { return playingText_; }
    [[nodiscard]] const std::string& mtsText() const noexcept { return mtsText_; }
    // Top of the lower right column (Output Limiter ...), in units.
    [[nodiscard]] float lowerColumnTop() const noexcept;

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void dpiChanged() override { resized(); }
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

private:
    struct SwitchRow {
        std::unique_ptr<SegmentSwitch> control;
        ParameterState* state = nullptr;
        int shownIndex = -1;
        float width = 0; // natural width in units
    };
    struct NumberRow {
        std::unique_ptr<CommitField> field;
        ParameterState* state = nullptr;
        double shownValue = -1.0;
        int digits = 0;
    };

    void addSwitch(SwitchId id, unsigned paramId, float segmentWidth);
    void addNumberField(int row, unsigned paramId, int digits);
    std::unique_ptr<SegmentSwitch> makePreference(std::vector<std::string> labels, float width,
                                                  HelpEntry help, std::function<void(int)> pick);
    std::unique_ptr<Knob> makeKnob(unsigned paramId, const char* label);
    std::unique_ptr<PillButton> makeButton(const char* label, HelpEntry help,
                                           std::function<void()>& action);
    void commitNumberField(int row);
    void openDeviceMenu(int row);
    void layoutDeviceButtons();
    // Rows the device section shows: the device rows and the MIDI channel row, at most 7.
    [[nodiscard]] int shownRowCount() const noexcept;
    [[nodiscard]] std::string mtsStatusText() const;
    [[nodiscard]] std::string tuningStatusText() const;
    void drawTuningRows(kit::Canvas& canvas, const kit::Font& font) const;
    void drawDeviceRows(kit::Canvas& canvas, const kit::Font& font) const;
    void drawSaveNote(kit::Canvas& canvas) const;
    [[nodiscard]] kit::Font noteFont() const;

    ParameterRig& rig_;
    const MtsTuning* mtsTuning_ = nullptr;
    const StandaloneDeviceProviders* devices_ = nullptr;
    std::array<SwitchRow, kSwitchCount> switches_;
    std::array<NumberRow, kNumberRows> numberFields_;
    std::unique_ptr<SegmentSwitch> eyeCandySwitch_;
    std::unique_ptr<SegmentSwitch> modOpenSwitch_;
    std::unique_ptr<SegmentSwitch> tooltipsSwitch_;
    std::unique_ptr<Knob> attackKnob_;
    std::unique_ptr<Knob> decayKnob_;
    std::unique_ptr<PillButton> saveButton_;
    std::unique_ptr<PillButton> loadButton_;
    std::unique_ptr<PillButton> clearButton_;
    std::array<std::unique_ptr<PillButton>, kDeviceButtons> deviceButtons_;
    std::vector<DeviceRow> deviceRows_;
    std::string deviceStatus_;
    int rowCount_ = 0; // device rows + the channel row, as last laid out
    int midiChannel_ = -1;
    std::uint32_t seenTuningSequence_ = 0;
    std::string playingText_;
    std::string mtsText_;
    std::string tuningError_;
    std::error_code saveNote_;
    std::string lockHolder_;
};

} // namespace zorvalinth
