#include "panels/SynthPanel.h"
#include "controls/DotGroup.h"
#include "controls/Knob.h"
#include "controls/PillButton.h"
#include "core/AlgorithmTable.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/AlgorithmSlot.h"
#include "panels/SynthDisplays.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

namespace {

using zorvalinth::SynthPanel;
namespace param = zorvalinth::param;

constexpr float kPageW = 1080, kPageH = 588;
constexpr std::uint32_t kLedOff = 0x3d382e; // RGB

// The page in a headless window at a page scale, on a clock the test steps.
class SynthPanelTest : public ::testing::TestWithParam<float> {
protected:
    SynthPanelTest() {
        kit::setClock(&clock);
        root.setBounds(0, 0, kPageW * s, kPageH * s);
        root.addChild(page.get());
        page->setScale(s);
        page->setBounds(0, 0, kPageW * s, kPageH * s);
    }
    ~SynthPanelTest() override { kit::setClock(nullptr); }

    void set(unsigned id, double value) { rig.find(id)->setPlain(value); }
    // One editor tick, 33 ms after the last.
    void tick() {
        clock.advanceMs(33);
        page->refresh();
    }
    void render() { picture = root.renderToBitmap(); }
    kit::Color pixel(kit::Point unitPoint) const {
        return picture.colorAt(int(unitPoint.x * s), int(unitPoint.y * s));
    }
    // RGB of the most covered pixel within one device pixel of a point: small dots at 1x cover
    // no pixel whole.
    std::uint32_t rgbNear(kit::Point unitPoint) const {
        kit::Color best;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const kit::Color c =
                    picture.colorAt(int(unitPoint.x * s) + dx, int(unitPoint.y * s) + dy);
                if (c.alpha() > best.alpha()) best = c;
            }
        return best.toArgb() & 0xffffffu;
    }
    // The dot near a point shows `rgb`, give or take the rounding of a partly covered pixel.
    bool shows(kit::Point unitPoint, std::uint32_t rgb) const {
        const std::uint32_t got = rgbNear(unitPoint);
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int(got >> shift & 0xff) - int(rgb >> shift & 0xff)) > 2) return false;
        return true;
    }
    float led(const std::vector<float>& leds, int column, int row) const {
        return leds.at(std::size_t(column * SynthPanel::kLedRows + row));
    }
    int litRow(const std::vector<float>& leds, int column) const {
        for (int j = 0; j < SynthPanel::kLedRows; ++j)
            if (led(leds, column, j) == 1.0f) return j;
        return -1;
    }
    // The graph in force through the Custom algorithm.
    void customGraph(std::uint8_t edges, std::uint8_t audible) {
        set(param::kAlgorithm, 10);
        rig.customEdges = edges;
        rig.customAudible = audible;
    }

    const float s = GetParam();
    kit::ManualClock clock;
    zorvalinth::ParameterRig rig;
    kit::ApplicationEditor root;
    std::unique_ptr<SynthPanel> page = std::make_unique<SynthPanel>(rig);
    kit::Bitmap picture;
};

TEST_P(SynthPanelTest, AlgorithmArrowsCycleTheBuiltInsAndCopyTheirGraph) {
    struct Case {
        int from, delta, to;
    };
    const Case cases[] = {{10, +1, 0}, {10, -1, 9}, {9, +1, 0}, {0, -1, 9}, {3, +1, 4}};
    for (const Case& c : cases) {
        set(param::kAlgorithm, c.from);
        rig.customEdges = 0x3f;
        unsigned stepped = 0;
        page->onParamStepped = [&](unsigned id) { stepped = id; };
        page->algorithmSlot().onStep(c.delta);
        EXPECT_EQ(rig.find(param::kAlgorithm)->plain(), c.to) << c.from << " by " << c.delta;
        const std::uint16_t word = zorvalinth::dsp::algorithmRouting(c.to);
        EXPECT_EQ(rig.customEdges.load(), word & 0xff);
        EXPECT_EQ(rig.customAudible.load(), word >> 8);
        EXPECT_EQ(stepped, param::kAlgorithm);
    }
}

