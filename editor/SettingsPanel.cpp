/*
 * Builds the Settings page's controls and keeps them in step with the parameter rig and the
 * editor's callbacks. The constructor creates switches and typed-number fields bound to rig
 * parameter states, preference switches and buttons that only forward to editor callbacks, two
 * knobs, and a fixed pool of device buttons. Each edit reaches the rig as one begin/set/end
 * gesture. refresh(), called each tick, copies changed rig values back into the controls and
 * redraws only when the tuning texts change. Layout and drawing use units times scale(), and the
 * lower right column moves down with the device row count, so a change in that count calls
 * resized().
 */
#include "editor/SettingsPanel.h"

#include "controls/CommitField.h"
#include "controls/EditorFonts.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "controls/PillButton.h"
#include "controls/SegmentSwitch.h"
#include "core/MtsTuning.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/utf.h"
#include "platform/os/SharedFile.h"
#include "presets/Globals.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// Packed 32-bit colours handed to kit::Color. Headings and values share one value, labels and
// section rules another, group rules and field outlines a third.
constexpr std::uint32_t kHeading = 0xffdcdcdc;
constexpr std::uint32_t kValue = 0xffdcdcdc;
constexpr std::uint32_t kLabel = 0xff8c8c8c;
constexpr std::uint32_t kSectionRule = 0xff8c8c8c;
constexpr std::uint32_t kGroupRule = 0xff333333;
constexpr std::uint32_t kFieldOutline = 0xff333333;
constexpr std::uint32_t kError = 0xffc24444;

// Every position and size here is in units; each place, text and rule call multiplies it by
// scale().
constexpr float kSettingsRowHeight = 20;
constexpr float kLeftColumn = 60;
constexpr float kMiddleColumn = 308;
constexpr float kRightColumn = 556;
constexpr float kDeviceX = 640;
// Device rows start at kDeviceTop and step kDevicePitch, so row 2 sits at 168 + 2 * 26 = 220.
constexpr float kDeviceTop = 168;
constexpr float kDevicePitch = 26;
// Controller fields sit side by side from kControllerX, kControllerPitch apart, so field 4 starts
// at 308 + 4 * 45 = 488.
constexpr float kControllerX = 308;
constexpr float kControllerPitch = 45;
constexpr float kControllerTop = 184;
constexpr float kRangeX = 452;
constexpr float kRangeTop = 96;
// Tuning values start at kTuningValueX, and their text box ends at kTuningRight.
constexpr float kTuningValueX = 144;
constexpr float kTuningRight = 524;
// Used only by the save note: the inset on each side of its text, and its font size before
// scaling.
constexpr float kNoteInset = 6;
constexpr float kNoteFontSize = 12;

// Help for the controls that are not parameters; parameter controls take parameterHelp(paramId)
// instead.
constexpr HelpEntry kEyeCandyHelp{
    "Eye Candy", "The animated backdrop on the Genetics and Info pages. It's purely cosmetic, and "
                 "worth turning down on an older machine."};
constexpr HelpEntry kModOpenHelp{
    "Open Modulation Panels",
    "How you open a control's modulation popup. Only the one you choose works. It applies to "
    "every copy of Zorvalinth on the machine and is saved the moment you change it."};
constexpr HelpEntry kTooltipsHelp{
    "Tooltips",
    "These. They've said their piece, so turn them off whenever you like. It applies "
    "to every copy of Zorvalinth on the machine and is saved the moment you change it."};
constexpr HelpEntry kLoadHelp{
    "Load TUN File",
    "Adopts the tuning and mapping in a TUN file. Zorvalinth keeps a reference to the file, so if "
    "you move it you'll have to reload it. An MTS-ESP master takes priority."};
constexpr HelpEntry kClearHelp{"Clear", "Reverts to the usual 12-note equal-tempered tuning."};
constexpr HelpEntry kSaveHelp{
    "Save", "Every new instance of Zorvalinth starts with the settings this saves. Instances that "
            "already exist keep the settings they have."};

// Half away from zero, as every shown and stored whole number of the page.
int whole(double value) {
    // Also used on switch values, so a stored 0.6 selects segment 1 and 0.4 selects segment 0.
    return int(std::lround(value));
}

// The field's box (without its 2-unit inset) in units.
kit::Bounds fieldBox(int row) {
    // The pitch-bend range row has its own 44-unit box beside the "Range" label. Rows 0..4 step
    // across the controller columns, so row 2's box begins at 308 + 2 * 45 = 398 and is 36 units
    // wide.
    if (row == SettingsPanel::kPitchBendRangeRow)
        return {kRangeX, kRangeTop, 44, kSettingsRowHeight};
    return {kControllerX + kControllerPitch * float(row), kControllerTop, 36, kSettingsRowHeight};
}

