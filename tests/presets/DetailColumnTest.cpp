// The detail column: layout, metadata shown and committed through the writer, banners, tags.

#include "presets/DetailColumn.h"
#include "ExpectBounds.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <map>

namespace {

using browsertest::expectBounds;
using ovclap::DetailColumn;
using ovclap::PresetEntry;
using ovclap::PresetFolder;
using ovclap::PresetMeta;

// Encodes a solid-colour bitmap as PNG and returns its bytes in a std::string, ready to be written
// as a banner file.
std::string pngOf(int width, int height, kit::Color color) {
    kit::Bitmap bitmap(width, height);
    bitmap.fill(color);
    const std::vector<unsigned char> png = bitmap.encodePng();
    return {png.begin(), png.end()};
}

// Metadata kept in memory by path; every write is logged.
class DetailFixture : public ::testing::Test {
protected:
    // The column sits at (100, 20) in the window, so the tests' window clicks add 100 and 20 to
    // column coordinates.
    DetailFixture() {
        window.setBounds(0, 0, 500, 500);
        window.addChild(&column);
        column.setBounds(100, 20, 320, 400);
        // Counts each read; operator[] hands back a default PresetMeta for any path not in the
        // map.
        column.metaReader = [this](const std::filesystem::path& p) {
            ++reads;
            return files[p];
        };
        // Ignores the old meta and the listener, stores the new meta, logs the path, and returns
        // an empty error_code, so every write succeeds.
        column.metaWriter = [this](const std::filesystem::path& p, const PresetMeta&,
                                   const PresetMeta& m, ovos::SharedChangeListener*) {
            files[p] = m;
            writes.push_back(p);
            return std::error_code();
        };
        files["/lib/A.ovpreset"] = {"A", "Ann", "warm\nwide", {"Pad", "Warm"}};
        files["/lib/B.ovpreset"] = {"B", "Bo", "", {}};
    }
    // Writes the bytes into the temporary directory under that name and returns the path; using
    // the same name again overwrites the file.
    std::filesystem::path banner(const std::string& name, const std::string& bytes) {
        const auto p = dir.path() / name;
        zvtest::writeFile(p, bytes);
        return p;
    }

