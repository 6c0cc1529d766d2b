#pragma once

#include "installer/ui/MarkdownText.h"
#include "installer/ui/Overlays.h"
#include "platform/gui/graphics/font.h"

#include <string>
#include <vector>

namespace ovinstaller {

// One laid-out piece of the changelog: text in one font at its top-left corner.
struct TextItem {
    std::u32string text;
    kit::Font font;
    bool bold = false;
    float x = 0;
    float y = 0;
    float lineHeight = 0;
};

// The changelog's Markdown as styled, word-wrapped lines. The layout is cached by width and
// display scale. Transparent to the mouse.
class ChangelogText : public kit::Frame {
public:
    ChangelogText();

    void setMarkdown(const std::string& utf8);
    // The layout unit: 1 % of the overlay's width. Invalidates the layout.
    void setUnit(float unit);
    void layout(float width, float scale);

    [[nodiscard]] const std::vector<MarkdownLine>& lines() const { return lines_; }
    [[nodiscard]] const std::vector<TextItem>& items() const { return items_; }
    [[nodiscard]] float contentHeight() const { return contentHeight_; }

    void draw(kit::Canvas& canvas) override;

private:
    // Lays one heading, paragraph or bullet text out from (x0, top); returns its bottom.
    float layoutBlock(const std::u32string& text, const kit::Font& plain, const kit::Font& bold,
                      float x0, float top);

    std::vector<MarkdownLine> lines_;
    std::vector<TextItem> items_;
    float unit_ = 1;
    float contentHeight_ = 0;
    float layoutWidth_ = -1;
    float layoutScale_ = 0;
};

// The changelog page: the Markdown text in a scrolling area.
class ChangelogOverlay : public Overlay {
public:
    ChangelogOverlay(std::string title, const std::string& markdown);

    [[nodiscard]] ChangelogText& text() { return text_; }
    [[nodiscard]] ScrollableFrame& scroll() { return scroll_; }

protected:
    void layoutContent() override;

private:
    ScrollableFrame scroll_;
    ChangelogText text_;
};

} // namespace ovinstaller
