// The Synthesizer page: the four FM operators, the oscillator column with the algorithm slot,
// the noise and sub sources and the filter, with the FM routing and two LED-dot displays.
#pragma once

#include "controls/Panel.h"
#include "core/Operators.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace zorvalinth {

class AlgorithmSlot;
class DotGroup;
class Knob;
class LedDotDisplay;
class ParameterRig;
class PillButton;
enum class LedMode : std::int32_t;

// Keeps no parameter values of its own: it polls the rig in refresh() (every editor tick while
// shown) and edits only through gesture-bracketed changes. Main thread only.
class SynthPanel : public Panel {
public:
    explicit SynthPanel(ParameterRig& rig);
    ~SynthPanel() override;

    // A knob asks for the modulation popup of `paramId`; `point` is a window position.
    std::function<void(unsigned paramId, kit::Point point)> onParamPopup;
    // A knob was pressed or wheel-touched; it was released.
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    // A selector dot is hovered; index -1 when the pointer leaves.
    std::function<void(unsigned paramId, int index)> onChoiceHover;
    // Open the choice list of a stepped parameter at a window point.
    std::function<void(unsigned paramId, kit::Point point)> onChoiceMenu;
    // A parameter was stepped by a click (the algorithm arrows).
    std::function<void(unsigned paramId)> onParamStepped;
    // Open the algorithm editor; the point is the slot's top-left in the window.
    std::function<void(kit::Point point)> onAlgorithmPopup;

    // Null (and nothing created) when the rig does not know the id.
    Knob* addKnob(unsigned paramId, float x, float y, LedMode mode);
    void refresh();
    [[nodiscard]] Knob* knobAt(kit::Point windowPoint) const override;
    // The parameter a frequency knob edits when `targetId` is its operator's Pitch (or the
    // knob's own id); 0 when no frequency knob answers to it.
    [[nodiscard]] unsigned knobParamForTarget(unsigned targetId) const;
    // One gesture writing choice `index`, then a change-counter raise so every view follows.
    void setChoice(unsigned paramId, int index);
    // Steps a choice by `delta`, wrapping both ways.
    void stepChoice(unsigned paramId, int delta);
    // The algorithm arrows: cycle through the built-in algorithms, never onto Custom, copying
    // the new algorithm's graph into the custom graph first.
    void stepAlgorithm(int delta);

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void scaleChanged() override;

    // The page's parts, for the editor and tests.
    [[nodiscard]] Knob* levelKnob(int op) const { return levelKnobs_.at(std::size_t(op)); }
    [[nodiscard]] Knob* freqKnob(int op) const { return freqKnobs_.at(std::size_t(op)); }
    [[nodiscard]] DotGroup& freqModeDots(int op) const {
        return *freqModeDots_.at(std::size_t(op));
    }
    [[nodiscard]] DotGroup& noiseTypeDots(int half) const {
        return *noiseTypeDots_.at(std::size_t(half));
    }
    [[nodiscard]] AlgorithmSlot& algorithmSlot() const { return *algorithmSlot_; }
    [[nodiscard]] PillButton& filterTypeButton() const { return *filterTypeButton_; }
    [[nodiscard]] const std::vector<float>& filterLeds() const noexcept { return filterLeds_; }
    [[nodiscard]] const std::vector<float>& subLeds() const noexcept { return subLeds_; }

    // LED grids: column-major, row 0 at the top.
    static constexpr int kFilterColumns = 45;
    static constexpr int kSubColumns = 12;
    static constexpr int kLedRows = 9;
    // The displays' rectangles and their first dots' centres within them, in page units.
    static constexpr kit::Bounds kFilterDisplay{790.175f, 43, 264, 60};
    static constexpr kit::Point kFilterFirstDot{7.7f, 7.4f};
    static constexpr kit::Bounds kSubDisplay{673.35f, 43, 82.6f, 60};
    static constexpr kit::Point kSubFirstDot{10.225f, 7.4f};
    // Where the displays' dots sit, in page units.
    [[nodiscard]] static kit::Point filterLedCentre(int column, int row);
    [[nodiscard]] static kit::Point subLedCentre(int column, int row);
    // The row the filter display lights for magnitude m: +24 dB row 0 .. -36 dB row 8.
    [[nodiscard]] static int filterLedRow(double magnitude);

private:
    struct PlacedKnob {
        std::unique_ptr<Knob> knob;
        float x;
        float y;
        bool labelled = true; // the frame is 10 units taller than the knob for its label
    };

    void buildOperators();
    void buildSources();
    void buildFilter();
    Knob* hideLabel(Knob* knob);
    std::unique_ptr<DotGroup> makeSelector(unsigned paramId, int indexOffset = 0);
    void layout();
    [[nodiscard]] bool engaged(const Knob* knob) const;
    // Effective (modulated) value of a parameter the rig knows.
    [[nodiscard]] double effectiveValue(unsigned paramId) const;
    void refreshChoices();
    void refreshFilter();
    void refreshFreqModes();
    void refreshEngagement();

    // The displays.
    void recolourLevelKnobs();
    void drawRouting(kit::Canvas& canvas) const;
    void updateFilterLeds();
    void updateSubLeds();
    void drawRowIcons(kit::Canvas& canvas) const;
    void drawKnobIcons(kit::Canvas& canvas) const;
    void drawTitlesAndArrows(kit::Canvas& canvas) const;

    ParameterRig& rig_;
    std::vector<PlacedKnob> knobs_;
    std::array<Knob*, kOperatorCount> freqKnobs_{};
    std::array<Knob*, kOperatorCount> levelKnobs_{};
    std::array<Knob*, kOperatorCount> warpKnobs_{};
    Knob* subLevelKnob_ = nullptr;
    Knob* noiseLevelKnob_ = nullptr;
    Knob* preFxKnob_ = nullptr;
    Knob* subWarpKnob_ = nullptr;
    std::unique_ptr<DotGroup> foldModeDots_;
    std::unique_ptr<DotGroup> outputStageDots_;
    std::unique_ptr<DotGroup> subTypeDots_;
    std::array<std::unique_ptr<DotGroup>, 2> noiseTypeDots_;
    std::unique_ptr<PillButton> filterTypeButton_;
    std::unique_ptr<AlgorithmSlot> algorithmSlot_;
    std::array<std::unique_ptr<DotGroup>, kOperatorCount> freqModeDots_;
    int shownAlgorithm_ = -1;
    std::array<std::uint8_t, 2> shownGraph_{};
    int shownFoldMode_ = -1;
    int shownSubType_ = -1;
    int shownNoiseType_ = -1;
    int shownFilterType_ = -1;
    int shownOutputStage_ = -1;
    double shownCutoff_ = 0;
    double shownResonance_ = 0;
    // A display whose dots have all reached the curve it was given is left alone until the
    // curve moves (the fade's clock still runs, so a later change fades from there).
    std::vector<float> filterLeds_;
    std::int64_t filterLedsTime_ = 0;
    bool filterLedsSettled_ = false;
    std::array<double, 3> settledFilterCurve_{};
    double shownSubWarp_ = -1.0;
    std::vector<float> subLeds_;
    std::int64_t subLedsTime_ = 0;
    bool subLedsSettled_ = false;
    std::array<double, 2> settledSubWave_{};
    std::unique_ptr<LedDotDisplay> filterDisplay_;
    std::unique_ptr<LedDotDisplay> subDisplay_;
    std::array<int, kOperatorCount> shownFreqMode_{-1, -1, -1, -1};
    int freqMask_ = 0;
    bool anyLevel_ = false;
    bool anyWarp_ = false;
    int levelMask_ = 0;
};

} // namespace zorvalinth
