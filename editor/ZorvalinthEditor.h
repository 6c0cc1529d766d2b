// The root of the plug-in's editor: one per open editor window.
#pragma once

#include "controls/HelpEntry.h"
#include "core/ModSource.h"
#include "editor/ComputerKeyboard.h"
#include "editor/FileDialogRunner.h"
#include "editor/ModifiedMark.h"
#include "editor/PanelId.h"
#include "panels/MidiInputRows.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/palette.h"
#include "platform/gui/window/application_window.h"
#include "presets/ActionFailure.h"
#include "presets/BrowserStyle.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetSession.h"
#include "presets/PresetTree.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace ovclap {
class Globals;
}

namespace zorvalinth {

class AboutPanel;
class AlgorithmPopup;
class ChoiceMenu;
class EffectsPanel;
class GeneticsPanel;
class GestureLoop;
class KeyboardModule;
class Knob;
class MacroDot;
class MacroDragLine;
class MacroPanel;
struct MeterSource;
struct MidiActivity;
struct MidiFilter;
class ModModule;
class ModPopup;
class ModPopupScrim;
class ModStrip;
class MtsTuning;
class Panel;
class ParameterRig;
class ResizeGrip;
class SettingsPanel;
class StormView;
class SynthPanel;
class TooltipView;
class TopBar;
class UiNoteQueue;
class ZorvWeb;

// Builds every frame of the editor, lays them out on the 1080 x 750 design grid scaled to the
// window, switches pages and polls the plug-in's shared objects from one 33 ms timer. It holds
// references to those objects (they belong to the plug-in and outlive it) and owns every frame
// it shows. The plug-in attaches it to a child window of the host's window; the editor never
// opens a window itself. Main thread only: frames, the timer and every callback.
class ZorvalinthEditor : public kit::ApplicationWindow, public kit::EventTimer {
public:
    static constexpr float kDesignWidth = 1080;
    static constexpr float kDesignHeight = 750;
    static constexpr float kAspect = 1.44f;
    static constexpr int kMinWidth = 500;  // logical pixels
    static constexpr int kMaxWidth = 2000; // logical pixels
    static constexpr int kTickMs = 33;

    ZorvalinthEditor(ParameterRig& rig, PresetSession& presetSession, const MeterSource& meters,
                     const MidiActivity& activity, UiNoteQueue& noteQueue, MidiFilter& midiFilter,
                     GestureLoop& gestureLoop, bool standalone, ovclap::Globals* globals,
                     const MtsTuning* mtsTuning, const std::string& hostLabel);
    ~ZorvalinthEditor() override;

    // Shows one page (a PanelId); a number above 4 is ignored.
    void setPage(int page);
    [[nodiscard]] int currentPage() const noexcept { return currentPage_; }

    // The grip's wish: a width in logical pixels, kept within 500..2000 at the 1.44 shape and,
    // in a window, short of where the grip would leave the work area of the window's screen.
    void resizeFromGrip(int width);

    // Called when the editor wants the host to give its window a new native size (after it
    // resized the window itself). Set by the plug-in.
    std::function<void()> onResizeRequest;
    // Called when the user lets go of the grip after a drag that resized the editor: the size
    // it has now is the one they gave it. Set by the plug-in, which stores it.
    std::function<void()> onResizeEnd;
    // Where the editor tells what it cannot show, each line led by what it was doing: what was
    // typed into its fields that cannot be written as the editor goes ("closing: ..."), each
    // preset a step passed over where it passed over several ("stepping through the presets:
    // ..."). Set by the plug-in to the host's log; may be empty.
    std::function<void(const std::string& line)> log;
    // Where the editor notes what became of each change the preset browser made (a preset's
    // words written, refused, or waiting for another program), so that a later line on the
    // browser does not hide an earlier one. Set by the plug-in to the host's log, as
    // information; may be empty.
    std::function<void(const std::string& line)> note;