// A heading drawn at x, y with a rule under it, w units wide; only draw() uses it.
struct Group {
    const char* text;
    float x, y, w;
};

} // namespace

// Every control is built once here. The editor-facing callback members are still empty at this
// point, so the preference and button lambdas test or read them only when they fire.
SettingsPanel::SettingsPanel(ParameterRig& rig) : Panel("Settings"), rig_(rig) {
    // Each switch's width is its segment width times its label count, taken from the parameter's
    // choices.
    addSwitch(Mpe, param::kMpe, 44);
    addSwitch(PitchBendOverride, param::kPitchBendOverride, 44);
    addSwitch(AftertouchSmoothing, param::kAftertouchSmoothing, 44);
    addSwitch(Oversampling, param::kOversampling, 40);
    addSwitch(MtsEsp, param::kMtsEsp, 44);
    addSwitch(Retune, param::kRetune, 80);
    addSwitch(OutputLimiter, param::kOutputLimiter, 44);

    // Preference switches never touch the rig. A pick goes to the editor through the matching
    // callback member, which is tested at the call because it may still be unset.
    eyeCandySwitch_ = makePreference({"Off", "Low", "High"}, 48, kEyeCandyHelp, [this](int n) {
        if (onEyeCandyChanged) onEyeCandyChanged(n);
    });
    modOpenSwitch_ = makePreference({"Right Click", "Long Press"}, 80, kModOpenHelp, [this](int n) {
        if (onModOpenChanged) onModOpenChanged(n);
    });
    // Written as they are chosen: choosing the shown value again writes it again, which is how a
    // failed write is tried once more.
    modOpenSwitch_->selectAgain = true;
    // Every platform here has a mouse: the tooltips choice always shows.
    tooltipsSwitch_ = makePreference({"Off", "On"}, 44, kTooltipsHelp, [this](int n) {
        // Segment 1 is "On", so the editor receives a bool.
        if (onTooltipsChanged) onTooltipsChanged(n == 1);
    });
    tooltipsSwitch_->selectAgain = true;

    // Rows 0..4 take five consecutive parameter ids starting at kCcNumber1, three digits each. Row
    // 5 takes the pitch-bend range, two digits.
    for (int i = 0; i < 5; ++i)
        addNumberField(i, param::kCcNumber1 + unsigned(i), 3);
    addNumberField(kPitchBendRangeRow, param::kPitchBendRange, 2);

    // The knobs read and write the rig themselves; refresh() only asks them to update.
    attackKnob_ = makeKnob(param::kAftertouchAttack, "Attack");
    decayKnob_ = makeKnob(param::kAftertouchDecay, "Decay");

    // The callback members are passed by reference, so each button calls whatever the editor has
    // assigned by the time of the click.
    loadButton_ = makeButton("Load...", kLoadHelp, onLoadTuning);
    clearButton_ = makeButton("Clear", kClearHelp, onClearTuning);
    saveButton_ = makeButton("Save", kSaveHelp, onSaveDefaults);

    // devices_ can be null; every use checks it. Without it rowCount_ stays 0, every device button
    // stays hidden and the device section is not drawn.
    devices_ = standaloneDevices();
    // The pool holds kDeviceButtons buttons, made once with empty labels. refreshDeviceRows()
    // decides which ones show, with what label and width.
    for (int i = 0; i < kDeviceButtons; ++i) {
        auto button = std::make_unique<PillButton>("");
        button->setSize(300, kSettingsRowHeight);
        button->onClick = [this, i] { openDeviceMenu(i); };
        addChild(button.get(), false);
        deviceButtons_[std::size_t(i)] = std::move(button);
    }
    // Fills the rows, status and rowCount_ before the first layout, so resized() places the lower
    // column correctly from the start.
    refreshDeviceRows();
}

SettingsPanel::~SettingsPanel() = default;

