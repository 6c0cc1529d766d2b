#pragma once

#include "core/GestureLoop.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "core/MidiFilter.h"
#include "core/MtsTuning.h"
#include "core/ParameterRig.h"
#include "core/UiNoteQueue.h"
#include "editor/ZorvalinthEditor.h"
#include "presets/Globals.h"
#include "presets/PresetSession.h"

#include <memory>
#include <string>

namespace zvtest {

// The plug-in's objects an editor refers to, and an editor over them (headless).
struct EditorObjects {
    zorvalinth::ParameterRig rig;
    zorvalinth::PresetSession session;
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    zorvalinth::UiNoteQueue notes;
    zorvalinth::MidiFilter midiFilter;
    zorvalinth::GestureLoop gestures{rig};
    zorvalinth::MtsTuning mts;
    ovclap::Globals globals;

    [[nodiscard]] std::unique_ptr<zorvalinth::ZorvalinthEditor>
    makeEditor(bool withSettings = true, bool standalone = false,
               const std::string& hostLabel = "Test Host 1.0") {
        return zorvalinth::makeEditor(rig, session, meters, activity, notes, midiFilter, gestures,
                                      standalone, withSettings ? &globals : nullptr, &mts,
                                      hostLabel);
    }
};

} // namespace zvtest
