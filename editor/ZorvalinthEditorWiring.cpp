// What the editor does when its children's callbacks fire: children never call the editor or
// each other, the editor fills their callable members here once they exist.

#include "core/MidiFilter.h"
#include "core/ParameterRig.h"
#include "editor/ChoiceMenu.h"
#include "editor/EditorFlags.h"
#include "editor/ModPopup.h"
#include "editor/ModPopupScrim.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/GeneticsPanel.h"
#include "panels/MacroPanel.h"
#include "panels/StormView.h"
#include "panels/ZorvWeb.h"
#include "presets/Globals.h"
#include "presets/PresetSession.h"

namespace zorvalinth {

void ZorvalinthEditor::wireChildren() {
    wireSettingsPage();

    geneticsPage_->currentName = [this] { return presetSession_.name; };
    geneticsPage_->onChildApplied = [this](const std::string& name) {
        // A bred sound has no file: the display shows its name as modified.
        presetSession_.name = name;
        presetSession_.path.clear();
        refreshPresetName();
    };

    macroPanel_->onChoiceHover = [this](unsigned id, int index) { hoverChoice(id, index); };

    choiceMenu_->onDismiss = [this] { dismissOverlays(); };
    browser_->onClose = [this] { browser_->setVisible(false); };
}

void ZorvalinthEditor::wireSettingsPage() {
    SettingsPanel& page = *settingsPage_;
    page.setEyeCandy(web_->level());
    page.setModOpen(modOpenMode.load(std::memory_order_relaxed));
    page.setTooltips(tooltipsOn_);

    page.onEyeCandyChanged = [this](int level) { setEyeCandy(level); };
    page.onModOpenChanged = [this](int mode) {
        modOpenMode.store(mode == 1 ? 1 : 0, std::memory_order_relaxed);
        if (globals_) globals_->setInt("modOpen", mode);
    };
    page.onTooltipsChanged = [this](bool on) {
        tooltipsEnabled.store(on ? 1 : 0, std::memory_order_relaxed);
        if (globals_) globals_->setInt("tooltips", on ? 1 : 0);
    };
    page.getMidiChannel = [this] { return int(midiFilter_.channel.load()); };
    page.onMidiChannelChanged = [this](int channel) {
        midiFilter_.channel.store(channel >= 0 && channel <= 16 ? channel : 0);
        if (globals_) globals_->setInt("midiChannel", channel);
    };
    page.onParamTouch = [this](unsigned id) { touchParameter(id); };
    page.onParamRelease = [this] { releaseParameter(); };
    page.refreshDeviceRows();
}

void ZorvalinthEditor::setEyeCandy(int level) {
    web_->setEyeCandy(level);
    rig_.visualLevel = web_->level();
    storm_->setLevel(web_->level());
    setPage(currentPage_); // shows or hides the storm at once
}

void ZorvalinthEditor::hoverChoice(unsigned paramId, int index) {
    const ParameterState* state = rig_.find(paramId);
    if (!state) return;
    const auto& labels = state->descriptor->choices;
    if (index >= 0 && index < int(labels.size())) {
        touchedId_ = 0;
        choiceHoverShown_ = true;
        topBar_->showTouched(rig_.displayName(paramId), labels[std::size_t(index)]);
        return;
    }
    if (!choiceHoverShown_) return;
    touchedId_ = 0;
    choiceHoverShown_ = false;
    topBar_->clearTouched();
}

void ZorvalinthEditor::dismissOverlays() {
    for (kit::Frame* popup :
         std::initializer_list<kit::Frame*>{modPopup_.get(), choiceMenu_.get(), scrim_.get()})
        popup->setVisible(false);
}

} // namespace zorvalinth