void SettingsPanel::addSwitch(SwitchId id, unsigned paramId, float segmentWidth) {
    // When the rig has no such parameter, state stays null: the switch gets no labels and width 0,
    // its select does nothing, and refresh() skips it.
    SwitchRow& row = switches_[std::size_t(id)];
    row.state = rig_.find(paramId);
    std::vector<std::string> labels;
    if (row.state) labels = row.state->descriptor->choices;
    // For example, three choices at 44 units give a width of 132.
    row.width = float(labels.size()) * segmentWidth;
    row.control = std::make_unique<SegmentSwitch>(std::move(labels), segmentWidth);
    row.control->help = parameterHelp(paramId);
    // The row is looked up again by id at select time. The value goes in as one whole gesture, and
    // the state's change count is bumped afterwards.
    row.control->onSelect = [this, id, paramId](int n) {
        SwitchRow& picked = switches_[std::size_t(id)];
        if (!picked.state) return;
        rig_.beginGesture(paramId);
        rig_.setValue(paramId, double(n));
        rig_.endGesture(paramId);
        picked.state->bumpChangeCount();
        // The switch already shows n: a later change back to the old value must still show.
        picked.shownIndex = n;
    };
    addChild(row.control.get());
}

// The returned switch is owned by the caller, while it is also registered as a child here; its
// selection goes only to pick.
std::unique_ptr<SegmentSwitch> SettingsPanel::makePreference(std::vector<std::string> labels,
                                                             float width, HelpEntry help,
                                                             std::function<void(int)> pick) {
    auto control = std::make_unique<SegmentSwitch>(std::move(labels), width);
    control->help = help;
    control->onSelect = std::move(pick);
    addChild(control.get());
    return control;
}

void SettingsPanel::addNumberField(int row, unsigned paramId, int digits) {
    // setMaxLength(digits) caps what can be typed. Select-all on focus lets new typing replace the
    // shown number.
    NumberRow& number = numberFields_[std::size_t(row)];
    number.state = rig_.find(paramId);
    number.digits = digits;
    number.field = std::make_unique<CommitField>();
    number.field->setJustification(kit::Justification::Center);
    number.field->setSelectAllOnFocus(true);
    number.field->setMaxLength(digits);
    // Enter, or the field losing the focus however that comes, enters the typed number.
    number.field->onCommit = [this, row] { commitNumberField(row); };
    addChild(number.field.get());
    // Starting at -1, the first refresh() writes the field's text unless the parameter's plain
    // value is itself -1.
    number.shownValue = -1.0;
}

// Built unmodulatable at a 44-unit diameter. Touch and release are forwarded to the editor through
// the panel's members, tested at each call.
std::unique_ptr<Knob> SettingsPanel::makeKnob(unsigned paramId, const char* label) {
    auto knob = std::make_unique<Knob>(rig_, paramId);
    knob->setDiameter(44);
    knob->setLabel(label);
    knob->setModulatable(false);
    knob->onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    knob->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    addChild(knob.get());
    return knob;
}

// action must outlive the button, because the lambda keeps a reference to it. Each caller here
// passes one of this panel's own members.
std::unique_ptr<PillButton> SettingsPanel::makeButton(const char* label, HelpEntry help,
                                                      std::function<void()>& action) {
    auto button = std::make_unique<PillButton>(label);
    button->setSize(72, kSettingsRowHeight);
    button->help = help;
    // The callback is read at the click: the editor assigns it after construction.
    button->onClick = [&action] {
        if (action) action();
    };
    addChild(button.get());
    return button;
}

// at() throws std::out_of_range for an index outside the array, instead of reading past it;
// numberField and deviceButton do the same.
SegmentSwitch& SettingsPanel::parameterSwitch(SwitchId id) const {
    return *switches_.at(std::size_t(id)).control;
}

CommitField& SettingsPanel::numberField(int row) const {
    return *numberFields_.at(std::size_t(row)).field;
}

PillButton& SettingsPanel::deviceButton(int i) const {
    return *deviceButtons_.at(std::size_t(i));
}

// The index equals the channel: 0 is "Omni" and 1..16 are the channels, 17 labels in all.
std::vector<std::string> SettingsPanel::midiChannelLabels() {
    std::vector<std::string> labels{"Omni"};
    for (int channel = 1; channel <= 16; ++channel)
        labels.push_back(std::to_string(channel));
    return labels;
}

void SettingsPanel::setEyeCandy(int level) {
    eyeCandySwitch_->setSelected(level);
}

void SettingsPanel::setModOpen(int mode) {
    modOpenSwitch_->setSelected(mode);
}

void SettingsPanel::setTooltips(bool on) {
    tooltipsSwitch_->setSelected(on ? 1 : 0);
}

// Redraws only when the text differs, so repeating the same message on every tick costs no
// drawing.
void SettingsPanel::setTuningError(std::string message) {
    if (message == tuningError_) return;
    tuningError_ = std::move(message);
    redraw();
}

// The holder matters only while waiting. For any other code it is cleared first, so a repeated
// note with a different holder causes no redraw.
void SettingsPanel::setSaveNote(std::error_code change, std::string holder) {
    if (change != ovos::SharedFileProblem::Waiting) holder.clear();
    if (change == saveNote_ && holder == lockHolder_) return;
    saveNote_ = change;
    lockHolder_ = std::move(holder);
    redraw();
}

