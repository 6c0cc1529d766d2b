// A preset browser in a headless window over a small temporary library, with a manual clock.
#pragma once

#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetBrowser.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace browsertest {

namespace fs = std::filesystem;

inline std::string presetText(const std::string& name, const std::string& author = "",
                              const std::vector<std::string>& tags = {}) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<UnitSettings PresetName=\"" +
                       name + "\" Author=\"" + author + "\">\n  <Notes></Notes>\n  <Tags";
    if (tags.empty()) {
        text += "/>\n";
    } else {
        text += ">\n";
        for (const std::string& tag : tags)
            text += "    <Tag name=\"" + tag + "\"/>\n";
        text += "  </Tags>\n";
    }
    return text + "  <Parameters>\n  </Parameters>\n</UnitSettings>\n";
}

// A browser in a 1000 x 600 window over the library of the data home, reading and writing
// preset metadata as the editor does.
inline void browseLibrary(kit::ApplicationEditor& window, ovclap::PresetTree& tree,
                          ovclap::PresetBrowser& browser) {
    tree.configure("Zorvalinth", ".ovpreset");
    window.setBounds(0, 0, 1000, 600);
    window.addChild(&browser);
    browser.setBounds(0, 0, 1000, 600);
    browser.setMetaIO(ovclap::getPresetMeta, ovclap::writePresetMeta);
    browser.setTree(&tree);
}

// Library (rows in brackets):
//   [0] Artist/                      (empty)
//   [1] Factory/ [0] Bass/ [0] Low/Rumble
//                          [1] Sub, [2] Wobble
//                [1] Keys/ [0] EP
//   [2] User/    [0] Default, [1] Mine
class BrowserFixture : public ::testing::Test {
protected:
    BrowserFixture() : scopedClock(clock) {
        writeLibrary();
        browseLibrary(window, tree, browser);
        browser.onPresetSelected = [this](const ovclap::PresetEntry& p) {
            selected.push_back(p.name);
            return std::error_code();
        };
        browser.onPresetActivated = [this](const ovclap::PresetEntry& p) {
            activated.push_back(p.name);
            return std::error_code();
        };
        browser.onCancel = [this] { ++cancels; };
        browser.onClose = [this] { ++closes; };
        browser.requestKeyboardFocus();
    }

    // The library above, afresh.
    void writeLibrary() const {
        fs::remove_all(presets);
        write("Factory/Bass/Sub", presetText("Sub", "Ann", {"Bass", "Dark"}));
        write("Factory/Bass/Wobble", presetText("Wobble", "", {"Bass"}));
        write("Factory/Bass/Low/Rumble", presetText("Rumble"));
        write("Factory/Keys/EP", presetText("EP", "Ann"));
        write("User/Default", presetText("Default"));
        write("User/Mine", presetText("Mine", "Me"));
        fs::create_directories(presets / "Artist");
    }
    fs::path write(const std::string& relative, const std::string& text) const {
        const fs::path file = presets / (relative + ".ovpreset");
        zvtest::writeFile(file, text);
        return file;
    }
    // Middle of a row of a column, in window coordinates.
    kit::Point rowPoint(int level, int row, float x = 40) {
        const kit::Bounds b = browser.column(level).rowBounds(row);
        return {b.x + x, b.y + b.height / 2};
    }
    // One click; the clock moves on so that the next one is not a double click.
    void click(kit::Point p) {
        window.handleMouseMove(p);
        window.handleMouseDown(p);
        window.handleMouseUp(p);
        clock.advanceMs(500);
    }
    void doubleClick(kit::Point p) {
        window.handleMouseDown(p);
        window.handleMouseUp(p);
        window.handleMouseDown(p);
        window.handleMouseUp(p);
        clock.advanceMs(500);
    }
    void open(int level, int row) { click(rowPoint(level, row)); }
    bool key(kit::KeyCode code, int modifiers = 0) {
        return window.handleKeyPress({code, modifiers, false});
    }
    void clickIcon(int icon) {
        const kit::Bounds b = browser.layout().icons[std::size_t(icon)];
        click({b.x + b.width / 2, b.y + b.height / 2});
    }
    // Types into the focused dialog field in place of its text, and confirms.
    void confirmDialog(const std::string& text) {
        ASSERT_TRUE(browser.dialog().isVisible());
        browser.dialog().field().setText(text);
        key(kit::keys::kReturn);
    }
    // Presses on a row, moves past the drag threshold, then releases over `to`.
    void drag(kit::Point from, kit::Point to) {
        window.handleMouseDown(from);
        window.handleMouseMove(from + kit::Point{0, 6});
        window.handleMouseMove(to);
        window.handleMouseUp(to);
        clock.advanceMs(500);
    }
    // The names in a folder of the library, sorted.
    [[nodiscard]] std::vector<std::string> filesIn(const std::string& relative) const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(presets / relative))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    void tick(int ms) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    }
    [[nodiscard]] std::string shownName() { return browser.detailColumn().name(); }

    kit::ManualClock clock;
    kit::ScopedClock scopedClock;
    zvtest::ScopedDataHome home;
    fs::path presets = home.productFolder() / "Presets";
    ovclap::PresetTree tree;
    kit::ApplicationEditor window;
    ovclap::PresetBrowser browser;
    std::vector<std::string> selected, activated;
    int cancels = 0, closes = 0;
};

} // namespace browsertest
