// The base of every module on the modulation strip: a rounded panel with a header (icon,
// instance dots, the module's own source token) and a grid of source rows, collapsing to a
// narrow column and expanding again with an animation.
#pragma once

#include "controls/ScaledFrame.h"
#include "core/ModRouting.h"
#include "core/ModSource.h"
#include "panels/EaseAnimation.h"
#include "platform/gui/ui/event_timer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zorvalinth {

class Knob;
class MacroDot;

// Every token of the module is a MacroDot; the module only forwards the tokens' gestures, tagged
// with their source, to its owner (the strip). Lengths are design units times scale(). The
// collapse animation runs on the module's own 16 ms timer and the kit clock (tests install a
// manual clock and run the kit timers by hand). Main thread only.
class ModModule : public ScaledFrame, private kit::EventTimer {
public:
    // Kind and icon of a module; also used by the macro panel's module buttons.
    enum Icon : int {
        Midi = 0,
        Envelope = 1,
        Lfo = 2,
        FunctionGenerator = 3,
        Sequencer = 4,
        Keyboard = 5
    };
    static constexpr int kIconCount = 6;
    static constexpr float kHeaderHeight = 20;
    static constexpr float kCollapsedWidth = 26;
    static constexpr int kCollapseMs = 250;
    static constexpr int kAnimationTickMs = 16;

    struct SourceRow {
        std::unique_ptr<MacroDot> token;
        dsp::ModSource source{};
        std::string label;
        bool active = false;
    };

    // A token exists only for an own source in 1..29.
    ModModule(Icon icon, int index, dsp::ModSource ownSource, float openWidth);
    ~ModModule() override;

    // The width or collapsed state changed or is animating.
    std::function<void()> onLayoutChanged;
    // Open the modulation popup of a parameter (subclasses' knobs and held targets).
    std::function<void(unsigned paramId, kit::Point windowPoint)> onParamPopup;
    std::function<void(unsigned paramId)> onParamTouch;
    std::function<void()> onParamRelease;
    // A token of the module starts a drag, is dragged, is released (window positions).
    std::function<void(dsp::ModSource, kit::Point)> onSourceDragStart;
    std::function<void(dsp::ModSource, kit::Point)> onSourceDragMove;
    std::function<void(dsp::ModSource, kit::Point)> onSourceDrop;
    // The drag ended without a drop or was cancelled.
    std::function<void()> onSourceDragEnd;
    // A token was clicked: open its source's popup.
    std::function<void(dsp::ModSource)> onSourcePopup;
    // Called after every press on the module (the strip pans from the module's background).
    std::function<void(const kit::MouseEvent&)> onPanStart;

    // ---- per-tick and strip hooks ----
    // Per editor tick: re-read the module's parameters and redraw on a change.
    virtual void refresh() {}
    // The strip's inner width in units (the keyboard module adopts it).
    virtual void fitToWidth(float availableWidth) { (void)availableWidth; }
    // Parameter id of a non-knob modulation target under the window point; 0 = none.
    [[nodiscard]] virtual unsigned targetAt(kit::Point windowPoint) const {
        return (void)windowPoint, 0u;
    }
    // The knob under the window point, or null.
    [[nodiscard]] virtual Knob* knobAt(kit::Point windowPoint) const {
        return (void)windowPoint, nullptr;
    }
    // Cell of source row `row` (an existing row), in the module's own coordinates.
    [[nodiscard]] virtual kit::Bounds rowBounds(int row) const;
    // The area that answers double clicks: the header, or the whole collapsed column.
    [[nodiscard]] virtual kit::Bounds headerBounds() const;

    void addSourceRow(dsp::ModSource source, std::string label);
    void setCollapsed(bool collapsed);
    void setOpenWidth(float width);
    void setRunningIndex(int index) noexcept { runningIndex_ = index; }
    void markConnectedSources(const std::vector<ModRouting>& routings);
    void setTokenColour(std::uint32_t argb);
    // The first row with `source` whose flag (label) differs takes the new one.
    void setRowActive(dsp::ModSource source, bool on);
    void setRowLabel(dsp::ModSource source, const std::string& label);
    // The non-knob target lit under a dragged token (drawn by subclasses); 0 = none.
    void setDropHighlight(unsigned targetId);

    // Width the strip lays the module out at: openWidth when open, 26 when fully collapsed.
    [[nodiscard]] float currentWidth() const noexcept;
    // The body under the header for the subclasses' layout and drawing; empty when fully
    // collapsed, kept at the open width while collapsing.
    [[nodiscard]] kit::Bounds contentBounds() const;
    [[nodiscard]] bool hasSource(dsp::ModSource source) const;
    // Window centre of the token carrying `source` (a row's before the own one); (0, 0) if none.
    [[nodiscard]] kit::Point tokenCentre(dsp::ModSource source) const;

    [[nodiscard]] Icon icon() const noexcept { return icon_; }
    [[nodiscard]] int index() const noexcept { return index_; }
    [[nodiscard]] dsp::ModSource ownSource() const noexcept { return ownSource_; }
    [[nodiscard]] float openWidth() const noexcept { return openWidth_; }
    [[nodiscard]] int runningIndex() const noexcept { return runningIndex_; }
    [[nodiscard]] bool isCollapsed() const noexcept { return collapsed_; }
    [[nodiscard]] bool isFullyCollapsed() const noexcept {
        return collapsed_ && animation_.settled();
    }
    [[nodiscard]] bool isAnimating() const noexcept { return isRunning(); }
    // Eased collapse value v: 0 open, 1 collapsed.
    [[nodiscard]] float collapseValue() const noexcept { return animation_.value(); }
    [[nodiscard]] unsigned dropHighlight() const noexcept { return dropHighlight_; }
    [[nodiscard]] MacroDot* ownToken() const noexcept { return ownToken_.get(); }
    [[nodiscard]] const std::vector<SourceRow>& rows() const noexcept { return rows_; }

    void draw(kit::Canvas& canvas) override;
    void resized() override;
    void mouseDown(const kit::MouseEvent& event) override;
    void scaleChanged() override { resized(); }
    [[nodiscard]] HelpEntry helpAt(kit::Point point) const override;

protected:
    // Connects a token's five gestures to the module's source callbacks, tagged with `source`.
    void wireDdt(MacroDot& token, dsp::ModSource source);
    // The level glyph under a Level knob whose label is hidden; nothing for a null or hidden knob.
    void drawLevelGlyph(kit::Canvas& canvas, const Knob* knob) const;

private:
    void timerCallback() override; // the collapse animation
    void toggleCollapsed(bool collapsed);
    [[nodiscard]] HelpEntry headerHelp() const;

    const Icon icon_;
    const int index_;
    const dsp::ModSource ownSource_;
    float openWidth_;
    int runningIndex_ = -1;
    bool collapsed_ = false;
    EaseAnimation animation_{kCollapseMs, Ease::SineOut};
    unsigned dropHighlight_ = 0;
    std::unique_ptr<MacroDot> ownToken_;
    std::vector<SourceRow> rows_;
};

// Draws a module kind's glyph (24 x 24 grid scaled to `size`) at (x, y) in the canvas colour.
void drawModuleIcon(kit::Canvas& canvas, ModModule::Icon icon, float x, float y, float size,
                    float stroke);

} // namespace zorvalinth