    // The token deferred callbacks hold: false once the editor is being destroyed.
    [[nodiscard]] std::shared_ptr<const bool> aliveToken() const noexcept { return alive_; }

    // The frames, for the plug-in's window glue and for tests.
    [[nodiscard]] kit::Frame& content() noexcept { return content_; }
    [[nodiscard]] Panel& page(int page) const { return *pages_.at(std::size_t(page)); }
    [[nodiscard]] TopBar& topBar() const noexcept { return *topBar_; }
    [[nodiscard]] ModStrip& strip() const noexcept { return *strip_; }
    [[nodiscard]] MacroPanel& macroPanel() const noexcept { return *macroPanel_; }
    [[nodiscard]] ResizeGrip& grip() const noexcept { return *grip_; }
    [[nodiscard]] ZorvWeb& web() const noexcept { return *web_; }
    [[nodiscard]] StormView& storm() const noexcept { return *storm_; }
    [[nodiscard]] ovclap::PresetBrowser& browser() const noexcept { return *browser_; }
    [[nodiscard]] ChoiceMenu& choiceMenu() const noexcept { return *choiceMenu_; }
    [[nodiscard]] TooltipView& tooltip() const noexcept { return *tooltip_; }
    [[nodiscard]] SettingsPanel& settings() const noexcept { return *settingsPage_; }
    // Logical pixels per design unit: the editor's height over 750.
    [[nodiscard]] float uiScale() const noexcept { return height() / kDesignHeight; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void timerCallback() override;
    // Computer-keyboard notes; losing the focus or being hidden releases them and ends a token
    // or grip drag whose release will not come (the grip's size is then stored as it stands).
    bool keyPress(const kit::KeyEvent& event) override;
    bool keyRelease(const kit::KeyEvent& event) override;
    void focusChanged(bool hasFocus, bool wasClicked) override;
    void visibilityChanged() override;

    // ---- modulation by hand: a source token dragged onto a knob or a module's target ----
    // Points are window positions. A drop makes the routing (refused by the rig when the
    // target cannot take it or the routing exists) and then asks for its popup.
    void beginSourceDrag(dsp::ModSource source, kit::Point tokenCentre, kit::Point pointer);
    void hoverSourceDrag(kit::Point pointer);
    void dropSource(dsp::ModSource source, kit::Point pointer);
    void endSourceDrag();
    // The knob under a window point: the strip's, the page's, else any knob the point hits.
    [[nodiscard]] Knob* knobUnder(kit::Point windowPoint);
    // Opens the routing popup of a target (with the knob it was dropped on, 0 for a module
    // target) and of a source; set by the popup's wiring, skipped while unset.
    std::function<void(unsigned targetId, kit::Point point, unsigned knobParamId)>
        modPopupForParameter;
    std::function<void(dsp::ModSource source, kit::Point point)> modPopupForSource;
    [[nodiscard]] dsp::ModSource draggedSource() const noexcept { return dragSource_; }
    [[nodiscard]] Knob* highlightedKnob() const noexcept { return highlightedKnob_; }
    [[nodiscard]] unsigned highlightedTarget() const noexcept { return highlightedTarget_; }

    // Plays notes only in the standalone host, where it starts on.
    void setComputerKeyboard(bool on);
    [[nodiscard]] bool isComputerKeyboardOn() const noexcept { return keyboardEnabled_; }
    [[nodiscard]] ComputerKeyboard& computerKeyboard() noexcept { return keyboard_; }
    // The on-screen keyboard of the strip; its notes stop when the sound is replaced.
    [[nodiscard]] KeyboardModule* keyboardModule() const noexcept { return keyboardModule_; }
    void releaseScreenNotes();

    // The touch rules of every child's onParamTouch and onParamRelease: while a parameter is
    // touched the preset display shows its name and current value.
    void touchParameter(unsigned paramId);
    void releaseParameter();
    [[nodiscard]] unsigned touchedParameter() const noexcept { return touchedId_; }

    // The 33 ms poll of what the plug-in changed (the editor's tick); public for tests, which
    // drive it without waiting for the timer.
    void tick();
    // Marks the patch as modified (name + "*") when its body differs from the saved one, and
    // updates the favourite star. Also called after loads and renames.
    void refreshPresetName();

    // Opens the shared choice list at a window point: a pick calls onPick, then the list, the
    // modulation popup and the scrim close. An empty list shows nothing.
    // The choice list of a stepped parameter at a window point: a pick sets the parameter as
    // one gesture. A parameter without choice labels shows nothing.
    void showChoiceMenu(unsigned paramId, kit::Point point);
    void showChoiceList(const std::vector<std::string>& items, int selected, kit::Point point,
                        std::function<void(int)> onPick, float width);
    // ---- presets, tuning and defaults (ZorvalinthEditorPresets.cpp) ----
    // Keeps the sound to return to on cancel, then shows the browser.
    void openPresetBrowser();
    // Replaces the sound with a preset file; the reason, with the sound and the session as they
    // were, when it cannot be read.
    [[nodiscard]] std::error_code loadPreset(const ovclap::PresetEntry& entry);
    // The browser's cancel: the sound and the name of before the browser opened.
    void restoreSnapshot();
    // Writes the sound as a preset file under `name`, keeping the author, notes and tags of the
    // preset the library lists there; the reason, with nothing changed, when refused or
    // unwritten. While another program holds the file the Save waits, the preset display saying
    // for whom; once it is in the session follows it, and one refused then is said there.
    [[nodiscard]] std::error_code savePreset(const std::filesystem::path& path,
                                             const std::string& name);
    // The session follows a sound saved as `name` at `path`, its body `body`.
    void followSave(const std::filesystem::path& path, const std::string& name, std::string body);
    // The previous (-1) or next (+1) preset of the library that can be read, wrapping around;
    // each other preset is tried at most once, and those passed over are told in the preset
    // display with why.
    void stepPreset(int direction);
    // The star: a favourite that cannot be written, or a preset file that is gone, says why in
    // the preset display; the session lets go of a file that is gone. While another program
    // holds the favourites the star shows as set and the display says for whom; once it settles
    // the favourites are read again, and a star that did not go in is said.
    void toggleFavorite();
    // The settings page's "Load" (the dialog opens at the next tick), "Clear" and "Save".
    void requestTuningDialog() noexcept { tuningDialogRequested_ = true; }
    void openTuningDialog();
    void applyTuningFile(const std::filesystem::path& path);
    void clearTuning();
    // Writes the global settings as every new instance's defaults; a failure is told beside the
    // settings page's "Save" until a write of the settings succeeds.
    void saveDefaults();
    // The open-file dialog; the plug-in's window glue watches its descriptor.
    [[nodiscard]] FileDialogRunner& fileDialog() noexcept { return fileDialog_; }

    // ---- popups (ZorvalinthEditorPopups.cpp) ----
    // The modulation popup for the routings aimed at a parameter (showing the knob's own
    // parameter when it differs from the target, else 0) or leaving a source, next to a point
    // in window coordinates.
    void openModPopupForParameter(unsigned targetId, kit::Point point, unsigned knobParameterId);
    void openModPopupForSource(std::uint8_t source, kit::Point point);
    // Places the algorithm popup at its fixed spot and shows it.
    void showAlgorithmPopup();
    [[nodiscard]] ModPopup& modPopup() const noexcept { return *modPopup_; }
    [[nodiscard]] AlgorithmPopup& algorithmPopup() const noexcept { return *algorithmPopup_; }

private:
    void buildBackdrops();
    void buildPages(ParameterRig& rig, const std::string& hostLabel);
    void buildSettingsPage(const MtsTuning* mtsTuning);
    void wireSynthPage();
    void wireEffectsPage();
    void buildOverlays(ParameterRig& rig);
    void buildBrowser();
    void wireChoiceList();
    void wireGeneticsPage();
    // Fills the children's callbacks (ZorvalinthEditorWiring.cpp).
    void wireChildren();
    void wireSettingsPage();
    void setEyeCandy(int level);
    // The choice-hover rule: a hovered dot of a choice group shows its label in the display.
    void hoverChoice(unsigned paramId, int index);
    // Hides the modulation popup, the choice menu and the scrim.
    void dismissOverlays();
    // The pages', the strip's and the top bar's links to the popups, the choice list and the
    // computer keyboard.
    void wirePopupOpeners();
    void chooseDefaultSize();
    // The widest editor (logical pixels) whose grip stays within the work area of the window's
    // screen; the largest editor outside a window.
    [[nodiscard]] int gripRoomWidth() const;
    void applyPage(int page);
    [[nodiscard]] int setting(const char* key, int fallback) const;
    [[nodiscard]] ovclap::BrowserStyle browserStyle() const;
    // Tooltips: the listened frames report the pointer here; the tick shows or hides the box.
    void listenForTooltips(kit::Frame& frame);
    void updateTooltip();
    void hideTooltip();
    [[nodiscard]] std::pair<HelpEntry, const kit::Frame*> helpUnderPointer();
    void showTouchedParameter();
    void followHostLoad();
    // The strip's and the effect rack's open modules and blocks as the loaded sound keeps them.
    void applyOpenMasks();
    void wireModulation();
    void addModulators();
    void refreshModulators();
    void finishModulation();
    void refreshModulation();
    void showMomentaryMessage(const std::string& name, const std::string& value);
    // A failure of the presets in the preset display, worded as the browser words it; it stays
    // until the next action (clearFailure) or a message that replaces it.
    void showFailure(std::string_view verb, const ovclap::ActionFailure& failure);
    void showFailure(ovclap::FailureLines lines);
    void clearFailure();
    // In the failure's place: what waits for another program to let go of `file` ("Waiting to
    // <verb> "<subject>": for process 4242 (flock)."). clearWaiting takes the line about
    // `subject` away where it still shows, once the change went in.
    void showWaiting(std::string_view verb, const std::string& subject,
                     const std::filesystem::path& file);
    void clearWaiting(const std::string& subject);
    // The browser's loads: a preset that cannot be read is told in the preset display too.
    [[nodiscard]] std::error_code loadFromBrowser(const ovclap::PresetEntry& entry);
    // The session follows its preset, or a folder holding it, renamed or moved in the browser,
    // and lets go of one deleted there (as does the state kept for the browser's cancel).
    void followMove(const std::filesystem::path& from, const std::filesystem::path& to);
    void forgetDeleted(const std::filesystem::path& deleted);
    void cancelTokenDrags(kit::Frame& frame);
    void wirePresetsAndPopups();
    void setTuningError(std::string text);
    // A setting written as it is chosen; a failure is told as a failed Save's is.
    void storeSetting(const std::string& key, const std::string& value);
    // Beside "Save": what became of the last change of the settings. Also per tick, for a
    // change that waited and for the plug-in's writes of the window size.
    void showSettingsWritten();
    // Reads the settings file again as the Settings page shows, so that what another instance
    // chose there (how modulation panels open, tooltips) shows and applies here too.
    void followSettingsFile();
    // The Settings page's global choices, and what they rule, as the store holds them now.
    void showSettingsFile();
    // Every 100 ms at most: the changes that wait for another program's lock are tried again,
    // without waiting for it.
    void tryWaitingChanges();
    void placeAlgorithmPopup();
    // Next to a point, moved to stay inside the content; shows the scrim and the popup.
    void placeModPopup(kit::Point point);
    // The top bar's, the popups' and the dialog's share of the tick.
    void tickTopBarAndPopups();

    ParameterRig& rig_;
    PresetSession& presetSession_;
    const MeterSource& meters_;
    const MidiActivity& activity_;
    UiNoteQueue& noteQueue_;
    MidiFilter& midiFilter_;
    GestureLoop& gestureLoop_;
    const bool standalone_;
    ovclap::Globals* const globals_;

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    int currentPage_ = PanelId::Synthesizer;
    bool tooltipsOn_ = true;

    unsigned touchedId_ = 0;
    int touchedCountdown_ = 0;
    bool choiceHoverShown_ = false;
    std::int32_t seenLoadCount_ = 0;
    std::string shownName_;
    ModifiedMark modifiedMark_{rig_, gestureLoop_, presetSession_};

    ComputerKeyboard keyboard_;
    bool keyboardEnabled_ = false;
    dsp::ModSource dragSource_{};
    kit::Point dragOrigin_;
    Knob* highlightedKnob_ = nullptr;
    ModModule* highlightedModule_ = nullptr;
    unsigned highlightedTarget_ = 0;
    MidiInputRows midiRows_;
    std::optional<std::uint32_t> markedRoutings_; // the routing list the tokens show
    KeyboardModule* keyboardModule_ = nullptr;    // owned by the strip

    kit::Point pointer_;
    bool pointerInside_ = false;
    bool buttonDown_ = false;
    HelpEntry hoverEntry_;
    const kit::Frame* hoverFrame_ = nullptr;
    std::int64_t hoverStart_ = 0;
    std::int64_t hiddenAt_ = 0;
    bool tooltipSuppressed_ = false;
    std::mt19937 nameRandom_{std::random_device{}()};
    ovclap::PresetTree presetTree_;
    // The Saves that wait for another program to let go of their file, and what each saves.
    ovos::SharedChangeListener presetSaved_;
    struct WaitingSave {
        std::string name, body;
    };
    std::map<std::filesystem::path, WaitingSave> waitingSaves_;
    // The top bar's stars that wait for another program to let go of the favourites.
    ovos::SharedChangeListener favoriteSettled_;
    kit::Palette palette_;

    kit::Frame content_;
    std::unique_ptr<ZorvWeb> web_;
    std::unique_ptr<StormView> storm_;
    std::array<std::unique_ptr<Panel>, kPanelCount> pages_;
    GeneticsPanel* geneticsPage_ = nullptr;
    SynthPanel* synthPage_ = nullptr;
    EffectsPanel* effectsPage_ = nullptr;
    SettingsPanel* settingsPage_ = nullptr;
    std::unique_ptr<ModStrip> strip_;
    std::unique_ptr<TopBar> topBar_;
    std::unique_ptr<MacroPanel> macroPanel_;
    std::unique_ptr<MacroDragLine> dragLine_;
    std::unique_ptr<MacroDot> dragDot_;
    std::unique_ptr<ResizeGrip> grip_;
    std::unique_ptr<ModPopupScrim> scrim_;
    std::unique_ptr<ModPopup> modPopup_;
    std::unique_ptr<ChoiceMenu> choiceMenu_;
    std::unique_ptr<AlgorithmPopup> algorithmPopup_;
    std::unique_ptr<ovclap::PresetBrowser> browser_;
    std::unique_ptr<TooltipView> tooltip_;

    std::vector<std::uint8_t> snapshot_; // the state chunk taken when the browser opened
    PresetSession presetCopy_;           // the session at the same moment
    bool tuningDialogRequested_ = false;
    FileDialogRunner fileDialog_;
    bool settingsWaited_ = false;     // the last change of the settings waited, as last shown
    std::int64_t changesTriedMs_ = 0; // when the waiting changes were last tried
};

// The plug-in's only way of creating the editor; arguments as the constructor's.
[[nodiscard]] std::unique_ptr<ZorvalinthEditor>
makeEditor(ParameterRig& rig, PresetSession& presetSession, const MeterSource& meters,
           const MidiActivity& activity, UiNoteQueue& noteQueue, MidiFilter& midiFilter,
           GestureLoop& gestureLoop, bool standalone, ovclap::Globals* globals,
           const MtsTuning* mtsTuning, const std::string& hostLabel);

} // namespace zorvalinth
