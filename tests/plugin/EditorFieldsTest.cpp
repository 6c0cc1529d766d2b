// Every text field of the editor, found by walking its frame tree on each page, overlay and
// popup, typed into and left there (no Enter) as the host destroys the editor: what it holds is
// kept, in the plug-in's state or in the preset file, or, where it cannot be written, told in the
// host's log. A field whose text only its owner's confirmation enters (a dialog's name: closing
// the dialog is a cancel) or that takes effect as it is typed (the tag search) keeps nothing.
// A field that enters a parameter's value tells the host as it goes, as any other edit does.
// The table is the editor's own: a field added anywhere the scenes below show is tried without
// a line here, and one they never show fails the test by name.

#include "core/ParameterIds.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/clap/ByteStreams.h"
#include "platform/clap/EventBuffers.h"
#include "platform/gui/ui/text_editor.h"
#include "plugin/ZorvalinthPlugin.h"
#include "presets/PresetFile.h"
#include "support/FakeHost.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zorvalinth::ZorvalinthEditor;

// A way of showing the editor's frames, as the user reaches them.
struct Scene {
    const char* name;
    std::function<void(ZorvalinthEditor&, const fs::path& preset)> show;
};

void click(ZorvalinthEditor& editor, kit::Point p) {
    editor.handleMouseDown(p);
    editor.handleMouseUp(p);
}

// Every page; the browser with a preset chosen, its TAGS page, its tag editor with the new-tag
// field open and its SAVE PRESET dialog; the modulation popup of a parameter, the choice list
// and the algorithm popup.
std::vector<Scene> scenes() {
    std::vector<Scene> all;
    static const char* const kPages[] = {"Genetics page", "Synthesizer page", "Effects page",
                                         "Settings page", "About page"};
    for (int page = 0; page < zorvalinth::kPanelCount; ++page)
        all.push_back(
            {kPages[page], [page](ZorvalinthEditor& e, const fs::path&) { e.setPage(page); }});
    const auto browse = [](ZorvalinthEditor& e, const fs::path& preset) {
        e.openPresetBrowser();
        e.browser().selectPath(preset);
    };
    all.push_back({"the browser on a preset", browse});
    all.push_back({"the browser's TAGS page", [](ZorvalinthEditor& e, const fs::path&) {
                       e.openPresetBrowser();
                       e.browser().showPage(1);
                   }});
    all.push_back(
        {"the tag editor's new-tag field", [browse](ZorvalinthEditor& e, const fs::path& preset) {
             browse(e, preset);
             e.browser().setTagsMode(true);
             ovclap::TagCloudPage& cloud = e.browser().tagCloud();
             for (const ovclap::EditChip& chip : cloud.editChips())
                 if (chip.isNewTag)
                     click(e, cloud.positionInWindow() +
                                  kit::Point{chip.x + chip.width / 2, chip.y + chip.height / 2});
         }});
    all.push_back({"the SAVE PRESET dialog", [browse](ZorvalinthEditor& e, const fs::path& preset) {
                       browse(e, preset);
                       e.browser().openSaveDialog();
                   }});
    all.push_back({"the modulation popup", [](ZorvalinthEditor& e, const fs::path&) {
                       e.openModPopupForParameter(zorvalinth::param::kMaster, {400, 300}, 0);
                   }});
    all.push_back({"the choice list", [](ZorvalinthEditor& e, const fs::path&) {
                       e.showChoiceMenu(zorvalinth::param::kVoiceMode, {400, 300});
                   }});
    all.push_back({"the algorithm popup",
                   [](ZorvalinthEditor& e, const fs::path&) { e.showAlgorithmPopup(); }});
    return all;
}

struct Field {
    std::string path; // the frame names from the editor down
    kit::TextEditor* editor;
};

// The text fields under `frame` in the tree's order: those showing, or all of them. A frame
// is named in the path by its name ("-" without one) and, among siblings of that name, its
// place ("macro_control 2").
void collectFields(kit::Frame& frame, const std::string& path, bool showingOnly,
                   std::vector<Field>& out) {
    std::map<std::string, int> seen;
    for (kit::Frame* child : frame.children()) {
        const std::string name = child->name().empty() ? "-" : child->name();
        const int place = ++seen[name];
        if (showingOnly && !child->isVisible()) continue;
        const auto& siblings = frame.children();
        const bool alone = std::count_if(siblings.begin(), siblings.end(), [&](kit::Frame* f) {
                               return f->name() == child->name();
                           }) == 1;
        const std::string named = path + "/" + name + (alone ? "" : " " + std::to_string(place));
        if (auto* field = dynamic_cast<kit::TextEditor*>(child)) out.push_back({named, field});
        collectFields(*child, named, showingOnly, out);
    }
}