// A default error_code tests false, which gives the empty string and, in drawSaveNote, the
// caption.
std::string SettingsPanel::saveNote() const {
    if (!saveNote_) return {};
    if (saveNote_ == ovos::SharedFileProblem::Waiting)
        return "Waiting for " + lockHolder_ + " to let go of the settings file; your choice " +
               "goes in then.";
    if (saveNote_ == ovos::SharedFileProblem::Overtaken)
        return "Another program changed this setting since you chose; its choice stands.";
    // A file that cannot be read is never written over: said as the plug-in's log says it.
    if (saveNote_.category() == make_error_code(ovclap::SettingsFileProblem::Folder).category())
        return ovclap::settingsFileWords({}, saveNote_);
    // For every other error, the category's own message follows the prefix.
    return "Settings not saved: " + saveNote_.message();
}

// ---- typed numbers ----

void SettingsPanel::commitNumberField(int row) {
    // Text that fails to parse, or parses to NaN or infinity, leaves the parameter untouched.
    // Otherwise the value is clamped and then rounded: with a range of 0..127, "200" stores 127
    // and "12.5" stores 13.
    NumberRow& number = numberFields_[std::size_t(row)];
    if (!number.state) return;
    const unsigned id = unsigned(number.state->descriptor->id);
    double parsed = 0;
    if (number.state->descriptor->parseText(number.field->text().c_str(), parsed) &&
        std::isfinite(parsed)) {
        rig_.beginGesture(id);
        rig_.setValue(id, double(whole(number.state->descriptor->clamp(parsed))));
        rig_.endGesture(id);
        number.state->bumpChangeCount();
    }
    // Rewritten from the stored value: unparsable or out-of-range text shows what holds.
    number.shownValue = -1.0;
    refresh();
}

// ---- the per-tick poll ----

void SettingsPanel::refresh() {
    // A field is rewritten only when its stored value changed, so text being typed is not
    // overwritten each tick unless the parameter itself moves.
    for (NumberRow& number : numberFields_) {
        if (!number.state) continue;
        const double value = number.state->plain();
        if (value == number.shownValue) continue;
        number.shownValue = value;
        number.field->setText(std::to_string(whole(value)).substr(0, std::size_t(number.digits)));
    }
    // shownIndex caches the last index shown. The onSelect lambda updates it too, so a user's pick
    // is not sent back to setSelected on the next tick.
    for (SwitchRow& row : switches_) {
        if (!row.state) continue;
        const int n = whole(row.state->plain());
        if (n == row.shownIndex) continue;
        row.shownIndex = n;
        row.control->setSelected(n);
    }
    attackKnob_->refresh();
    decayKnob_->refresh();

    // A redraw is needed for either of two reasons: a new tuning sequence number in the rig, or a
    // different "Playing" or MTS-ESP text.
    bool changed = false;
    if (rig_.tuningSequence() != seenTuningSequence_) {
        seenTuningSequence_ = rig_.tuningSequence();
        changed = true;
    }
    // Both texts are rebuilt on every tick and compared with the ones last drawn.
    std::string playing = tuningStatusText();
    std::string mts = mtsStatusText();
    if (playing != playingText_ || mts != mtsText_) {
        playingText_ = std::move(playing);
        mtsText_ = std::move(mts);
        changed = true;
    }
    if (changed) redraw();
    // The status line changes with what plays (a device opened or lost, a new rate or period
    // size): the rows follow it.
    if (devices_ && devices_->status && devices_->status() != deviceStatus_) refreshDeviceRows();
}

std::string SettingsPanel::mtsStatusText() const {
    // Empty while the MTS-ESP switch shows its first segment, and drawTuningRows then leaves the
    // value blank. A connected master outranks received SysEx.
    if (switches_[MtsEsp].control->selected() == 0) return {};
    if (mtsTuning_ && mtsTuning_->hasMaster()) return "Connected";
    if (mtsTuning_ && mtsTuning_->received()) return "SysEx";
    return "No master";
}