TEST_P(SynthPanelTest, FilterTypeArrowsWrapAndNameTheType) {
    set(param::kFilterType, 11);
    tick();
    EXPECT_EQ(page->filterTypeButton().label(), "K35 HP");
    page->filterTypeButton().onNext();
    tick();
    EXPECT_EQ(rig.find(param::kFilterType)->plain(), 0);
    EXPECT_EQ(page->filterTypeButton().label(), "Off");
    page->filterTypeButton().onPrevious();
    EXPECT_EQ(rig.find(param::kFilterType)->plain(), 11);
}

TEST_P(SynthPanelTest, NoiseTypeSplitsOverItsTwoHalves) {
    set(param::kNoiseType, 4); // "Crackle"
    tick();
    EXPECT_EQ(page->noiseTypeDots(0).selected(), -1);
    EXPECT_EQ(page->noiseTypeDots(1).selected(), 1);

    std::vector<int> hovers;
    page->onChoiceHover = [&](unsigned id, int index) {
        EXPECT_EQ(id, param::kNoiseType);
        hovers.push_back(index);
    };
    // Dot 2 of the right half: its band starts at the half's left edge.
    const float x = 527.05f + 60.2f + zorvalinth::DotGroup::kBand / 2, y = 214 + 16 * 2 + 8;
    root.handleMouseMove({x * s, y * s});
    root.handleMouseMove({x * s, 400 * s});
    EXPECT_EQ(hovers, (std::vector<int>{5, -1}));
    // A press on that dot writes the whole choice.
    root.handleMouseDown({x * s, y * s});
    EXPECT_EQ(rig.find(param::kNoiseType)->plain(), 5);
}

TEST_P(SynthPanelTest, FrequencyKnobFollowsItsOperatorsMode) {
    tick();
    zorvalinth::Knob& knob = *page->freqKnob(1);
    EXPECT_EQ(knob.paramId(), param::kFreqRatio2);
    struct Case {
        int mode;
        unsigned id;
    };
    for (const Case c :
         {Case{2, param::kFreqFixed2}, Case{1, param::kFreqFree2}, Case{0, param::kFreqRatio2}}) {
        set(param::kFreqMode2, c.mode);
        tick();
        EXPECT_EQ(knob.paramId(), c.id) << "mode " << c.mode;
        EXPECT_EQ(page->freqModeDots(1).selected(), c.mode);
        // Modulation routed to the operator's Pitch is shown under the knob's current parameter.
        EXPECT_EQ(page->knobParamForTarget(param::kPitch2), c.id);
        // A press names the parameter of the mode to the editor's touched-control display.
        unsigned touched = 0;
        page->onParamTouch = [&](unsigned id) { touched = id; };
        const kit::Bounds b = knob.boundsInWindow();
        clock.advanceMs(1000); // not a double click on the previous press
        root.handleMouseDown({b.x + b.width / 2, b.y + b.width / 2});
        root.handleMouseUp({b.x + b.width / 2, b.y + b.width / 2});
        EXPECT_EQ(touched, c.id);
    }
    EXPECT_EQ(page->freqKnob(0)->paramId(), param::kFreqRatio1) << "other operators keep theirs";
    EXPECT_EQ(page->knobParamForTarget(param::kLevel1), 0u);
}