std::vector<Field> fieldsOf(ZorvalinthEditor& editor, bool showingOnly) {
    std::vector<Field> fields;
    collectFields(editor, editor.name(), showingOnly, fields);
    return fields;
}

// What outlives the editor: the plug-in's state and the preset files.
struct Kept {
    std::vector<uint8_t> state;
    std::map<std::string, std::string> files;
    bool operator==(const Kept&) const = default;
};

// The parameters' values as the host reads them, by id.
using Values = std::map<clap_id, double>;

std::string valueLine(clap_id id, double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return "value " + std::to_string(id) + " = " + text;
}

// A parameter event as the host hears it: "begin 1014", "value 1014 = 7", "end 1014".
std::string heardLine(const clap_event_header_t& event) {
    if (event.type == CLAP_EVENT_PARAM_VALUE) {
        const auto& v = reinterpret_cast<const clap_event_param_value_t&>(event);
        return valueLine(v.param_id, v.value);
    }
    const auto& g = reinterpret_cast<const clap_event_param_gesture_t&>(event);
    return (event.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin " : "end ") +
           std::to_string(g.param_id);
}

// What the host must hear of parameter `id` changed to `value`: one gesture around the value.
std::vector<std::string> oneGesture(clap_id id, double value) {
    return {"begin " + std::to_string(id), valueLine(id, value), "end " + std::to_string(id)};
}

// What the editor's going left: what outlives it, the parameters before the user acted and
// after, and what the host heard in the flush the plug-in asked it for.
struct Closing {
    Kept kept;
    Values before;
    Values after;
    std::vector<std::string> heard;
};

class EditorFields : public ::testing::Test {
protected:
    static zvtest::HostOffer editorHost() {
        zvtest::HostOffer offer;
        offer.gui = offer.timerSupport = offer.posixFdSupport = true;
        return offer;
    }
    void SetUp() override { unsetenv("DISPLAY"); } // the editor headless
    [[nodiscard]] fs::path library() const { return home.productFolder() / "Presets"; }
    [[nodiscard]] fs::path preset() const { return library() / "User" / "Lead.ovpreset"; }

    // Opens the editor of a new instance over a new library at `scene`, hands it to `act`, and
    // destroys the editor as a host does, which then answers a flush request as one that is not
    // processing does.
    Closing trial(const Scene& scene, const std::function<void(ZorvalinthEditor&)>& act) {
        fs::remove_all(library());
        fs::create_directories(preset().parent_path());
        EXPECT_TRUE(zvtest::writePreset(preset(), {"Lead", "", "", {"Bass"}},
                                        zorvalinth::ParameterRig(), nullptr));
        auto* object = new zorvalinth::ZorvalinthPlugin(host.host());
        const clap_plugin_t* plugin = object->clapPlugin();
        EXPECT_TRUE(plugin->init(plugin));
        const auto* gui =
            static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        EXPECT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        ZorvalinthEditor& editor = *object->editor();
        scene.show(editor, preset());
        editor.tick();
        Closing closing;
        closing.before = values(plugin);
        act(editor);
        const std::size_t called = host.calls.size();
        gui->destroy(plugin);
        if (std::count(host.calls.begin() + std::ptrdiff_t(called), host.calls.end(),
                       "params.request_flush"))
            closing.heard = flush(plugin);
        closing.after = values(plugin);
        const auto* state =
            static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
        clap::helpers::ByteSink sink;
        EXPECT_TRUE(state->save(plugin, sink.stream()));
        closing.kept.state = sink.bytes;
        for (const auto& entry : fs::recursive_directory_iterator(library()))
            if (entry.is_regular_file())
                closing.kept.files[fs::relative(entry.path(), library()).string()] =
                    zvtest::readFile(entry.path());
        plugin->destroy(plugin);
        return closing;
    }

    // The paths of the fields `scene` shows, in the tree's order; returns what a trial that
    // types nothing leaves.
    Closing showing(const Scene& scene, std::vector<std::string>& shown) {
        return trial(scene, [&](ZorvalinthEditor& editor) {
            for (const Field& field : fieldsOf(editor, true))
                shown.push_back(field.path);
        });
    }

    static const clap_plugin_params_t* params(const clap_plugin_t* plugin) {
        return static_cast<const clap_plugin_params_t*>(
            plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    }

    static Values values(const clap_plugin_t* plugin) {
        Values all;
        const clap_plugin_params_t* ext = params(plugin);
        for (uint32_t i = 0; i < ext->count(plugin); ++i) {
            clap_param_info_t info{};
            double value = 0;
            if (ext->get_info(plugin, i, &info) && ext->get_value(plugin, info.id, &value))
                all[info.id] = value;
        }
        return all;
    }

    static std::vector<std::string> flush(const clap_plugin_t* plugin) {
        clap::helpers::InputEvents none;
        clap::helpers::OutputEvents out;
        params(plugin)->flush(plugin, none.list(), out.list());
        std::vector<std::string> heard;
        for (std::size_t i = 0; i < out.size(); ++i)
            heard.push_back(heardLine(*out.at(i)));
        return heard;
    }

    // Types into field `index` of those the scene shows, as the user does: a click into it,
    // Control+A, then text that is not what it holds. No Enter.
    static void typeInto(ZorvalinthEditor& editor, std::size_t index) {
        const std::vector<Field> fields = fieldsOf(editor, true);
        ASSERT_LT(index, fields.size());
        kit::TextEditor& field = *fields[index].editor;
        const kit::Bounds b = field.boundsInWindow();
        click(editor, {b.x + b.width / 2, b.y + b.height / 2});
        ASSERT_TRUE(field.hasKeyboardFocus()) << fields[index].path;
        editor.handleKeyPress({'a', kit::kModifierControl, false});
        editor.handleTextInput(field.text() == "17" ? "18" : "17"); // a number any field takes
    }

    zvtest::ScopedDataHome home;
    zvtest::FakeHost host{editorHost()};
};

TEST_F(EditorFields, WhatIsTypedIntoAnyFieldIsKeptWhenTheEditorIsDestroyed) {
    std::set<std::string> tried;
    std::string table = "The editor's text fields, as its frame tree shows them:\n";
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        std::vector<std::string> shown;
        const Kept untouched = showing(scene, shown).kept;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!tried.insert(shown[i]).second) continue; // shown by an earlier scene too
            SCOPED_TRACE(shown[i]);
            bool commits = true;
            const Kept typed = trial(scene, [&](ZorvalinthEditor& editor) {
                                   commits = fieldsOf(editor, true).at(i).editor->commitsEdits();
                                   typeInto(editor, i);
                               }).kept;
            table += "  " + shown[i] + " (" + scene.name +
                     "): " + (commits ? "kept" : "entered otherwise") + "\n";
            if (!commits) {
                EXPECT_EQ(typed, untouched) << "kept, though entered otherwise";
                continue;
            }
            EXPECT_NE(typed, untouched) << "dropped as the editor went";
            if (typed.files == untouched.files) continue;
            // A field that writes a preset file: where that cannot be done, the log says why.
            std::string changed;
            for (const auto& [file, text] : typed.files)
                if (untouched.files.at(file) != text) changed = file;
            host.clear();
            (void)trial(scene, [&](ZorvalinthEditor& editor) {
                typeInto(editor, i);
                fs::remove(library() / changed);
            });
            EXPECT_EQ(host.count("log: Zorvalinth's editor, closing: Could not save "), 1)
                << ::testing::PrintToString(host.logs());
        }
    }
    std::cout << table;
    // A field that no scene shows is in no table: a scene must show it.
    (void)trial(scenes().front(), [&](ZorvalinthEditor& editor) {
        for (const Field& field : fieldsOf(editor, false))
            EXPECT_TRUE(tried.count(field.path)) << field.path << " is shown by no scene";
    });
}