// Precedence runs: an MTS-ESP master with the switch on, then received MTS SysEx, then the rig's
// external tuning name, then "12-TET". The switch is read here from the rig state, and any rounded
// nonzero value counts as on.
std::string SettingsPanel::tuningStatusText() const {
    const ParameterState* mtsState = switches_[MtsEsp].state;
    const bool on = mtsState && whole(mtsState->plain()) != 0;
    const bool master = mtsTuning_ && mtsTuning_->hasMaster();
    if (on && master) {
        const std::string name = mtsTuning_->scaleName();
        return name.empty() ? "MTS-ESP" : "MTS-ESP: " + name;
    }
    if (on && mtsTuning_ && mtsTuning_->received()) return "MTS SysEx";
    return rig_.tuningActive() ? rig_.externalTuning().name : "12-TET";
}

// ---- device rows ----

int SettingsPanel::shownRowCount() const noexcept {
    // Capped at the button pool, so eight rows would still show only seven.
    return std::min(rowCount_, kDeviceButtons);
}

// rowCount_ counts every device row, plus one for the channel row when getMidiChannel is set, and
// is 0 without devices_. It may exceed the button pool; only shown is capped.
void SettingsPanel::refreshDeviceRows() {
    const int before = rowCount_;
    if (devices_ && devices_->rows) deviceRows_ = devices_->rows();
    if (devices_ && devices_->status) deviceStatus_ = devices_->status();
    // -1 when there is no channel getter; the label lookup below clamps it into range.
    midiChannel_ = getMidiChannel ? getMidiChannel() : -1;
    rowCount_ = devices_ ? int(deviceRows_.size()) + (getMidiChannel ? 1 : 0) : 0;

    const int shown = shownRowCount();
    const auto labels = midiChannelLabels();
    for (int i = 0; i < kDeviceButtons; ++i) {
        PillButton& button = *deviceButtons_[std::size_t(i)];
        const bool deviceRow = i < int(deviceRows_.size());
        // Buttons past the shown rows, and device rows with no options, stay hidden.
        // drawDeviceRows writes such a row's valueText as plain text in its place.
        if (i >= shown || (deviceRow && deviceRows_[std::size_t(i)].options.empty())) {
            button.setVisible(false);
            continue;
        }
        if (deviceRow) {
            const DeviceRow& row = deviceRows_[std::size_t(i)];
            // Wide rows get 300 units and others 90, sizes that layoutDeviceButtons reads back
            // through naturalWidth().
            button.setSize(row.wide ? 300 : 90, kSettingsRowHeight);
            // A selected index outside the options, -1 included, shows "None".
            const bool inside = row.selected >= 0 && row.selected < int(row.options.size());
            button.setLabel(inside ? row.options[std::size_t(row.selected)] : "None");
        } else {
            button.setSize(90, kSettingsRowHeight);
            // The channel is clamped to 0..16 so the lookup stays in range: 0 shows "Omni", 5
            // shows "5".
            button.setLabel(labels[std::size_t(std::clamp(midiChannel_, 0, 16))]);
        }
        button.setVisible(true);
    }
    // A new row count moves lowerColumnTop(), which places the limiter, modulation and tooltips
    // switches, so the whole page is laid out again. Otherwise only the device buttons move.
    if (rowCount_ != before)
        resized(); // the lower right column moves
    else
        layoutDeviceButtons();
    redraw();
}

// Device rows list their own options at 300 or 150 units wide. The row just after them, when a
// channel getter exists, lists the 17 channel labels. The pick goes to the device provider or to
// the editor, and then every row is read again so the buttons show the result.
void SettingsPanel::openDeviceMenu(int row) {
    if (!onShowChoiceList) return;
    std::vector<std::string> items;
    int selected = -1;
    float width = 150;
    const int devicesShown = int(deviceRows_.size());
    if (row < devicesShown) {
        const DeviceRow& device = deviceRows_[std::size_t(row)];
        items = device.options;
        selected = device.selected;
        width = device.wide ? 300 : 150;
    } else if (row == devicesShown && getMidiChannel) {
        items = midiChannelLabels();
        selected = std::clamp(getMidiChannel(), 0, 16);
    }
    // Rows past the channel row, and rows without options, open nothing.
    if (items.empty()) return;

    const PillButton& button = *deviceButtons_[std::size_t(row)];
    // The list opens under the button, at its lower left corner, in window coordinates.
    const kit::Point corner = button.positionInWindow();
    const bool deviceRow = row < devicesShown;
    onShowChoiceList(
        items, selected, {corner.x, corner.y + button.height()},
        [this, row, deviceRow](int choice) {
            if (deviceRow) {
                if (devices_ && devices_->select) devices_->select(row, choice);
            } else if (onMidiChannelChanged) {
                onMidiChannelChanged(choice);
            }
            refreshDeviceRows();
        },
        width);
}

// ---- layout ----

