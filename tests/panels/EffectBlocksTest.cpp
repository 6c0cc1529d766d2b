// The six effect blocks' own controls: what each shows for its parameters and what each of its
// switches writes.

#include "controls/DotGroup.h"
#include "controls/EditorFonts.h"
#include "controls/PillButton.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/FxControls.h"
#include "panels/GrindelBlock.h"
#include "panels/HalvaneBlock.h"
#include "panels/MeshtideBlock.h"
#include "panels/MurklineBlock.h"
#include "panels/PressaBlock.h"
#include "panels/SwirlaneBlock.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth;

// A block at the rack's size (scale 1), laid out.
template <typename Block> std::unique_ptr<Block> makeBlock(ParameterRig& rig, int slot) {
    auto block = std::make_unique<Block>(rig, slot);
    block->setBounds(0, 0, block->openWidth(), 345);
    block->refresh();
    return block;
}

kit::MouseEvent pressAt(kit::Point p) {
    kit::MouseEvent e;
    e.position = e.windowPosition = p;
    e.button = kit::kMouseButtonLeft;
    e.clickCount = 1;
    return e;
}

void setPlain(ParameterRig& rig, unsigned id, double value) {
    rig.setValue(id, value);
    rig.find(id)->bumpChangeCount();
}

TEST(PressaBlock, MetersLightSegmentsByGainAndApproachNewValuesSlowly) {
    struct Case {
        float gainDb;
        int lit;
    };
    for (const Case c :
         {Case{-24, -22}, Case{-40, -22}, Case{6, 5}, Case{0, 0}, Case{24, 22}, Case{-1.2f, -1}}) {
        SCOPED_TRACE(c.gainDb);
        EXPECT_EQ(PressaMeters::litSegments(c.gainDb), c.lit);
    }

    ParameterRig rig;
    MeterSource meters;
    auto block = makeBlock<PressaBlock>(rig, 0);
    block->setMeterSource(&meters);
    meters.compressorBands[2].store(24.0f);
    meters.compressorBands[0].store(std::numeric_limits<float>::quiet_NaN());
    for (const float shown : {4.8f, 8.64f, 11.712f}) {
        block->refresh();
        EXPECT_NEAR(block->shownGains()[2], shown, 1e-4f);
    }
    EXPECT_EQ(block->shownGains()[0], 0.0f) << "a NaN from the meter is no change";

    kit::ManualClock clock;
    const kit::ScopedClock use(clock);
    block->setCollapsed(true);
    for (int i = 0; i < 20; ++i) {
        clock.advanceMs(16);
        kit::runDueTimers();
    }
    ASSERT_TRUE(block->isFullyCollapsed());
    const float before = block->shownGains()[2];
    block->refresh();
    EXPECT_EQ(block->shownGains()[2], before) << "a collapsed block's meters rest";
}

TEST(MurklineBlock, SyncRebindsTheTimeKnobsAndItsIconToggles) {
    ParameterRig rig;
    auto block = makeBlock<MurklineBlock>(rig, 1);
    EXPECT_EQ(block->knob(0)->paramId(), param::kMurlTimeL);
    const double time = rig.find(param::kMurlTimeL)->descriptor->clamp(250);
    setPlain(rig, param::kMurlTimeL, time);

    // The sync icon: 5036 goes to 1 when below 0.5, back to 0 otherwise.
    const kit::Bounds icon = block->iconBounds(0);
    const kit::Point centre{icon.x + icon.width / 2, icon.y + icon.height / 2};
    block->mouseDown(pressAt(centre));
    EXPECT_EQ(rig.find(param::kMurlSync)->plain(), 1.0);
    block->refresh();
    EXPECT_EQ(block->knob(0)->paramId(), param::kMurlDivisionL);
    EXPECT_EQ(block->knob(1)->paramId(), param::kMurlDivisionR);
    EXPECT_EQ(rig.find(param::kMurlTimeL)->plain(), time) << "the time keeps its own value";
    block->mouseDown(pressAt(centre));
    EXPECT_EQ(rig.find(param::kMurlSync)->plain(), 0.0);
    block->refresh();
    EXPECT_EQ(block->knob(1)->paramId(), param::kMurlTimeR);

    // Just outside the 26-unit hit square the press is the block's own (a pan), not the icon.
    EXPECT_EQ(block->iconAt({centre.x + 13.5f, centre.y}), -1);
    EXPECT_EQ(block->iconAt({centre.x + 12.5f, centre.y}), 0);
}

TEST(HalvaneBlock, DotsRunUpwardsAndTheAlgorithmWraps) {
    ParameterRig rig;
    auto block = makeBlock<HalvaneBlock>(rig, 2);
    DotGroup& diffuse = block->dotGroup(0);
    diffuse.onSelect(0); // the top dot
    EXPECT_EQ(rig.find(param::kVerbDiffusion)->plain(), 2.0);
    diffuse.onSelect(2);
    EXPECT_EQ(rig.find(param::kVerbDiffusion)->plain(), 0.0);
    block->refresh();
    EXPECT_EQ(diffuse.selected(), 2);

    const ParameterState& algorithm = *rig.find(param::kVerbAlgorithm);
    const auto n = algorithm.descriptor->choices.size();
    ASSERT_GT(n, 1u);
    setPlain(rig, param::kVerbAlgorithm, algorithm.descriptor->minValue);
    block->algorithmButton().onPrevious();
    EXPECT_EQ(algorithm.plain(), algorithm.descriptor->minValue + double(n - 1));
    block->refresh();
    EXPECT_EQ(block->algorithmButton().label(), algorithm.descriptor->choices.back());
    block->algorithmButton().onNext();
    EXPECT_EQ(algorithm.plain(), algorithm.descriptor->minValue);
}

// Each mode of the modulation effect shows its own knobs, labels and switch.
TEST(MeshtideBlock, EachModePageShowsTheParametersOfItsMode) {
    struct Page {
        int mode;
        std::vector<unsigned> ids;
        std::vector<std::string> labels;
        unsigned switchId;
    };
    const Page pages[] = {
        {0, {5099, 5100, 5101, 5102, 5103}, {"Depth", "Rate", "Manual", "Offset", "Regen"}, 5104},
        {1, {5105, 5106, 5107, 5108}, {"Depth", "Rate", "Time", "Regen"}, 5109},
        {2, {5110, 5111, 5112, 5113}, {"Depth", "Rate", "Time", "Diffuse"}, 5114},
        {3, {5115, 5116, 5117, 5118}, {"Depth", "Rate", "Shift", "Regen"}, 5119},
        {0, {5099, 5100, 5101, 5102, 5103}, {"Depth", "Rate", "Manual", "Offset", "Regen"}, 5104},
    };
    ParameterRig rig;
    auto block = makeBlock<MeshtideBlock>(rig, 3);
    for (const Page& page : pages) {
        SCOPED_TRACE(page.mode);
        setPlain(rig, param::kMesqMode, page.mode);
        setPlain(rig, page.switchId, 1);
        block->refresh();
        EXPECT_EQ(block->modeButton().label(),
                  rig.find(param::kMesqMode)->descriptor->choices[std::size_t(page.mode)]);
        for (int k = 0; k < MeshtideBlock::kSlots; ++k) {
            const Knob* knob = block->knob(k);
            const bool used = std::size_t(k) < page.ids.size();
            EXPECT_EQ(knob->isVisible(), used) << "slot " << k;
            if (!used) continue;
            EXPECT_EQ(knob->paramId(), page.ids[std::size_t(k)]) << "slot " << k;
            EXPECT_EQ(block->knobAt(knob->boundsInWindow().position() + kit::Point{22, 22}), knob);
        }
        EXPECT_EQ(block->toggle().selected(), 1) << "the switch shows its own mode's value";
        block->toggle().onSelect(0);
        EXPECT_EQ(rig.find(page.switchId)->plain(), 0.0);
    }
}

// The switch's labels beside its dots are drawn whole, "Ensemble" the longest of them, at the
// editor's default size and at 2x: each label's ink reaches as far right as the same word drawn
// alone in an unbounded box.
TEST(MeshtideBlock, SwitchLabelsAreDrawnWhole) {
    // The rightmost column in rows [top, bottom) where `inked` holds.
    const auto inkRight = [](const kit::Bitmap& picture, int top, int bottom, auto inked) {
        int right = -1;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (inked(picture.pixel(x, y), x, y)) right = std::max(right, x);
        return right;
    };
    for (const float dpi : {1.0f, 2.0f}) {
        for (int mode = 0; mode < MeshtideBlock::kModes; ++mode) {
            ParameterRig rig;
            setPlain(rig, param::kMesqMode, mode);
            auto block = makeBlock<MeshtideBlock>(rig, 3);
            const kit::Bitmap shot = kit::renderFrame(*block, block->width(), block->height(), dpi);
            if (const char* dir = std::getenv("ZV_SHOT_DIR"))
                (void)shot.savePng(std::string(dir) + "/modulation-mode-" + std::to_string(mode) +
                                   "-" + std::to_string(int(dpi)) + "x.png");
            const DotGroup& toggle = block->toggle();
            const ParameterState& state = *rig.find(MeshtideBlock::modePage(mode).switchParam);
            const kit::Font font = makeFont(ovclap::FontWeight::Regular, 8, dpi);
            const float left = toggle.x() + DotGroup::kBand + 4;
            for (int j = 0; j < 2; ++j) {
                const std::string& label = state.descriptor->choices[std::size_t(j)];
                SCOPED_TRACE(label + " at " + std::to_string(dpi) + "x");
                const float y = toggle.y() + 16 * float(j);
                kit::Bitmap alone(shot.width(), shot.height());
                kit::Canvas canvas(alone, dpi);
                canvas.setColor(kit::Color(0xffffffffu));
                canvas.text(label, font, kit::Justification::Left, left, y, 1000, 16);
                const int top = int(y * dpi);
                const int bottom = int((y + 16) * dpi);
                // More than half covered: opaque white in the word alone; in the block, the
                // labels' 60 % white over the body colour left of the word.
                const int whole = inkRight(
                    alone, top, bottom, [](std::uint32_t p, int, int) { return (p >> 24) > 0x80; });
                const auto body = [&](int row) {
                    return (shot.pixel(int(left * dpi) - 2, row) >> 8) & 0xff;
                };
                const int drawn = inkRight(shot, top, bottom, [&](std::uint32_t p, int x, int row) {
                    const std::uint32_t b = body(row);
                    return x >= int(left * dpi) && ((p >> 8) & 0xff) > b + (0xff - b) * 3 / 10;
                });
                ASSERT_GT(whole, 0);
                EXPECT_EQ(drawn, whole);
            }
        }
    }
}