// Typed without Enter, each field's text enters as the host destroys the editor; a field that
// so changes a parameter tells the host as any edit does: the plug-in asks for a flush, in which
// the host hears one gesture around the value. A field that changes none tells nothing.
TEST_F(EditorFields, AParameterAFieldEntersAsTheEditorIsDestroyedReachesTheHost) {
    std::set<std::string> tried;
    std::string table = "The editor's text fields that enter a parameter:\n";
    int carriers = 0;
    for (const Scene& scene : scenes()) {
        SCOPED_TRACE(scene.name);
        std::vector<std::string> shown;
        (void)showing(scene, shown);
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (!tried.insert(shown[i]).second) continue;
            SCOPED_TRACE(shown[i]);
            const Closing closing =
                trial(scene, [&](ZorvalinthEditor& editor) { typeInto(editor, i); });
            std::vector<std::string> told;
            for (const auto& [id, value] : closing.after) {
                if (closing.before.at(id) == value) continue;
                const std::vector<std::string> gesture = oneGesture(id, value);
                told.insert(told.end(), gesture.begin(), gesture.end());
                table += "  " + shown[i] + " (" + scene.name + "): " + std::to_string(id) + "\n";
                ++carriers;
            }
            EXPECT_EQ(closing.heard, told);
        }
    }
    std::cout << table;
    EXPECT_GT(carriers, 0) << "no field entered a parameter: the table tries nothing";
}

} // namespace
