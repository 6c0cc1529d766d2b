// Cost of drawing with the GUI kit: a full redraw of an editor page of a few hundred controls at
// 1080 x 750 logical units, at 1x and 2x density, and the redraw of one control (a knob drag).
#include "platform/gui/ui/application_editor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// A knob as the editor draws one: 21 LEDs (lit ones with a glow), a modulation arc, the body,
// its rim, the pointer dot and a label.
class BenchKnob : public kit::Frame {
public:
    BenchKnob(std::string label, float value) : label_(std::move(label)), value_(value) {}
    void setValue(float value) {
        value_ = value;
        // redraw() only marks this knob for repainting, so the next drawPending on the editor
        // repaints just its area; BM_KitKnobRedraw relies on this to time a single-control
        // repaint.
        redraw();
    }
    void draw(kit::Canvas& canvas) override {
        const float d = width();
        // Maps a position p in 0..1 onto a 270 degree sweep centred on 1.5 pi, which points
        // straight up with y growing downwards: p = 0 gives 0.75 pi (lower left), p = 0.5 gives
        // 1.5 pi (top) and p = 1 gives 2.25 pi (lower right).
        const auto angle = [](float p) { return 1.5f * kPi + (p - 0.5f) * 1.5f * kPi; };
        // Draws LEDs at t = 0, 0.05 … 1 on a circle of radius 0.42 d around the knob's centre; for
        // the page's 56-unit-wide knobs that is a radius of about 23.5 units with LEDs about 2
        // units across.
        for (int i = 0; i <= 20; ++i) {
            const float t = float(i) / 20;
            const float a = angle(t);
            const float cx = d / 2 + 0.42f * d * std::cos(a);
            const float cy = d / 2 + 0.42f * d * std::sin(a);
            const float led = 0.035f * d;
            // The 1e-4 margin keeps an LED whose position equals the value lit despite float
            // rounding, for example t = 7/20 against a value of 0.35.
            if (t <= value_ + 1e-4f) {
                // The glow is 2.4 LED diameters wide and centred on the LED, and it is drawn first
                // so the solid LED covers its middle.
                const float glow = 2.4f * led;
                canvas.setColor(0x66ffc44du);
                canvas.fadeCircle(cx - glow / 2, cy - glow / 2, glow, 0.45f * glow);
                canvas.setColor(0xffffc44du);
            } else {
                canvas.setColor(0xff3d382eu);
            }
            canvas.circle(cx - led / 2, cy - led / 2, led);
        }
        const float from = angle(value_);
        // The arc spans from the value to 0.2 above it, clamped at 1, so a value of 0.9 gives a
        // span of only 0.1; arc() takes the middle angle and half the sweep rather than the two
        // ends.
        const float to = angle(std::min(1.0f, value_ + 0.2f));
        canvas.setColor(0xff82c3d9u);
        canvas.arc(0.15f * d - 0.02f * d, 0.15f * d - 0.02f * d, 0.74f * d, 0.04f * d,
                   (from + to) / 2, (to - from) / 2);
        canvas.setColor(0xff131313u);
        // The body is 0.58 d across at 0.21 d, so it is centred at d / 2 with radius 0.29 d, and
        // the rim ring that follows uses the same bounds.
        canvas.circle(0.21f * d, 0.21f * d, 0.58f * d);
        canvas.setColor(0x90ffffffu);
        canvas.ring(0.21f * d, 0.21f * d, 0.58f * d, 1);
        // The pointer dot sits 1.5 dot diameters inside the body's edge: 0.29 d − 0.1125 d =
        // 0.1775 d, about 9.9 units for d = 56.
        const float r = 0.29f * d - 1.5f * 0.075f * d;
        canvas.circle(d / 2 + r * std::cos(from) - 0.0375f * d,
                      d / 2 + r * std::sin(from) - 0.0375f * d, 0.075f * d);
        canvas.setColor(0xffdcdcdcu);
        // The label goes below the square knob area, from y = d − 5 to d + 10, which fits the
        // 66-unit-tall knobs laid out by BenchPage.
        canvas.text(label_, kit::Font(12, dpiScale()), kit::Justification::Center, 0, d - 5, d, 15);
    }

private:
    std::string label_;
    float value_;
};

class BenchButton : public kit::Frame {
public:
    explicit BenchButton(std::string label) : label_(std::move(label)) {}
    void draw(kit::Canvas& canvas) override {
        canvas.setColor(0xff141414u);
        canvas.fillRoundedRect(0, 0, width(), height(), 5);
        canvas.setColor(0xff3c3c3cu);
        canvas.roundedRectBorder(0, 0, width(), height(), 5, 1);
        canvas.setColor(0xffbdbdbdu);
        canvas.text(label_, kit::Font(11, dpiScale()), kit::Justification::Center, 0, 0, width(),
                    height());
    }

private:
    std::string label_;
};

