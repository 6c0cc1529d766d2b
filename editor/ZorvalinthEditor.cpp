/*
 * Builds the whole editor once, in the constructor, in an order that matters: backdrops, pages and
 * their wiring first, then the strip, top bar, macro row, overlays, browser and tooltip, and only
 * then the window size, the stored page and the 33 ms timer that calls tick. Every frame is laid
 * out by resized from fixed design-unit bands multiplied by the editor's height over 750. setPage
 * and applyPage switch the visible page and record it in the rig, which also decides the strip,
 * macro modulation and backdrops. The grip's drag arrives at resizeFromGrip, which caps the width
 * by the room gripRoomWidth finds on screen. The destructor commits pending edits, marks the alive
 * token false, stops the timer and frees the children before removing content_.
 */
#include "editor/ZorvalinthEditor.h"

#include "controls/ChoiceMenu.h"
#include "controls/EditorFlags.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/ResizeGrip.h"
#include "controls/TooltipView.h"
#include "core/ParameterRig.h"
#include "editor/AboutPanel.h"
#include "editor/AlgorithmPopup.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "panels/EffectsPanel.h"
#include "panels/FxRack.h"
#include "panels/GeneticsPanel.h"
#include "panels/MacroDot.h"
#include "panels/MacroDragLine.h"
#include "panels/MacroPanel.h"
#include "panels/ModStrip.h"
#include "panels/StormView.h"
#include "panels/SynthPanel.h"
#include "panels/ZorvWeb.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorvalinth {
namespace {

// Used both as the window title and as the product the preset tree locates its folders under.
constexpr const char* kProductName = "Zorvalinth";
// Share of the screen's smaller side the first editor takes; the height factor is one float
// step below 0.6, so the rounded sizes keep the 1.44 shape.
constexpr float kDefaultWidthShare = 0.864f;
// A smaller screen side of 1250 gives 1080 by 749.99995, the design size at scale 1.
constexpr float kDefaultHeightShare = 0.59999996f;

// Design-grid bands (units).
constexpr float kTopBarHeight = 56;
constexpr float kPageBottomMargin = 162; // below the page area: the macro row and the gap to it
// The strip spans 440 to 644 design units, so its lower edge meets the macro row, which starts at
// 750 - 106 = 644.
constexpr float kStripTop = 440;
constexpr float kStripHeight = 204;
constexpr float kMacroHeight = 106;
constexpr float kGripSize = 28;
// A stepped parameter (the algorithm arrows) shows in the preset display for about 1.5 s.
constexpr int kSteppedDisplayTicks = 45;

// Read by index in browserStyle, g[0] to g[9], so the order of these ten entries decides which
// part of the browser each one paints.
constexpr std::uint32_t kBrowserGreys[] = {0xff1c1c1c, 0xff3c3c3c, 0xff2a2a2a, 0xff2c2c2c,
                                           0xff8c8c8c, 0xff333333, 0xff141414, 0xff232323,
                                           0xff333333, 0xff5a5a5a};

} // namespace