float SettingsPanel::lowerColumnTop() const noexcept {
    // Without devices or rows the column starts at 140. Otherwise it starts 18 units below the
    // last row: three rows give 168 + 3 * 26 + 18 = 264.
    if (!devices_ || rowCount_ < 1) return 140;
    return kDeviceTop + kDevicePitch * float(rowCount_) + 18;
}

// Hidden buttons keep their old bounds. Visible ones get their row's y and their natural size,
// both scaled.
void SettingsPanel::layoutDeviceButtons() {
    const float s = scale();
    for (int i = 0; i < kDeviceButtons; ++i) {
        PillButton& button = *deviceButtons_[std::size_t(i)];
        if (!button.isVisible()) continue;
        button.setBounds(kDeviceX * s, (kDeviceTop + kDevicePitch * float(i)) * s,
                         button.naturalWidth() * s, button.naturalHeight() * s);
    }
}

// b moves the three lower right switches with the device row count. Every other position is fixed
// in units.
void SettingsPanel::resized() {
    const float s = scale();
    const auto place = [s](kit::Frame& frame, float x, float y, float w, float h) {
        frame.setBounds(x * s, y * s, w * s, h * s);
    };
    const auto placeSwitch = [&](SwitchId id, float x, float y) {
        const SwitchRow& row = switches_[std::size_t(id)];
        place(*row.control, x, y, row.width, kSettingsRowHeight);
    };
    const float b = lowerColumnTop();
    placeSwitch(Mpe, kLeftColumn, 96);
    placeSwitch(PitchBendOverride, kMiddleColumn, 96);
    placeSwitch(AftertouchSmoothing, kLeftColumn, 180);
    placeSwitch(Oversampling, kLeftColumn, 274);
    placeSwitch(MtsEsp, 144, 398);
    placeSwitch(Retune, 144, 424);
    placeSwitch(OutputLimiter, kRightColumn, b + 28);
    place(*eyeCandySwitch_, kMiddleColumn, 274, 3 * 48, kSettingsRowHeight);
    place(*modOpenSwitch_, kRightColumn, b + 100, 2 * 80, kSettingsRowHeight);
    place(*tooltipsSwitch_, kRightColumn, b + 172, 2 * 44, kSettingsRowHeight);

    place(*attackKnob_, 172, 168, 44, 66);
    place(*decayKnob_, 228, 168, 44, 66);
    place(*loadButton_, 144, 372, 72, kSettingsRowHeight);
    place(*clearButton_, 224, 372, 72, kSettingsRowHeight);
    place(*saveButton_, kRightColumn, 96, 72, kSettingsRowHeight);

    // The field font is rebuilt on each resize so its size follows both scale() and the dpi.
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    for (int row = 0; row < kNumberRows; ++row) {
        const kit::Bounds box = fieldBox(row);
        CommitField& field = *numberFields_[std::size_t(row)].field;
        // Each field sits 2 units inside its outlined box on every side, so a 36-unit box holds a
        // 32-unit field.
        place(field, box.x + 2, box.y + 2, box.width - 4, box.height - 4);
        field.setFont(font);
    }
    layoutDeviceButtons();
}

// ---- drawing ----

void SettingsPanel::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float dpi = dpiScale();
    // Headings use 15 units and all other text 12. The text and rule helpers scale their unit
    // arguments.
    const kit::Font small = makeFont(ovclap::FontWeight::Regular, 12 * s, dpi);
    const kit::Font large = makeFont(ovclap::FontWeight::Regular, 15 * s, dpi);
    const auto text = [&](std::string_view t, const kit::Font& font, std::uint32_t colour,
                          kit::Justification justification, float x, float y, float w, float h) {
        canvas.setColor(kit::Color(colour));
        canvas.text(t, font, justification, x * s, y * s, w * s, h * s);
    };
    const auto rule = [&](std::uint32_t colour, float x, float y, float w, float h) {
        canvas.setColor(kit::Color(colour));
        canvas.fillRect(x * s, y * s, w * s, h * s);
    };

    for (const Group& section : {Group{"Per-Instance Settings", kLeftColumn, 26, 464},
                                 Group{"Global Settings", kRightColumn, 26, 384}}) {
        text(section.text, large, kHeading, kit::Justification::Left, section.x, section.y,
             section.w, 20);
        // Section rules are 1.5 units thick at a fixed y of 49, under both columns.
        rule(kSectionRule, section.x, 49, section.w, 1.5f);
    }
    const float b = lowerColumnTop();
    std::vector<Group> groups{{"MPE", kLeftColumn, 68, 216},
                              {"Pitch Bend Override", kMiddleColumn, 68, 216},
                              {"Aftertouch Smoothing", kLeftColumn, 140, 216},
                              {"MIDI Controllers", kMiddleColumn, 140, 216},
                              {"Oversampling", kLeftColumn, 246, 216},
                              {"Eye Candy", kMiddleColumn, 246, 216},
                              {"Tuning", kLeftColumn, 318, 464},
                              {"Startup Settings", kRightColumn, 68, 384},
                              {"Output Limiter", kRightColumn, b, 384},
                              {"Open Modulation Panels", kRightColumn, b + 72, 384},
                              {"Tooltips", kRightColumn, b + 144, 384}};
    // The Audio / MIDI heading appears only when device providers exist, the same test that gates
    // drawDeviceRows.
    if (devices_) groups.push_back({"Audio / MIDI", kRightColumn, 140, 384});
    for (const Group& group : groups) {
        text(group.text, small, kHeading, kit::Justification::Left, group.x, group.y, group.w, 16);
        // Each group's rule lies 19 units below its heading's top.
        rule(kGroupRule, group.x, group.y + 19, group.w, 1);
    }

    canvas.setColor(kit::Color(kFieldOutline));
    for (int row = 0; row < kNumberRows; ++row) {
        const kit::Bounds box = fieldBox(row);
        // The outline follows the full box from fieldBox, while resized() places the field 2 units
        // inside it.
        canvas.roundedRectBorder(box.x * s, box.y * s, box.width * s, box.height * s, 5 * s, s);
    }
    // Labels 1 to 5 sit above the controller fields, centred on the same 45-unit pitch.
    for (int i = 0; i < 5; ++i)
        text(std::to_string(i + 1), small, kLabel, kit::Justification::Center,
             kControllerX + kControllerPitch * float(i), 168, 36, 14);
    text("Range", small, kLabel, kit::Justification::Left, 408, 96, 44, 20);
    text("st", small, kLabel, kit::Justification::Left, 502, 96, 24, 20);
    drawSaveNote(canvas);

    drawTuningRows(canvas, small);
    if (devices_) drawDeviceRows(canvas, small);
}

// Labels get 84 units from the left column. A value's width runs to kTuningRight and is held at
// zero when the value starts past it.
void SettingsPanel::drawTuningRows(kit::Canvas& canvas, const kit::Font& font) const {
    const float s = scale();
    const auto row = [&](const char* label, float y, const std::string& value, float valueX) {
        canvas.setColor(kit::Color(kLabel));
        canvas.text(label, font, kit::Justification::Left, kLeftColumn * s, y * s, 84 * s,
                    kSettingsRowHeight * s);
        if (value.empty()) return;
        canvas.setColor(kit::Color(kValue));
        canvas.text(value, font, kit::Justification::Left, valueX * s, y * s,
                    std::max(kTuningRight - valueX, 0.0f) * s, kSettingsRowHeight * s);
    };
    // Shows the rig's external tuning name whenever one is active, even while an MTS-ESP master is
    // what plays.
    row("File", 346, rig_.tuningActive() ? rig_.externalTuning().name : std::string("None"),
        kTuningValueX);
    const SwitchRow& mts = switches_[MtsEsp];
    // The MTS-ESP status starts 12 units right of the switch, whose width comes from its label
    // count.
    row("MTS-ESP", 398, mtsText_, 144 + mts.width + 12);
    // Retune gets only its label, because its switch sits where the value would go.
    row("Retune", 424, {}, kTuningValueX);
    row("Playing", 450, playingText_, kTuningValueX);
    // With an error, it takes the row below "Playing" across the full column width.
    if (tuningError_.empty()) return;
    canvas.setColor(kit::Color(kError));
    canvas.text(tuningError_, font, kit::Justification::Left, kLeftColumn * s, 476 * s, 464 * s,
                kSettingsRowHeight * s);
}

// Takes the device column's x and one row's height; saveNoteBounds grows it for longer notes.
kit::Bounds SettingsPanel::saveNoteBox() noexcept {
    return {kDeviceX, 96, 300, kSettingsRowHeight};
}

kit::Font SettingsPanel::noteFont() const {
    return makeFont(ovclap::FontWeight::Regular, kNoteFontSize * scale(), dpiScale());
}

// Converted to UTF-32 so the span offsets index characters. The note wraps to the scaled inner
// width, the box minus both insets, and each line loses its trailing spaces.
std::vector<std::string> SettingsPanel::saveNoteLines() const {
    const std::u32string note = kit::toUtf32(saveNote());
    if (note.empty()) return {};
    const float room = (saveNoteBox().width - 2 * kNoteInset) * scale();
    std::vector<std::string> lines;
    for (const kit::LineSpan& span : noteFont().lineSpans(note, room)) {
        std::u32string_view line(note.data() + span.begin, std::size_t(span.end - span.begin));
        while (!line.empty() && line.back() == U' ')
            line.remove_suffix(1);
        lines.push_back(kit::toUtf8(line));
    }
    return lines;
}

