// The settings page in a headless window, outside the standalone host: typed numbers, switches
// on the rig, the preference and button callbacks, the tuning rows and the drawn page.

#include "editor/SettingsPanel.h"
#include "controls/CommitField.h"
#include "controls/Knob.h"
#include "controls/PillButton.h"
#include "controls/SegmentSwitch.h"
#include "core/MtsTuning.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/clap/EventBuffers.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/os/SharedFile.h"
#include "presets/Globals.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

namespace zorvalinth {
namespace {

// The window and the page share the same 1080 by 588 bounds, so window coordinates and page
// coordinates coincide.
struct SettingsPage : ::testing::Test {
    ParameterRig rig;
    MtsTuning mts;
    kit::ApplicationEditor window;
    SettingsPanel page{rig};

    void SetUp() override {
        window.setBounds(0, 0, 1080, 588);
        page.setBounds(0, 0, 1080, 588);
        window.addChild(&page);
        page.setMtsTuning(&mts);
        page.refresh();
        // Drains whatever the setup queued, so every test starts with an empty host event queue.
        hostEvents();
    }
    // Goes through the window's handlers, so hit testing and focus run as they would for a real
    // click.
    void press(kit::Point p) {
        window.handleMouseDown(p);
        window.handleMouseUp(p);
    }
    // Centre of segment `i` of a switch of `segment` units per segment.
    void pressSegment(const SegmentSwitch& control, float segment, int i) {
        // For a segment of 44 units, i = 1 presses at x + 66, the middle of the second segment.
        const kit::Bounds b = control.boundsInWindow();
        press({b.x + segment * (float(i) + 0.5f), b.y + b.height / 2});
    }
    void pressCentre(const kit::Frame& frame) {
        const kit::Bounds b = frame.boundsInWindow();
        press({b.x + b.width / 2, b.y + b.height / 2});
    }
    // The click focuses the field, the typed text replaces the selection, and Return commits it.
    void type(int row, const std::string& text) {
        pressCentre(page.numberField(row)); // takes the focus and selects the old text
        window.handleTextInput(text);
        kit::KeyEvent enter;
        enter.key = kit::keys::kReturn;
        window.handleKeyPress(enter);
    }
    // The rig's queued host events as letters: B begin, V value, E end.
    std::string hostEvents() {
        // Collects the drained events so they can be turned into letters in queue order; any other
        // event type shows as '?'.
        clap::helpers::OutputEvents out;
        rig.drainHostEvents(out.list());
        std::string letters;
        for (size_t i = 0; i < out.size(); ++i) {
            const auto type = out.at(i)->type;
            letters += type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'B'
                       : type == CLAP_EVENT_PARAM_VALUE       ? 'V'
                       : type == CLAP_EVENT_PARAM_GESTURE_END ? 'E'
                                                              : '?';
        }
        return letters;
    }
    // Assumes the id exists in the rig, since find's result is used without a check.
    double value(unsigned id) const { return rig.find(id)->plain(); }
};

// Each case gives the value before typing, the typed text, and what is stored and shown
// afterwards. Values are limited per row: row 0 clamps "200" to 127 but keeps 123 from "1234", row
// 4 rounds "7.6" to 8, and row 5 limits "60" to 48, keeps 12 from "123" and raises "-3" to 0.
TEST_F(SettingsPage, TypedNumbersAreParsedLimitedAndShownBackAsStored) {
    struct Case {
        int row;
        double before;
        std::string typed;
        double stored;
        std::string shown;
        bool parses;
    };
    const Case cases[] = {
        {0, 1, "64", 64, "64", true},  {0, 1, "200", 127, "127", true},
        {0, 5, "abc", 5, "5", false},  {0, 1, "1234", 123, "123", true},
        {4, 1, "7.6", 8, "8", true},   {5, 2, "60", 48, "48", true},
        {5, 2, "123", 12, "12", true}, {5, 2, "-3", 0, "0", true},
    };
    for (const Case& c : cases) {
        // Rows 0 to 4 are the controller-number fields, kCcNumber1 + row, and row 5 is the pitch
        // bend range.
        const unsigned id = c.row == 5 ? param::kPitchBendRange : param::kCcNumber1 + c.row;
        rig.find(id)->setPlain(c.before);
        page.refresh();
        // Taken after the refresh, so the difference counts only the typed commit: one change and
        // one B V E for parsed text, none for "abc".
        const int changes = rig.find(id)->changeCount.load();
        type(c.row, c.typed);
        // Labels each failure with its row and the typed text, since all cases run in one test.
        const std::string what = std::to_string(c.row) + " '" + c.typed + "'";
        EXPECT_EQ(value(id), c.stored) << what;
        EXPECT_EQ(page.numberField(c.row).text(), c.shown) << what;
        EXPECT_EQ(hostEvents(), c.parses ? "BVE" : "") << what;
        EXPECT_EQ(rig.find(id)->changeCount.load(), changes + (c.parses ? 1 : 0)) << what;
        // Leaving the field commits the shown value once more.
        window.handleFocusLost();
        // The second commit stores the same value, so the result does not move.
        EXPECT_EQ(value(id), c.stored) << what;
        // Drops whatever the focus loss queued, so the next case starts with an empty queue.
        hostEvents();
    }
}

TEST_F(SettingsPage, SwitchesEditTheRigAndFollowItWithoutEditing) {
    const SegmentSwitch& limiter = page.parameterSwitch(SettingsPanel::OutputLimiter);
    EXPECT_FLOAT_EQ(limiter.bounds().y, 140 + 28) << "no device rows: the lower column at 140";
    // Presses the segment opposite the current state: segment 0 when the limiter is on, segment 1
    // when it is off, each 44 units wide.
    const bool on = value(param::kOutputLimiter) != 0;
    pressSegment(limiter, 44, on ? 0 : 1);
    EXPECT_EQ(value(param::kOutputLimiter), on ? 0 : 1);
    EXPECT_EQ(hostEvents(), "BVE");

    // The oversampling segments are 40 wide, and index 2 stores the value 2.
    pressSegment(page.parameterSwitch(SettingsPanel::Oversampling), 40, 2);
    EXPECT_EQ(value(param::kOversampling), 2) << "4x";
    hostEvents();

    // The stored defaults applied elsewhere: the switch follows on the next tick, silently.
    rig.find(param::kOutputLimiter)->setPlain(on ? 1 : 0);
    // refresh stands in for the tick: the switch reads the rig's value and queues no host event.
    page.refresh();
    EXPECT_EQ(limiter.selected(), on ? 1 : 0);
    EXPECT_EQ(hostEvents(), "");
}

// Every callback records into one list, so the final check proves both which reports came and
// their order.
TEST_F(SettingsPage, PreferencesAndButtonsOnlyReportThroughTheirCallbacks) {
    std::vector<std::string> calls;
    page.onEyeCandyChanged = [&](int level) { calls.push_back("eye " + std::to_string(level)); };
    page.onModOpenChanged = [&](int mode) { calls.push_back("mod " + std::to_string(mode)); };
    page.onTooltipsChanged = [&](bool on) { calls.push_back(on ? "tips on" : "tips off"); };
    page.onLoadTuning = [&] { calls.push_back("load"); };
    page.onClearTuning = [&] { calls.push_back("clear"); };
    page.onSaveDefaults = [&] { calls.push_back("save"); };
    page.onParamTouch = [&](unsigned id) { calls.push_back("touch " + std::to_string(id)); };
    page.onParamRelease = [&] { calls.push_back("release"); };

    page.setEyeCandy(2);
    page.setModOpen(0);
    page.setTooltips(true);
    // The setters update the controls only: the eye candy switch shows 2, but nothing is recorded.
    EXPECT_TRUE(calls.empty()) << "the editor's setters do not call back";
    EXPECT_EQ(page.eyeCandySwitch().selected(), 2);

    // The segment widths are 48, 80 and 44. Each press reports the index it chose, and the tooltip
    // switch's segment 0 reports off.
    pressSegment(page.eyeCandySwitch(), 48, 1);
    pressSegment(page.modOpenSwitch(), 80, 1);
    pressSegment(page.tooltipsSwitch(), 44, 0);
    pressCentre(page.loadButton());
    pressCentre(page.clearButton());
    pressCentre(page.saveButton());
    // A click on the knob reports a touch with its parameter id on mouse down, then release on
    // mouse up.
    pressCentre(page.attackKnob());
    EXPECT_EQ(calls, (std::vector<std::string>{"eye 1", "mod 1", "tips off", "load", "clear",
                                               "save", "touch 1011", "release"}));
}

TEST_F(SettingsPage, TuningRowsNameWhatPlays) {
    rig.find(param::kMtsEsp)->setPlain(0);
    page.refresh();
    EXPECT_EQ(page.playingText(), "12-TET");
    // With MTS-ESP off, there is no status and the default 12-TET plays.
    EXPECT_EQ(page.mtsText(), "") << "MTS-ESP off: no status";

    TuningFile fourth;
    fourth.name = "Fourth";
    rig.setExternalTuning(fourth);
    rig.find(param::kMtsEsp)->setPlain(1);
    page.refresh();
    EXPECT_EQ(page.mtsText(), "No master");
    // MTS-ESP on but with no master: the loaded file's name is shown as what plays.
    EXPECT_EQ(page.playingText(), "Fourth") << "no master and no SysEx: the file plays";

    rig.find(param::kMtsEsp)->setPlain(0);
    rig.clearExternalTuning();
    page.refresh();
    EXPECT_EQ(page.playingText(), "12-TET");
}

// The drawn page: headings and rules, the field outlines, and the tuning error in red.
TEST_F(SettingsPage, DrawsHeadingsFieldsAndTheTuningError) {
    page.setTuningError("Could not load x.tun: zenity is not installed");
    const kit::Bitmap shot = window.renderToBitmap();
    // Writes a PNG only when ZV_SHOT_DIR is set, so the checks do not depend on a writable folder.
    if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
        EXPECT_TRUE(shot.savePng(std::string(dir) + "/settings.png"));
    }
    // Masks off the top byte, so only the low 24 bits are compared with the expected colours.
    const auto rgb = [&](int x, int y) { return shot.pixel(x, y) & 0xffffffu; };
    EXPECT_EQ(rgb(200, 49), 0x8c8c8cu) << "section rule under Per-Instance Settings";
    EXPECT_EQ(rgb(700, 87), 0x333333u) << "group rule under Startup Settings";
    EXPECT_EQ(rgb(308, 194), 0x333333u) << "outline of the first controller field";
    int red = 0;
    // Counts exact error-colour pixels in the band x 60 to 399, y 476 to 495; more than 20 means
    // the line was drawn.
    for (int x = 60; x < 400; ++x)
        for (int y = 476; y < 496; ++y)
            red += (shot.pixel(x, y) & 0xffffffu) == 0xc24444u;
    EXPECT_GT(red, 20) << "the error line";