class BenchLabel : public kit::Frame {
public:
    explicit BenchLabel(std::string text) : text_(std::move(text)) {}
    void draw(kit::Canvas& canvas) override {
        canvas.setColor(0xff8c8c8cu);
        canvas.text(text_, kit::Font(10, dpiScale()), kit::Justification::Left, 0, 0, width(),
                    height());
    }

private:
    std::string text_;
};

class BenchMeter : public kit::Frame {
public:
    void draw(kit::Canvas& canvas) override {
        // Twelve segments are stacked from the bottom, each 1/12 of the height with a one-unit
        // gap. The lower eight use the strong colour and the upper four a faint one, so a 60-unit
        // meter has 4-unit segments.
        for (int i = 0; i < 12; ++i) {
            canvas.setColor(i < 8 ? 0xff40c070u : 0x3340c070u);
            canvas.fillRoundedRect(0, height() - float(i + 1) * height() / 12, width(),
                                   height() / 12 - 1, 1);
        }
    }
};

class BenchBackground : public kit::Frame {
public:
    void draw(kit::Canvas& canvas) override {
        canvas.setColor(0xff0d0d07u);
        canvas.fill();
        canvas.setColor(0xff1c1c1cu);
        // Six panels 114 units tall, 122 units apart from y = 8; the last one ends at 732, inside
        // the 750-unit page.
        for (int row = 0; row < 6; ++row)
            canvas.fillRoundedRect(8, 8 + float(row) * 122, width() - 16, 114, 6);
    }
};

// 96 knobs, 84 buttons, 84 labels, 24 meters on a 1080 x 750 page: 288 controls.
struct BenchPage {
    BenchPage() {
        editor.setBounds(0, 0, 1080, 750);
        editor.addChild(&background);
        background.setBounds(editor.localBounds());
        // Each row's top, 12 + 122 × row, sits 4 units inside the matching background panel. Knobs
        // are 66 apart from x = 16, so the last one starts at 1006. Their values i/15 run from 0
        // to 1, which lights a different number of LEDs on each knob.
        for (int row = 0; row < 6; ++row) {
            const float top = 12 + float(row) * 122;
            for (int i = 0; i < 16; ++i) {
                auto& knob = knobs.emplace_back(
                    std::make_unique<BenchKnob>("Knob " + std::to_string(i), float(i) / 15));
                knob->setBounds(16 + float(i) * 66, top, 56, 66);
                editor.addChild(knob.get());
            }
            for (int i = 0; i < 14; ++i) {
                auto& button = buttons.emplace_back(std::make_unique<BenchButton>("Button"));
                button->setBounds(16 + float(i) * 74, top + 72, 68, 18);
                editor.addChild(button.get());
                auto& label =
                    labels.emplace_back(std::make_unique<BenchLabel>("Label " + std::to_string(i)));
                label->setBounds(16 + float(i) * 74, top + 92, 68, 14);
                editor.addChild(label.get());
            }
            for (int i = 0; i < 4; ++i) {
                auto& meter = meters.emplace_back(std::make_unique<BenchMeter>());
                meter->setBounds(1052 - float(i) * 10, top + 4, 7, 60);
                editor.addChild(meter.get());
            }
        }
    }
    kit::ApplicationEditor editor;
    BenchBackground background;
    // The controls are kept in unique_ptrs because the editor holds raw pointers to them; the
    // objects keep their addresses when the vectors grow.
    std::vector<std::unique_ptr<BenchKnob>> knobs;
    std::vector<std::unique_ptr<BenchButton>> buttons;
    std::vector<std::unique_ptr<BenchLabel>> labels;
    std::vector<std::unique_ptr<BenchMeter>> meters;
};

void BM_KitFullRedraw(benchmark::State& state) {
    BenchPage page;
    page.editor.setDpiScale(float(state.range(0)));
    kit::Bitmap target;
    (void)page.editor.drawPending(target); // sizes the target and warms the caches
    for (auto _ : state) {
        // redraw() on the editor marks the whole page, so every iteration repaints all 288
        // controls rather than nothing.
        page.editor.redraw();
        benchmark::DoNotOptimize(page.editor.drawPending(target));
    }
    state.counters["controls"] =
        double(page.knobs.size() + page.buttons.size() + page.labels.size() + page.meters.size());
}
BENCHMARK(BM_KitFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_KitKnobRedraw(benchmark::State& state) {
    BenchPage page;
    page.editor.setDpiScale(float(state.range(0)));
    kit::Bitmap target;
    (void)page.editor.drawPending(target);
    float value = 0;
    for (auto _ : state) {
        // The value steps by 0.01 and wraps to 0 once it reaches 1, so each iteration changes the
        // knob and always gives it something new to repaint.
        value = value >= 1 ? 0 : value + 0.01f;
        // Knob 40 is in row 2, ninth from the left ("Knob 8"); only its area is repainted.
        page.knobs[40]->setValue(value);
        benchmark::DoNotOptimize(page.editor.drawPending(target));
    }
}
BENCHMARK(BM_KitKnobRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace
