/*
 * Checks the kitshot sample page two ways: rendered offscreen at scales 1 and 2, where it must
 * fill the bitmap with many distinct colours, and hosted in an ApplicationEditor, where its toggle
 * and text field must respond to injected mouse and keyboard events. Page coordinates for the
 * controls appear in the comments next to the events.
 */
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"
#include "tools/kitshot/sample_page.h"

#include <gtest/gtest.h>

#include <set>

namespace kit {
namespace {

using kitshot::SamplePage;

TEST(SamplePage, RendersHeadlessAtEveryScale) {
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        SamplePage page;
        // The bitmap is the page size times the scale, so page coordinates such as row 590 are
        // multiplied by the scale before probing.
        const Bitmap bitmap = renderFrame(page, SamplePage::kWidth, SamplePage::kHeight, scale);
        ASSERT_EQ(bitmap.width(), int(SamplePage::kWidth * scale));
        EXPECT_EQ(bitmap.pixel(2, int(590 * scale)), 0xff0d0d07u); // the page's own background
        std::set<std::uint32_t> colours;
        // Sampling every third pixel in each direction keeps the count fast; more than 500
        // distinct colours there shows that the varied content was actually drawn.
        for (int y = 0; y < bitmap.height(); y += 3)
            for (int x = 0; x < bitmap.width(); x += 3)
                colours.insert(bitmap.pixel(x, y));
        EXPECT_GT(colours.size(), 500u); // text, gradients, glows, image and shader
    }
}

TEST(SamplePage, ControlsAnswerInjectedInput) {
    ApplicationEditor editor;
    SamplePage page;
    editor.setBounds(0, 0, SamplePage::kWidth, SamplePage::kHeight);
    page.setBounds(editor.localBounds());
    editor.addChild(&page);
    // after starts as a copy so drawPending can repaint only the changed areas over the earlier
    // image.
    Bitmap before = editor.renderToBitmap();
    Bitmap after = before;

    // The "Sync" toggle (page 280..356 x 204..230) lights up when clicked.
    editor.handleMouseMove({318, 217});
    editor.handleMouseDown({318, 217});
    editor.handleMouseUp({318, 217});
    (void)editor.drawPending(after);
    // A pixel inside the toggle's rectangle must differ after the click, and the cursor must
    // reflect that the pointer still rests over the control.
    EXPECT_NE(before.pixel(300, 208), after.pixel(300, 208));
    EXPECT_EQ(editor.cursor(), MouseCursor::Pointing);

    // Typing into the name field (page 498..928 x 92..122) draws the text.
    editor.handleMouseDown({700, 107});
    editor.handleMouseUp({700, 107});
    for (const char c : std::string("Glass Pad")) {
        // Each character is sent as a key press followed by text input.
        editor.handleKeyPress({KeyCode(c), 0, false});
        editor.handleTextInput(std::string(1, c));
    }
    const Bitmap typed = editor.renderToBitmap();
    int changed = 0;
    // Counts changed pixels on the field's middle row near its left end, where the typed text
    // begins.
    for (int x = 500; x < 600; ++x)
        changed += typed.pixel(x, 107) != before.pixel(x, 107);
    EXPECT_GT(changed, 10);
}

} // namespace
} // namespace kit