ZorvalinthEditor::ZorvalinthEditor(ParameterRig& rig, PresetSession& presetSession,
                                   const MeterSource& meters, const MidiActivity& activity,
                                   UiNoteQueue& noteQueue, MidiFilter& midiFilter,
                                   GestureLoop& gestureLoop, bool standalone,
                                   ovclap::Globals* globals, const MtsTuning* mtsTuning,
                                   const std::string& hostLabel)
    : kit::ApplicationWindow("editor"), rig_(rig), presetSession_(presetSession), meters_(meters),
      activity_(activity), noteQueue_(noteQueue), midiFilter_(midiFilter),
      gestureLoop_(gestureLoop), standalone_(standalone), globals_(globals) {
    // Lets keyPress and keyRelease receive the computer-keyboard notes.
    setAcceptsKeystrokes(true);
    setTitle(kProductName);
    // Built from the object's address, so each live editor in the process has its own class name.
    setWindowClass("Zorvalinth_" + std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    setBackgroundColor(kit::Color(theme::kWindowBackground));
    setDpiScale(kit::ApplicationWindow::screenScale());

    // Every text field of the editor takes these colours.
    palette_.setColor(kit::PaletteColor::TextEditorBackground, kit::Color(theme::kBackground));
    palette_.setColor(kit::PaletteColor::TextEditorText, kit::Color(theme::kTextBright));
    palette_.setColor(kit::PaletteColor::TextEditorDefaultText, kit::Color(theme::kTextBright));
    palette_.setValue(kit::PaletteValue::TextEditorMarginY, 0);
    setPalette(&palette_);

    // A click on the content's empty area reaches the editor.
    content_.setIgnoresMouseEvents(true, true);
    addChild(&content_);

    // buildPages must come before buildSettingsPage and wireSynthPage, which dereference
    // settingsPage_ and synthPage_ set there.
    buildBackdrops();
    buildPages(rig, hostLabel);
    buildSettingsPage(mtsTuning);
    wireSynthPage();

    // The synth page's stepped callback dereferences topBar_ only when it fires, so the top bar
    // only has to exist before the first input or tick.
    strip_ = std::make_unique<ModStrip>();
    content_.addChild(strip_.get());
    topBar_ = std::make_unique<TopBar>();
    content_.addChild(topBar_.get());
    macroPanel_ = std::make_unique<MacroPanel>(rig);
    // Routing every child's touch and release through the editor keeps one touched parameter at a
    // time for the preset display.
    macroPanel_->onParamTouch = [this](unsigned id) { touchParameter(id); };
    macroPanel_->onParamRelease = [this] { releaseParameter(); };
    macroPanel_->setMeterSource(&meters_);
    content_.addChild(macroPanel_.get());

    buildOverlays(rig);
    wireChoiceList();
    wireGeneticsPage();
    wireModulation();
    addModulators();
    buildBrowser();
    wireChildren();
    wirePresetsAndPopups();
    tooltip_ = std::make_unique<TooltipView>();
    tooltip_->setOnTop(true);
    addChild(tooltip_.get(), false);

    // The algorithm popup and the grip are children of the editor rather than of content_, so they
    // are listened to separately.
    listenForTooltips(content_);
    listenForTooltips(*algorithmPopup_);
    listenForTooltips(*grip_);
    // The preset the plug-in could not start with, said now that there is a window to say it.
    if (presetSession_.unread.error) showFailure("load", std::exchange(presetSession_.unread, {}));

    // Runs after every frame exists, because resized dereferences all of them.
    chooseDefaultSize();
    finishModulation();
    wireEffectsPage();
    // applyPage rather than setPage, since setPage would call clearFailure and wipe the load
    // failure just shown; a stored view outside 0..kPanelCount-1 (for example -1) falls back to
    // currentPage_, the Synthesizer page.
    applyPage(rig_.viewPanel >= 0 && rig_.viewPanel < kPanelCount ? rig_.viewPanel : currentPage_);
    // From here the timer calls timerCallback, and so tick, every 33 ms.
    start(kTickMs);
}

void ZorvalinthEditor::buildBackdrops() {
    web_ = std::make_unique<ZorvWeb>(meters_, activity_);
    // A non-negative level kept in the rig wins; otherwise the stored "eyeCandy" setting, 2 when
    // there is none.
    web_->setEyeCandy(rig_.visualLevel >= 0 ? rig_.visualLevel : setting("eyeCandy", 2));
    content_.addChild(web_.get(), false);
    storm_ = std::make_unique<StormView>(meters_, activity_);
    // The storm takes the web's level, so both follow the same setting.
    storm_->setLevel(web_->level());
    content_.addChild(storm_.get(), false);
}

// Each page sits in pages_ at its PanelId index, which applyPage and resized rely on; the typed
// raw pointers are for wiring only, pages_ owns them.
void ZorvalinthEditor::buildPages(ParameterRig& rig, const std::string& hostLabel) {
    auto genetics = std::make_unique<GeneticsPanel>(rig, gestureLoop_);
    geneticsPage_ = genetics.get();
    pages_[PanelId::Genetics] = std::move(genetics);
    auto synth = std::make_unique<SynthPanel>(rig);
    synthPage_ = synth.get();
    pages_[PanelId::Synthesizer] = std::move(synth);
    auto effects = std::make_unique<EffectsPanel>(rig);
    effectsPage_ = effects.get();
    pages_[PanelId::Effects] = std::move(effects);
    auto settings = std::make_unique<SettingsPanel>(rig);
    settingsPage_ = settings.get();
    pages_[PanelId::Settings] = std::move(settings);
    pages_[PanelId::About] = std::make_unique<AboutPanel>(hostLabel);
    for (auto& page : pages_)
        content_.addChild(page.get(), false);
}

void ZorvalinthEditor::wireSynthPage() {
    synthPage_->onParamTouch = [this](unsigned id) { touchParameter(id); };
    synthPage_->onParamRelease = [this] { releaseParameter(); };
    synthPage_->onParamStepped = [this](unsigned id) {
        // A knob held by the user keeps the display; a stepped change only shows when nothing is
        // touched.
        if (touchedId_ != 0) return;
        const ParameterState* state = rig_.find(id);
        if (!state) return;
        topBar_->showTouched(rig_.displayName(id), state->descriptor->formatValue(state->plain()));
        // The stepped value stays for 45 ticks, 45 x 33 ms = 1485 ms.
        touchedCountdown_ = kSteppedDisplayTicks;
    };
}

// The rack shows the patch's open blocks and keeps them there; meters feed its displays.
void ZorvalinthEditor::wireEffectsPage() {
    effectsPage_->onParamTouch = [this](unsigned id) { touchParameter(id); };
    effectsPage_->onParamRelease = [this] { releaseParameter(); };
    FxRack& rack = effectsPage_->rack();
    rack.setMeterSource(&meters_);
    // The open blocks are a bit mask kept in the rig as an int32, so they travel with the patch
    // and come back when the editor reopens.
    rack.setOpenMask(unsigned(rig_.effectsOpen));
    effectsPage_->onLayoutChanged = [this] {
        rig_.effectsOpen = std::int32_t(effectsPage_->rack().openMask());
    };
}

void ZorvalinthEditor::buildSettingsPage(const MtsTuning* mtsTuning) {
    // The result of reload is discarded; failing to reload leaves the values read before.
    if (globals_) (void)globals_->reload(); // what another instance chose since, told on the page
    // Only a stored 1 selects mode 1; any other value, such as 2, gives 0.
    modOpenMode.store(setting("modOpen", 0) == 1 ? 1 : 0, std::memory_order_relaxed);
    // A negative value means no editor has set it yet, so only then is the stored setting read;
    // later editors keep the value already in the shared atomic.
    if (tooltipsEnabled.load(std::memory_order_relaxed) < 0)
        tooltipsEnabled.store(setting("tooltips", 1) != 0 ? 1 : 0, std::memory_order_relaxed);
    tooltipsOn_ = tooltipsEnabled.load(std::memory_order_relaxed) > 0;
    settingsPage_->setMtsTuning(mtsTuning);
}

void ZorvalinthEditor::buildOverlays(ParameterRig& rig) {
    dragLine_ = std::make_unique<MacroDragLine>();
    dragLine_->setOnTop(true);
    addChild(dragLine_.get(), false);
    dragDot_ = std::make_unique<MacroDot>();
    dragDot_->setDragGhost(true);
    dragDot_->setOnTop(true);
    addChild(dragDot_.get(), false);

    grip_ = std::make_unique<ResizeGrip>();
    grip_->onResize = [this](int width) { resizeFromGrip(width); };
    grip_->onResizeEnd = [this] {
        if (onResizeEnd) onResizeEnd();
    };
    // The text the tooltip shows over the grip.
    grip_->help = {"Resize", "Drag to resize the window. It keeps its proportions as it grows and "
                             "shrinks, to avoid squashing the contents."};
    grip_->setOnTop(true);
    addChild(grip_.get());

    scrim_ = std::make_unique<ModPopupScrim>();
    modPopup_ = std::make_unique<ModPopup>(rig);
    choiceMenu_ = std::make_unique<ChoiceMenu>();
    algorithmPopup_ = std::make_unique<AlgorithmPopup>(rig);
    // These overlays are direct children of the editor, above content_, so they can cover the
    // whole window.
    for (kit::Frame* popup : std::initializer_list<kit::Frame*>{
             scrim_.get(), modPopup_.get(), choiceMenu_.get(), algorithmPopup_.get()}) {
        popup->setOnTop(true);
        addChild(popup, false);
    }
}

void ZorvalinthEditor::buildBrowser() {
    // The folders are read when the browser first shows or the top bar first steps, so the
    // editor opens as quickly over a large library as over an empty one.
    presetTree_.product = kProductName;
    presetTree_.extension = kPresetExtension;
    // Only finds the folders; reading them is left to the browser's first use.
    presetTree_.locate();
    browser_ = std::make_unique<ovclap::PresetBrowser>();
    browser_->setStyle(browserStyle());
    browser_->setMetaIO(ovclap::getPresetMeta, ovclap::writePresetMeta);
    browser_->setTree(&presetTree_);
    browser_->validatePreset = presetTextProblem;
    browser_->setOnTop(true);
    addChild(browser_.get(), false);
}

void ZorvalinthEditor::chooseDefaultSize() {
    const kit::Bounds screen = kit::ApplicationWindow::screenBounds();
    // The smaller side keeps the editor inside a wide or tall screen; a side of 1080 gives about
    // 933 by 648.
    const float side = std::min(screen.width, screen.height);
    if (side > 0)
        setBounds(0, 0, side * kDefaultWidthShare, side * kDefaultHeightShare);
    else
        setBounds(0, 0, kDesignWidth, kDesignHeight); // no display: the design size
    // Keeps the 1.44 shape when the window is resized.
    setFixedAspectRatio(true);
}

ZorvalinthEditor::~ZorvalinthEditor() {
    // What was typed and not yet entered is the user's too: dropping the keyboard focus makes
    // the field being edited commit it, as any loss of the focus does. A commit that could not
    // be written (the browser's fields write preset files; its line tells why, and its
    // commitEdits returns it) is told in the host's log, there being no window left to say it.
    handleFocusLost();
    // A true result means an edit could not be written; it goes to the log with the browser's
    // status line, and is dropped when log is unset.
    if (browser_->commitEdits() && log) log("closing: " + browser_->statusText());
    *alive_ = false;
    // The timer stops before any frame is freed, so no tick reaches a freed frame.
    stop();
    keyboard_.releaseAll(); // no note may outlive the editor
    cancelTokenDrags(*this);
    // Children are freed explicitly while the members their callbacks capture through this still
    // exist.
    for (auto& page : pages_)
        page.reset();
    grip_.reset();
    browser_.reset();
    topBar_.reset();
    algorithmPopup_.reset();
    choiceMenu_.reset();
    modPopup_.reset();
    scrim_.reset();
    tooltip_.reset();
    dragDot_.reset();
    dragLine_.reset();
    macroPanel_.reset();
    strip_.reset();
    storm_.reset();
    web_.reset();
    // content_ is detached last, once none of its children remain.
    removeChild(&content_);
}

int ZorvalinthEditor::setting(const char* key, int fallback) const {
    // Without a globals store every setting reads as its fallback.
    return globals_ ? globals_->getInt(key, fallback) : fallback;
}

ovclap::BrowserStyle ZorvalinthEditor::browserStyle() const {
    ovclap::BrowserStyle style;
    style.fontFactory = [](ovclap::FontWeight weight, float size, float dpi) {
        // Only these three weights pass through; any other, such as Bold, is made Regular.
        const bool known = weight == ovclap::FontWeight::Ultralight ||
                           weight == ovclap::FontWeight::Light ||
                           weight == ovclap::FontWeight::Semibold;
        return makeFont(known ? weight : ovclap::FontWeight::Regular, size, dpi);
    };
    style.panelRadius = 5;
    style.backdropColor = theme::kShadow;
    style.dialogBackdropColor = theme::kShadow;
    style.dangerColor = theme::kDestructive;
    // The browser's teal accents and greys become the editor's dark greys.
    const auto& g = kBrowserGreys;
    style.panelColor = g[0];
    style.panelBorderColor = g[1];
    style.dividerColor = g[2];
    style.rowHoverColor = g[3];
    style.folderIconColor = g[4];
    style.fieldBorderColor = g[5];
    style.tabColor = g[6];
    style.tabHoverColor = g[7];
    style.tabBorderColor = g[8];
    style.tabHoverBorderColor = g[9];
    return style;
}

void ZorvalinthEditor::setPage(int page) {
    // The unsigned cast also rejects negatives: -1 becomes a huge number and is ignored, so only 0
    // up to About passes.
    if (unsigned(page) > unsigned(PanelId::About)) return;
    clearFailure();
    applyPage(page);
}

void ZorvalinthEditor::applyPage(int page) {
    currentPage_ = page;
    // Stored in the rig so the next editor opens on this page.
    rig_.viewPanel = page;
    for (int i = 0; i < kPanelCount; ++i)
        pages_[std::size_t(i)]->setVisible(i == page);
    topBar_->setActivePanel(page);
    // The settings file and device rows are read again each time the page is shown, so changes
    // from elsewhere appear.
    if (page == PanelId::Settings) {
        followSettingsFile();
        settingsPage_->refreshDeviceRows();
    }
    // The modulation strip and the macros' modulation show only on the Synthesizer and Effects
    // pages.
    const bool modulation = page == PanelId::Synthesizer || page == PanelId::Effects;
    strip_->setVisible(modulation);
    macroPanel_->setModulationVisible(modulation);
    web_->setVisible(false);
    // The storm shows only on Genetics or About, and never at level 0.
    storm_->setVisible((page == PanelId::Genetics || page == PanelId::About) && web_->level() > 0);
}

void ZorvalinthEditor::resized() {
    const float w = width();
    const float h = height();
    // At 1080 by 750, s is 1 and every band has its design size.
    const float s = uiScale();
    content_.setBounds(0, 0, w, h);

    for (ScaledFrame* frame : std::initializer_list<ScaledFrame*>{
             topBar_.get(), web_.get(), storm_.get(), tooltip_.get(), strip_.get(),
             macroPanel_.get(), modPopup_.get(), choiceMenu_.get(), algorithmPopup_.get(),
             scrim_.get(), dragLine_.get(), dragDot_.get(), grip_.get()})
        frame->setScale(s);
    for (auto& page : pages_)
        page->setScale(s);
    browser_->setScale(s);

    browser_->setBounds(0, 0, w, h);
    grip_->setBounds(w - kGripSize * s, h - kGripSize * s, kGripSize * s, kGripSize * s);
    topBar_->setBounds(0, 0, w, kTopBarHeight * s);
    // At s = 1 the page area starts at 56 and is 750 - 162 = 588 high, ending at 644, where the
    // macro row starts.
    const kit::Bounds pageArea{0, kTopBarHeight * s, w, h - kPageBottomMargin * s};
    for (auto& page : pages_)
        page->setBounds(pageArea);
    web_->setBounds(pageArea);
    storm_->setBounds(pageArea);
    strip_->setBounds(0, kStripTop * s, w, kStripHeight * s);
    macroPanel_->setBounds(0, h - kMacroHeight * s, w, kMacroHeight * s);
    // An open algorithm popup is placed again so it follows the new scale.
    if (algorithmPopup_->isVisible()) placeAlgorithmPopup();
}

void ZorvalinthEditor::resizeFromGrip(int width) {
    // The screen's room caps the request first, then the 500..2000 range: asking for 2200 with
    // 1800 of room gives 1800, and a room of 300 still gives 500.
    const int w = std::clamp(std::min(width, gripRoomWidth()), kMinWidth, kMaxWidth);
    // The integer part: 2000 wide is 1388 high (1388.9).
    const int h = int(w / 1.44);
    // Without a window the logical size is set directly, with no native size and no host request.
    if (!isOpen()) {
        setBounds(0, 0, float(w), float(h));
        return;
    }
    const float dpi = displayScale();
    // The native size is the logical one times the display scale, rounded: 1000 by 694 at 1.5
    // becomes 1500 by 1041.
    setNativeSize(int(std::lround(dpi * float(w))), int(std::lround(dpi * float(h))));
    // The host is asked to adopt the native size just set.
    if (onResizeRequest) onResizeRequest();
}

int ZorvalinthEditor::gripRoomWidth() const {
    const kit::Bounds area = workArea();
    // Without a known work area nothing below the largest width limits the grip.
    if (area.isEmpty()) return kMaxWidth;
    // The grip is the editor's lower-right corner: the room it has is what lies between the
    // window's top-left corner and the work area's lower-right one, wherever the window is.
    const kit::Point corner = screenPosition();
    const double dpi = displayScale();
    const double room =
        std::min((area.right() - corner.x) / dpi, (area.bottom() - corner.y) / dpi * 1.44);
    // Rounded down and kept within 0..2000; the clamp in resizeFromGrip then raises anything under
    // 500.
    return int(std::clamp(std::floor(room), 0.0, double(kMaxWidth)));
}

void ZorvalinthEditor::draw(kit::Canvas& canvas) {
    // The whole window is filled with the theme background under every child.
    canvas.setColor(kit::Color(theme::kBackground));
    canvas.fill();
}

void ZorvalinthEditor::timerCallback() {
    // Each 33 ms timer event runs one tick, the same one tests call directly.
    tick();
}

std::unique_ptr<ZorvalinthEditor>
makeEditor(ParameterRig& rig, PresetSession& presetSession, const MeterSource& meters,
           const MidiActivity& activity, UiNoteQueue& noteQueue, MidiFilter& midiFilter,
           GestureLoop& gestureLoop, bool standalone, ovclap::Globals* globals,
           const MtsTuning* mtsTuning, const std::string& hostLabel) {
    // Arguments pass through unchanged to the constructor.
    return std::make_unique<ZorvalinthEditor>(rig, presetSession, meters, activity, noteQueue,
                                              midiFilter, gestureLoop, standalone, globals,
                                              mtsTuning, hostLabel);
}
} // namespace zorvalinth
