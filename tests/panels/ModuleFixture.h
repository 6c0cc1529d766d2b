// A modulator module at the origin of a headless window, driven by window mouse events on a
// hand-stepped clock; renders to a bitmap (saved as PNG when ZV_SHOT_DIR names a folder).
#pragma once

#include "core/ParameterRig.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace zvtest {

template <class Module> struct ModuleFixture : ::testing::Test {
    static constexpr float kHeight = 169; // the strip's module height

    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zorvalinth::ParameterRig rig;
    kit::ApplicationEditor window;
    std::unique_ptr<Module> module;
    kit::Bitmap screen;

    void place(std::unique_ptr<Module> m) {
        module = std::move(m);
        window.setBounds(0, 0, module->openWidth() + 40, kHeight + 40);
        module->setBounds(0, 0, module->openWidth(), kHeight);
        window.addChild(module.get());
    }
    void press(kit::Point p, int button = kit::kMouseButtonLeft) {
        window.handleMouseDown(p, button);
    }
    void move(kit::Point p) { window.handleMouseMove(p); }
    void release(kit::Point p, int button = kit::kMouseButtonLeft) {
        window.handleMouseUp(p, button);
    }
    void click(kit::Point p) {
        press(p);
        release(p);
    }
    void after(int ms) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    }
    double value(unsigned id) { return rig.find(id)->plain(); }
    // Draws everything asked for so far, so that later requests stand alone.
    void flush() { (void)window.drawPending(screen); }
    // Whether something was repainted and every repainted rectangle lies inside one of `areas`
    // (module coordinates, scale 1).
    bool repaintedWithin(std::initializer_list<kit::Bounds> areas) {
        const std::vector<kit::PixelRect> rects = window.drawPending(screen);
        if (rects.empty()) return false;
        for (const kit::PixelRect& r : rects) {
            bool inside = false;
            for (const kit::Bounds& a : areas)
                inside |= r.x >= a.x - 1 && r.y >= a.y - 1 && r.right() <= a.right() + 1 &&
                          r.bottom() <= a.bottom() + 1;
            if (!inside) return false;
        }
        return true;
    }

    kit::Bitmap render(const char* name) {
        const int w = int(module->width()), h = int(module->height());
        kit::Bitmap target{w, h};
        kit::Canvas canvas(target);
        kit::drawFrameTree(*module, canvas, {0, 0, float(w), float(h)});
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            (void)target.savePng(std::string(dir) + "/" + name + ".png");
        return target;
    }
};

inline kit::Point centreOf(const kit::Bounds& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

} // namespace zvtest