    page.setTuningError("");
    // Setting an empty text clears the stored error.
    EXPECT_EQ(page.tuningError(), "");
}

// Whatever became of the last change, the note beside Save says it whole at the display's scale
// 1 and 2: wrapped over as many lines as it takes, none cut, above the group below; what was not
// saved in the failure's outline, a change that waits in the page's text colour.
TEST_F(SettingsPage, EveryNoteBesideSaveIsReadableWholeAtOneAndTwoTimes) {
    using ovos::SharedFileProblem;
    // Two Waiting notes with different holder texts, then five failures drawn from three error
    // categories.
    const struct {
        std::error_code change;
        const char* holder;
    } notes[] = {
        {SharedFileProblem::Waiting, "process 4194304 (zv-standalone-x)"},
        {SharedFileProblem::Waiting, "another program"},
        {SharedFileProblem::Overtaken, ""},
        {SharedFileProblem::OtherNames, ""},
        {ovclap::SettingsFileProblem::NotRegular, ""},
        {ovclap::SettingsFileProblem::Unreadable, ""},
        {std::make_error_code(std::errc::read_only_file_system), ""},
    };
    for (const float dpi : {1.0f, 2.0f}) {
        window.setDpiScale(dpi);
        for (const auto& n : notes) {
            page.setSaveNote(n.change, n.holder);
            const std::string note = page.saveNote();
            SCOPED_TRACE(testing::Message() << dpi << "x: " << note);
            // Joining the wrapped lines with single spaces must give back the note exactly, so
            // wrapping may only break at spaces and drop nothing.
            std::string joined;
            for (const std::string& line : page.saveNoteLines())
                joined += (joined.empty() ? "" : " ") + line;
            EXPECT_EQ(joined, note) << "whole, nothing cut";
            const kit::Bounds box = page.saveNoteBounds();
            EXPECT_LE(box.bottom(), page.lowerColumnTop()) << "above the next group";

            const kit::Bitmap shot = window.renderToBitmap();
            // Takes page units and scales them to pixels: at 2x, (10.5, 20) reads pixel (21, 40).
            const auto rgb = [&](float x, float y) {
                return shot.pixel(int(x * dpi), int(y * dpi)) & 0xffffffu;
            };
            // Any change other than Waiting counts as a failure and gets the red outline; a
            // waiting note has none.
            const bool failure = n.change != SharedFileProblem::Waiting;
            EXPECT_EQ(rgb(box.x + 0.25f, box.bottom() - 6) == 0xc24444u, failure)
                << "the outline's left edge by the last line";
            int ink = 0;
            // Scans the last line's band, 14 to 2 units above the box bottom and 6 in from each
            // side. Half-unit steps visit every pixel at 2x.
            for (float x = box.x + 6; x < box.right() - 6; x += 0.5f)
                for (float y = box.bottom() - 14; y < box.bottom() - 2; y += 0.5f)
                    ink += rgb(x, y) == 0xdcdcdcu;
            EXPECT_GT(ink, 0) << "the last line drawn";
        }
    }
}

} // namespace
} // namespace zorvalinth