// Each extra line adds one line height, divided by scale() to get back to units. At scale 2 with
// 28-pixel lines, a three-line note adds 2 * 28 / 2 = 28 units.
kit::Bounds SettingsPanel::saveNoteBounds() const {
    kit::Bounds box = saveNoteBox();
    const std::size_t lines = saveNoteLines().size();
    if (lines > 1) box.height += float(lines - 1) * noteFont().lineHeight() / scale();
    return box;
}

// The caption, or the note in its place, wrapped to as many lines as it takes: a change that
// waits in the page's text colour, one that is not in the file in an outlined box as the page's
// other failures go.
void SettingsPanel::drawSaveNote(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Font font = noteFont();
    // Without a note, the caption fills the note's place in the label colour.
    if (!saveNote_) {
        const kit::Bounds box = saveNoteBox();
        canvas.setColor(kit::Color(kLabel));
        canvas.text("Save current settings as default.", font, kit::Justification::Left, box.x * s,
                    box.y * s, box.width * s, box.height * s);
        return;
    }
    const kit::Bounds box = saveNoteBounds();
    // Every note except a waiting one gets the error outline.
    if (saveNote_ != ovos::SharedFileProblem::Waiting) {
        canvas.setColor(kit::Color(kError));
        canvas.roundedRectBorder(box.x * s, box.y * s, box.width * s, box.height * s, 5 * s, s);
    }
    const float line = font.lineHeight();
    // The first line is centred in one row's height, and each further line steps down by the
    // font's line height.
    float top = box.y * s + (kSettingsRowHeight * s - line) / 2;
    canvas.setColor(kit::Color(kValue));
    for (const std::string& text : saveNoteLines()) {
        canvas.text(text, font, kit::Justification::Left, (box.x + kNoteInset) * s, top,
                    (box.width - 2 * kNoteInset) * s, line);
        top += line;
    }
}

// Labels only the shown rows. Rows beyond the button pool are neither labelled nor reachable. The
// status line takes the row after the last shown one: with 3 rows, 168 + 3 * 26 = 246.
void SettingsPanel::drawDeviceRows(kit::Canvas& canvas, const kit::Font& font) const {
    const float s = scale();
    const int shown = shownRowCount();
    for (int k = 0; k < shown; ++k) {
        const float y = (kDeviceTop + kDevicePitch * float(k)) * s;
        const bool deviceRow = k < int(deviceRows_.size());
        const std::string& label =
            deviceRow ? deviceRows_[std::size_t(k)].label : std::string("MIDI Channel");
        canvas.setColor(kit::Color(kLabel));
        canvas.text(label, font, kit::Justification::Left, kRightColumn * s, y, 84 * s,
                    kSettingsRowHeight * s);
        // Rows without options have no button, so their valueText is written where the button
        // would be.
        if (deviceRow && deviceRows_[std::size_t(k)].options.empty()) {
            canvas.setColor(kit::Color(kValue));
            canvas.text(deviceRows_[std::size_t(k)].valueText, font, kit::Justification::Left,
                        kDeviceX * s, y, 300 * s, kSettingsRowHeight * s);
        }
    }
    if (deviceStatus_.empty()) return;
    canvas.setColor(kit::Color(kLabel));
    canvas.text(deviceStatus_, font, kit::Justification::Left, kDeviceX * s,
                (kDeviceTop + kDevicePitch * float(shown)) * s, 300 * s, kSettingsRowHeight * s);
}

// ---- help ----

HelpEntry SettingsPanel::helpAt(kit::Point point) const {
    // Number fields bound to a parameter give that parameter's help, and visible device buttons
    // give the help for their row's label. Any other point gets an empty entry from this method.
    for (const NumberRow& number : numberFields_)
        if (number.state && number.field->bounds().contains(point))
            return parameterHelp(unsigned(number.state->descriptor->id));
    for (int i = 0; i < kDeviceButtons; ++i) {
        const PillButton& button = *deviceButtons_[std::size_t(i)];
        if (!button.isVisible() || !button.bounds().contains(point)) continue;
        return deviceHelp(i < int(deviceRows_.size()) ? deviceRows_[std::size_t(i)].label
                                                      : std::string("MIDI Channel"));
    }
    return {};
}

} // namespace zorvalinth