TEST(GrindelBlock, AlgorithmNamesItsThreeKnobs) {
    struct Case {
        int algorithm;
        std::array<const char*, 3> labels;
    };
    ParameterRig rig;
    auto block = makeBlock<GrindelBlock>(rig, 4);
    for (const Case& c :
         {Case{0, {"-", "-", "-"}}, Case{9, {"Dry", "1/2", "2/1"}},
          Case{8, {"Amount", "Freq", "Q"}}, Case{13, {"Thresh", "Decay", "Gain"}}}) {
        SCOPED_TRACE(c.algorithm);
        setPlain(rig, param::kGrelAlgorithm, c.algorithm);
        block->refresh();
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(block->algorithmLabel(k), c.labels[std::size_t(k)]);
    }
    EXPECT_EQ(block->algorithmButton().label(), "Nerd Rage");
}

TEST(SwirlaneBlock, TogglesRadiosAndSweepLights) {
    ParameterRig rig;
    auto block = makeBlock<SwirlaneBlock>(rig, 5);
    setPlain(rig, param::kVrAActive, 0.3);
    block->refresh();
    block->powerToggle(0).onToggle();
    EXPECT_EQ(rig.find(param::kVrAActive)->plain(), 1.0);
    EXPECT_TRUE(block->powerToggle(0).isOn()) << "lit at once, before the next tick";

    // The direction radio: option 1 writes minimum + 1; the selected option sends nothing.
    FxInlineRadio& direction = block->directionRadio();
    setPlain(rig, param::kVrBDirection, 0);
    block->refresh();
    const kit::Bounds r = direction.bounds();
    int sent = 0;
    const auto forward = direction.onSelect;
    direction.onSelect = [&](int i) {
        ++sent;
        forward(i);
    };
    direction.mouseDown(pressAt({r.width * 0.75f, r.height / 2}));
    EXPECT_EQ(rig.find(param::kVrBDirection)->plain(),
              rig.find(param::kVrBDirection)->descriptor->minValue + 1);
    direction.mouseDown(pressAt({r.width * 0.75f, r.height / 2}));
    EXPECT_EQ(sent, 1);

    EXPECT_EQ(SwirlaneBlock::sweepColor(0.25f), 0xff9e612cu); // 158, 97, 44
    EXPECT_EQ(SwirlaneBlock::sweepColor(-1), 0xff3d382eu);
    EXPECT_EQ(SwirlaneBlock::sweepColor(1), 0xffff8a2au);
    MeterSource meters;
    block->setMeterSource(&meters);
    meters.phaserPositions[1].store(0.5f);
    block->refresh();
    EXPECT_EQ(block->shownSweep(0), 0.0f) << "the first refresh with a source always takes it";
    EXPECT_EQ(block->shownSweep(1), 0.5f);
}

TEST(FxInlineRadio, PicksTheSlotUnderThePress) {
    FxInlineRadio radio({"2", "4", "8"});
    radio.setBounds(0, 0, 44, 15);
    struct Case {
        float x;
        int option;
    };
    for (const Case c : {Case{14.6f, 0}, Case{14.7f, 1}, Case{43.9f, 2}, Case{60, 2}, Case{-3, 0}})
        EXPECT_EQ(radio.optionAt(c.x), c.option) << c.x;
    EXPECT_EQ(FxInlineRadio({}).optionAt(3), -1);
}

} // namespace