TEST_P(SynthPanelTest, FilterDisplayLightsTheResponseRows) {
    // Off: unity gain everywhere, row 3.
    set(param::kFilterType, 0);
    set(param::kFilterFreq, 1000);
    tick();
    for (int i = 0; i < SynthPanel::kFilterColumns; ++i)
        ASSERT_EQ(litRow(page->filterLeds(), i), 3) << "column " << i;

    // SVF LP at 1 kHz, no resonance: flat below, -6 dB at the cutoff, gone at the top.
    set(param::kFilterType, 1);
    tick();
    const auto& leds = page->filterLeds();
    EXPECT_EQ(litRow(leds, 0), 3);
    EXPECT_EQ(litRow(leds, 22), 4); // 20 x 1000^(1/2) = 632 Hz .. the nearest to 1 kHz is 25
    EXPECT_EQ(litRow(leds, 25), 4);
    EXPECT_EQ(litRow(leds, 44), 8);
    render();
    EXPECT_TRUE(shows(SynthPanel::filterLedCentre(0, 3), 0xffc44du));
    EXPECT_TRUE(shows(SynthPanel::filterLedCentre(44, 8), 0xffc44du));
    EXPECT_TRUE(shows(SynthPanel::filterLedCentre(44, 2), kLedOff));

    // Full resonance: the peak clips at the top row.
    set(param::kFilterQ, 100);
    tick();
    bool peak = false;
    for (int i = 0; i < SynthPanel::kFilterColumns; ++i)
        peak = peak || litRow(page->filterLeds(), i) == 0;
    EXPECT_TRUE(peak);
}

TEST_P(SynthPanelTest, FilterDisplayLeavesAFadingTrail) {
    set(param::kFilterType, 1);
    set(param::kFilterFreq, 1000);
    for (int i = 0; i < 30; ++i) // a quiet second: the display has settled
        tick();
    const int before = litRow(page->filterLeds(), 44);
    set(param::kFilterFreq, 20000);
    tick();
    const float trail = led(page->filterLeds(), 44, before);
    EXPECT_NEAR(trail, std::exp(-0.033f / 0.4f), 1e-3);
    for (int i = 0; i < 70; ++i) // 2.3 s
        tick();
    EXPECT_EQ(led(page->filterLeds(), 44, before), 0.0f);
    render();
    EXPECT_TRUE(shows(SynthPanel::filterLedCentre(44, before), kLedOff));
}

TEST_P(SynthPanelTest, SteadyPageAsksForNoRedraw) {
    set(param::kFilterType, 0); // a flat curve, so resonance alone decides
    for (int i = 0; i < 4; ++i)
        tick();
    root.drawPending(picture);
    tick();
    EXPECT_FALSE(root.needsRedraw());
    // Resonance steps up to 0.05 are not worth a frame; larger ones are.
    set(param::kFilterQ, 0.04);
    tick();
    EXPECT_FALSE(root.needsRedraw());
    set(param::kFilterQ, 0.10);
    tick();
    EXPECT_TRUE(root.needsRedraw());
}

TEST_P(SynthPanelTest, SubDisplayShowsThePulseWithItsEdgesJoined) {
    set(param::kSubType, 2); // "-2 Oct Pulse"
    set(param::kSubWarp, 0);
    tick();
    const auto& leds = page->subLeds();
    for (int i = 0; i < SynthPanel::kSubColumns; ++i) {
        const bool edge = i == 0 || i == 3;
        const int top = i < 3 || edge ? 0 : 8, bottom = i >= 3 || edge ? 8 : 0;
        for (int j = 0; j < SynthPanel::kLedRows; ++j)
            EXPECT_EQ(led(leds, i, j), j >= top && j <= bottom ? 1.0f : 0.0f)
                << "column " << i << " row " << j;
    }
    render();
    EXPECT_TRUE(shows(SynthPanel::subLedCentre(1, 0), 0xdcdcdcu));
    EXPECT_TRUE(shows(SynthPanel::subLedCentre(1, 4), kLedOff));
}

// Carriers 0 and 2 with operator 1 modulating 3: a bus between the two carriers' frequency
// knobs, cyan dots under their Level knobs, and one bracket from 1 down and over to 3.
TEST_P(SynthPanelTest, RoutingFollowsTheGraph) {
    customGraph(0x10, 0x05);
    tick();
    render();
    const auto lit = [&](kit::Point p, float radius) {
        for (float dx = -radius; dx <= radius; dx += 0.5f)
            if (pixel({p.x + dx, p.y}).alpha() > 0 && pixel({p.x + dx, p.y}).red() > 0.2f)
                return true;
        return false;
    };
    EXPECT_TRUE(lit({166.5f, 111.5f}, 3)) << "bus";
    EXPECT_FALSE(lit({290, 111.5f}, 3)) << "no bus past the last carrier";
    EXPECT_TRUE(shows({90, 98.2f}, 0x00d9d9u));
    EXPECT_TRUE(shows({243, 98.2f}, 0x00d9d9u));
    EXPECT_FALSE(lit({166.5f, 98.2f}, 1));
    EXPECT_TRUE(lit({243, 198.5f}, 3)) << "bracket lane";
    EXPECT_FALSE(lit({243, 207.5f}, 3)) << "only one source, one lane";
}