    zvtest::TempDir dir;
    ovclap::BrowserStyle style;
    kit::ApplicationEditor window;
    // Declared after style, so the style already exists when the column is built with it.
    DetailColumn column{style};
    std::map<std::filesystem::path, PresetMeta> files;
    std::vector<std::filesystem::path> writes;
    int reads = 0;
    PresetEntry a{"A", "/lib/A.ovpreset"};
    PresetEntry b{"B", "/lib/B.ovpreset"};
};

// At width 200 with no banner the sections stack from the top, and the name row is inset 9 on each
// side (9 + 182 + 9 = 200).
TEST_F(DetailFixture, LaysOutSectionsBelowTheOptionalBanner) {
    column.setBounds(0, 0, 200, 400);
    DetailColumn::Layout l = column.layout();
    expectBounds(l.banner, {}, "no banner");
    expectBounds(l.nameRow, {9, 0, 182, 24}, "name row");
    expectBounds(l.author, {0, 43, 200, 27}, "author");
    expectBounds(l.notes, {0, 89, 200, 75}, "notes");
    expectBounds(l.tags, {0, 183, 200, 217}, "tags");
    expectBounds(l.tagButton, {185, 169, 15, 15}, "edit-tags button");
    column.show(&a, nullptr);
    // The fields get their bounds only once a preset is shown: the author field is inset 9 across,
    // and the notes field 9 on every side (89 + 9 = 98, 75 − 18 = 57).
    expectBounds(column.authorField().bounds(), {9, 43, 182, 27}, "author field");
    expectBounds(column.notesField().bounds(), {9, 98, 182, 57}, "notes field");

    PresetFolder folder;
    folder.banner = banner("banner.png", pngOf(64, 10, 0xff3050a0u));
    column.setBounds(0, 0, 320, 400);
    column.setScale(2);
    column.show(&a, &folder);
    ASSERT_TRUE(column.hasBanner());
    l = column.layout();
    // A height of 50 matches the 64×10 image stretched over the 320-wide column.
    expectBounds(l.banner, {0, 0, 320, 50}, "banner");
    // h0 = 50 + 12; then title 48, gap 12, label 26.
    expectBounds(l.author, {0, 62 + 48 + 12 + 26, 320, 54}, "author at scale 2");
    // At scale 2 the tags section starts at 428, below the 400-high column, so its height is
    // clamped to 0.
    expectBounds(l.tags, {0, 428, 320, 0}, "tags below the column: no negative height");
}

TEST_F(DetailFixture, ShowsMetadataAndCommitsOnlyChangedEdits) {
    column.show(&a, nullptr);
    EXPECT_EQ(column.name(), "A");
    EXPECT_EQ(column.authorField().text(), "Ann");
    EXPECT_EQ(column.notesField().text(), "warm\nwide");
    EXPECT_TRUE(column.authorField().isVisible());

    // Nothing has been edited since show, so commitEdits reports no change.
    EXPECT_FALSE(column.commitEdits());
    // Column point (20, 50) is inside the author section, which runs from 43 to 70.
    window.handleMouseDown({100 + 20, 20 + 50}); // focus the Author field
    window.handleKeyPress({kit::keys::kReturn, 0, false});
    EXPECT_TRUE(writes.empty()) << "nothing differs from what was read";

    // End then "a" turns "Ann" into "Anna"; Enter writes it once, and the tags read from the file
    // go back unchanged.
    window.handleKeyPress({kit::keys::kEnd, 0, false});
    window.handleTextInput("a");
    window.handleKeyPress({kit::keys::kReturn, 0, false});
    ASSERT_EQ(writes.size(), 1u) << "Enter in the Author field commits";
    EXPECT_EQ(files["/lib/A.ovpreset"].author, "Anna");
    EXPECT_EQ(files["/lib/A.ovpreset"].tags, (std::vector<std::string>{"Pad", "Warm"}));

    // setText without Enter leaves an uncommitted edit, which show(&b) must write to A before it
    // reads B.
    column.notesField().setText("dark");
    column.show(&b, nullptr);
    ASSERT_EQ(writes.size(), 2u) << "showing another preset writes the pending edits first";
    EXPECT_EQ(writes.back(), "/lib/A.ovpreset");
    EXPECT_EQ(files["/lib/A.ovpreset"].notes, "dark");
    EXPECT_EQ(column.authorField().text(), "Bo");
}

// Notes longer than their box open at their first line, drawn where a one-line note is.
TEST_F(DetailFixture, LongNotesOpenAtTheirFirstLine) {
    // Twelve lines, more than the notes box holds.
    std::string lines = "First line";
    for (int i = 2; i <= 12; ++i)
        lines += "\nLine " + std::to_string(i);
    files["/lib/Long.ovpreset"] = {"Long", "", lines, {}};
    files["/lib/Short.ovpreset"] = {"Short", "", "First line", {}};
    PresetEntry longNotes{"Long", "/lib/Long.ovpreset"};
    PresetEntry shortNotes{"Short", "/lib/Short.ovpreset"};
    // Renders only the notes field and collects the pixels of its top band, one line high; equal
    // bands for the long and the short notes show that the long ones are not scrolled.
    const auto notesTop = [&](const PresetEntry& preset) {
        column.show(&preset, nullptr);
        kit::TextEditor& field = column.notesField();
        const kit::Bitmap shot = kit::renderFrame(field, field.width(), field.height());
        // The first line's band: the rows of one line height from the field's top.
        const int band = int(field.font().lineHeight());
        std::vector<std::uint32_t> rows;
        for (int y = 0; y < band; ++y)
            for (int x = 0; x < shot.width(); ++x)
                rows.push_back(shot.pixel(x, y));
        return rows;
    };
    const std::vector<std::uint32_t> one = notesTop(shortNotes);
    // The short notes must draw something in the band, so the comparison below is not between two
    // blank bands.
    EXPECT_TRUE(std::any_of(one.begin(), one.end(), [](std::uint32_t p) { return p != 0; }));
    EXPECT_EQ(notesTop(longNotes), one);
}

// The Notes box shows whole lines: nothing of the line after the last one that fits, opened or
// scrolled (the rest is reached by scrolling).
TEST_F(DetailFixture, NotesShowOnlyWholeLines) {
    kit::Palette palette; // the browser's, as it gives it to the column
    column.applyPalette(palette);
    window.setPalette(&palette);
    std::string lines = "Held 1"; // tall letters: their tops show first
    for (int i = 2; i <= 9; ++i)
        lines += "\nHeld " + std::to_string(i);
    files["/lib/Long.ovpreset"] = {"Long", "", lines, {}};
    PresetEntry longNotes{"Long", "/lib/Long.ovpreset"};
    column.show(&longNotes, nullptr);
    const kit::TextEditor& field = column.notesField();
    const kit::Bounds box(field.positionInWindow().x, field.positionInWindow().y, field.width(),
                          field.height());
    const float lineHeight = field.font().lineHeight();
    // whole is the number of full lines that fit; the check below needs more than a quarter line
    // left over, so any part of the next line that was drawn would show.
    const int whole = int(box.height / lineHeight);
    ASSERT_GE(whole, 1);
    ASSERT_GT(box.height - float(whole) * lineHeight, 0.25f * lineHeight)
        << "the box has room for part of another line";
    // Rows of the box between two heights from its top that hold text (light on the dark box).
    const auto textRows = [&](const kit::Bitmap& shot, float from, float to) {
        int rows = 0;
        // Rounding the start up keeps the part of a row that lies before from out of the count.
        for (int y = int(std::ceil(box.y + from)); y < int(box.y + to); ++y) {
            bool text = false;
            for (int x = int(box.x); x < int(box.right()); ++x)
                text = text || ((shot.pixel(x, y) >> 8) & 0xffu) > 0x60;
            rows += text;
        }
        return rows;
    };
    const struct {
        const char* when;
        float wheel; // notches, precise
    } steps[] = {{"opened", 0}, {"a notch down", -1}, {"a fifth of a notch back", 0.2f}};
    for (const auto& step : steps) {
        if (step.wheel != 0) {
            EXPECT_TRUE(window.handleMouseWheel(box.position() + kit::Point(20, 10), 0, step.wheel,
                                                0, true));
        }
        const kit::Bitmap shot = window.renderToBitmap();
        EXPECT_GT(textRows(shot, float(whole - 1) * lineHeight, float(whole) * lineHeight), 0)
            << step.when << ": the last whole line";
        EXPECT_EQ(textRows(shot, float(whole) * lineHeight, box.height), 0)
            << step.when << ": nothing of the next";
    }
}

TEST_F(DetailFixture, FolderOnlyShowsTheBannerAndIgnoresTheMouse) {
    PresetFolder folder;
    folder.banner = banner("banner.png", pngOf(64, 10, 0xff3050a0u));
    int editTags = 0;
    column.onEditTags = [&] { ++editTags; };
    // With only a folder shown the column has no path, hides both fields, and never calls
    // metaReader.
    column.show(nullptr, &folder);
    EXPECT_TRUE(column.path().empty());
    EXPECT_FALSE(column.authorField().isVisible());
    EXPECT_FALSE(column.notesField().isVisible());
    EXPECT_EQ(reads, 0);

    const kit::Bounds button = column.layout().tagButton;
    // A click on the edit-tags button, in window coordinates, must do nothing while no preset is
    // shown.
    window.handleMouseDown({100 + button.x + 2, 20 + button.y + 2});
    EXPECT_EQ(editTags, 0) << "no preset shown";

    const kit::Bitmap bitmap = kit::renderFrame(column, 320, 400);
    // Point (160, 25) lies inside the banner's top band, and the spot where the button would be is
    // fully transparent.
    EXPECT_EQ(bitmap.colorAt(160, 25).toArgb(), 0xff3050a0u) << "banner stretched over the top";
    EXPECT_EQ(bitmap.colorAt(int(button.x + button.width / 2 - 3), int(button.y + 3)).toArgb(), 0u)
        << "no button";
    // Puts the column back at (100, 20) before the next click, which uses that offset.
    column.setBounds(100, 20, 320, 400);

    column.show(&a, &folder);
    window.handleMouseDown({100 + button.x + 2, 20 + button.y + 2});
    EXPECT_EQ(editTags, 1);
}

TEST_F(DetailFixture, TagsAreWrittenAtOnceOnlyForAShownPreset) {
    // With no preset shown, setTags changes only the tags held in memory and writes nothing.
    column.setTags({"Lead"});
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(column.meta().tags, std::vector<std::string>{"Lead"});

    column.show(&a, nullptr);
    column.authorField().setText("typed, not committed");
    // With a preset shown, setTags writes at once from the meta that was read, so the author typed
    // but not committed is not written.
    column.setTags({"Pad"});
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(files["/lib/A.ovpreset"].tags, std::vector<std::string>{"Pad"});
    EXPECT_EQ(files["/lib/A.ovpreset"].author, "Ann") << "the meta's author, not the field's";
}

TEST_F(DetailFixture, BannersAreReadOnceAndOnlyWhenSmall) {
    PresetFolder folder;
    folder.banner = banner("banner.png", pngOf(64, 10, 0xff3050a0u));
    column.show(nullptr, &folder);
    ASSERT_TRUE(column.hasBanner());

    // Same path, new colour: the cached image stays until a show without the folder clears it, and
    // the next show reads the file again.
    banner("banner.png", pngOf(64, 10, 0xffa05030u)); // changed on disk
    column.show(nullptr, &folder);
    EXPECT_EQ(kit::renderFrame(column, 320, 400).colorAt(160, 25).toArgb(), 0xff3050a0u)
        << "the same path is not read again";
    column.show(nullptr, nullptr);
    EXPECT_FALSE(column.hasBanner());
    column.show(nullptr, &folder);
    EXPECT_EQ(kit::renderFrame(column, 320, 400).colorAt(160, 25).toArgb(), 0xffa05030u);

    // Each of these is refused: too wide, more bytes than kMaxBannerBytes, not an image, or empty.
    const std::pair<std::string, std::string> refused[] = {
        {"wide.png", pngOf(5000, 1, 0xff000000u)},
        {"huge.png", pngOf(8, 8, 0xff000000u) + std::string(DetailColumn::kMaxBannerBytes, 'x')},
        {"text.png", "not an image"},
        {"empty.png", ""},
    };
    for (const auto& [name, bytes] : refused) {
        folder.banner = banner(name, bytes);
        column.show(nullptr, &folder);
        EXPECT_FALSE(column.hasBanner()) << name;
        // With no banner the author section goes back to y 43, as in the layout without a banner.
        EXPECT_FLOAT_EQ(column.layout().author.y, 43) << name << ": the sections move up";
    }
    // A banner path that does not exist also leaves no banner.
    folder.banner = dir.path() / "missing.png";
    column.show(nullptr, &folder);
    EXPECT_FALSE(column.hasBanner());
}

TEST_F(DetailFixture, ChipsThatDoNotFitAreNotDrawn) {
    files["/lib/A.ovpreset"].tags = {"One", "Two", "Three"};
    column.show(&a, nullptr);
    const float tagsY = column.layout().tags.y;
    // The test takes the chip row to start 6 below the tags top, 17 high with 2 more below;
    // chipMid is that row's middle.
    const int chipMid = int(tagsY + 6 + 8);
    // Room for the first row of chips only.
    column.setBounds(0, 0, 320, tagsY + 6 + 17 + 2);
    kit::Bitmap bitmap = kit::renderFrame(column, 320, tagsY + 6 + 17 + 2);
    EXPECT_EQ(bitmap.colorAt(2, chipMid).toArgb(), style.chipColor);

    // One pixel short of the chip's 17, so the chip must be left out entirely, not clipped.
    column.setBounds(0, 0, 320, tagsY + 6 + 16);
    bitmap = kit::renderFrame(column, 320, tagsY + 6 + 16);
    EXPECT_EQ(bitmap.colorAt(2, chipMid).toArgb(), 0u) << "a chip that does not fit is dropped";
}

TEST_F(DetailFixture, PaletteGivesTheFieldsTheStyleColours) {
    kit::Palette palette;
    // applyPalette gives the text editors a transparent background, the style's text and muted
    // colours, and zero margins.
    column.applyPalette(palette);
    EXPECT_EQ(palette.color(kit::PaletteColor::TextEditorBackground)->alpha(), 0);
    EXPECT_EQ(palette.color(kit::PaletteColor::TextEditorText)->toArgb(), style.fieldTextColor);
    EXPECT_EQ(palette.color(kit::PaletteColor::TextEditorDefaultText)->toArgb(),
              style.mutedTextColor);
    EXPECT_EQ(*palette.value(kit::PaletteValue::TextEditorMarginX), 0);
    EXPECT_EQ(*palette.value(kit::PaletteValue::TextEditorMarginY), 0);
    EXPECT_FLOAT_EQ(column.authorField().font().size(), 14);
}

} // namespace