// Level knobs by role: red for a carrier that also modulates, amber for a plain carrier,
// orange for a modulator, grey for an operator that is neither.
TEST_P(SynthPanelTest, LevelKnobsTakeTheirOperatorsRole) {
    const auto colours = [&] {
        std::array<std::uint32_t, 4> c{};
        for (int i = 0; i < 4; ++i)
            c[i] = page->levelKnob(i)->glowColor().withAlpha(1).toArgb();
        return c;
    };
    using Colours = std::array<std::uint32_t, 4>;
    customGraph(0x10, 0x0a); // 1 -> 3; carriers 1 and 3
    tick();
    EXPECT_EQ(colours(), (Colours{0xff5a5a5a, 0xffc24444, 0xff5a5a5a, 0xffffc44d}));
    customGraph(0x01, 0x0e); // 0 -> 1; carriers 1, 2, 3
    tick();
    EXPECT_EQ(colours(), (Colours{0xffff8a2a, 0xffffc44d, 0xffffc44d, 0xffffc44d}));
}

INSTANTIATE_TEST_SUITE_P(Scales, SynthPanelTest, ::testing::Values(1.0f, 2.0f));

TEST(SynthDisplays, FilterMagnitudeAndItsRows) {
    using zorvalinth::filterMagnitude;
    EXPECT_EQ(filterMagnitude(0, 500, 1000, 0.5), 1);
    EXPECT_NEAR(filterMagnitude(1, 1000, 1000, 0), 0.5, 1e-12); // |D| = 2 at the cutoff
    EXPECT_NEAR(filterMagnitude(2, 1e6, 1000, 0), 1, 1e-3);
    // An exact pole: the ladder at full resonance and w = 1 is infinite, lit on the top row.
    EXPECT_TRUE(std::isinf(filterMagnitude(4, 1000, 1000, 1)));
    EXPECT_EQ(SynthPanel::filterLedRow(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(SynthPanel::filterLedRow(std::nan("")), 8) << "0/0 is bounded, not poisoning max";
    EXPECT_EQ(SynthPanel::filterLedRow(1), 3);
    EXPECT_EQ(SynthPanel::filterLedRow(0), 8);
    EXPECT_EQ(zorvalinth::lerpColor(0xff000000, 0xff0000ff, 0.5f), 0xff000080u);
}

TEST(SynthDisplays, DottedPathSpacesItsDotsAlongRoundedCorners) {
    const std::vector<kit::Point> corner{{0, 0}, {10, 0}, {10, 10}};
    const auto rounded = zorvalinth::roundCorners(corner, 4);
    ASSERT_EQ(rounded.size(), 2u + 9u);
    EXPECT_EQ(rounded[1].x, 6);
    EXPECT_EQ(rounded[9].y, 4);
    const std::vector<kit::Point> two{{0, 0}, {1, 1}};
    EXPECT_EQ(zorvalinth::roundCorners(two, 4).size(), 2u);

    kit::Bitmap target(40, 10);
    kit::Canvas canvas(target);
    canvas.setColor(0xffffffff);
    const std::vector<kit::Point> line{{2.5f, 5}, {20.5f, 5}};
    zorvalinth::drawDottedPath(canvas, line, 6, 4.5f, 2);
    for (const float x : {2.5f, 7.0f, 11.5f, 16.0f, 20.5f})
        EXPECT_GT(target.colorAt(int(x), 5).alpha(), 0.5f) << x;
    EXPECT_EQ(target.colorAt(30, 5).alpha(), 0.0f);
}

} // namespace
