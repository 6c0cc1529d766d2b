#include "installer/ui/ChangelogOverlay.h"

#include "installer/ui/InstallerFonts.h"

namespace ovinstaller {
namespace {

constexpr float kHeadingSize[] = {5.0f, 4.0f, 3.5f};
constexpr float kHeadingAbove[] = {1.5f, 1.0f, 0.8f};
constexpr float kHeadingBelow[] = {0.6f, 0.5f, 0.4f};
constexpr float kBodySize = 2.6f;

bool isSpace(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r';
}

struct Piece {
    std::u32string text;
    bool bold = false;
};

// A word, possibly of several pieces where runs meet without white space between them.
struct Word {
    std::vector<Piece> pieces;
    bool spaceBefore = false;
    bool spaceBold = false;
};

std::vector<Word> splitWords(const std::vector<TextRun>& runs) {
    std::vector<Word> words;
    Word word;
    bool pendingSpace = false;
    bool pendingBold = false;
    auto endWord = [&] {
        if (!word.pieces.empty()) words.push_back(std::move(word));
        word = {};
    };
    for (const TextRun& run : runs) {
        bool pieceOpen = false; // this run already has a piece in the current word
        for (char32_t c : run.text) {
            if (isSpace(c)) {
                endWord();
                pendingSpace = true;
                pendingBold = run.bold;
                pieceOpen = false;
                continue;
            }
            if (word.pieces.empty()) {
                word.spaceBefore = pendingSpace;
                word.spaceBold = pendingBold;
                pendingSpace = false;
            }
            if (!pieceOpen) word.pieces.push_back({{}, run.bold});
            pieceOpen = true;
            word.pieces.back().text += c;
        }
    }
    endWord();
    return words;
}

} // namespace

ChangelogText::ChangelogText() {
    setIgnoresMouseEvents(true, false);
}

void ChangelogText::setMarkdown(const std::string& utf8) {
    lines_ = parseMarkdown(utf8);
    layoutWidth_ = -1;
    redraw();
}

void ChangelogText::setUnit(float unit) {
    unit_ = unit;
    layoutWidth_ = -1;
    redraw();
}

float ChangelogText::layoutBlock(const std::u32string& text, const kit::Font& plain,
                                 const kit::Font& bold, float x0, float top) {
    const float h = plain.lineHeight();
    float x = x0;
    float y = top;
    int lineStart = int(items_.size()); // first item of the current line
    for (const Word& word : splitWords(inlineRuns(text))) {
        float wordWidth = 0;
        for (const Piece& piece : word.pieces)
            wordWidth += (piece.bold ? bold : plain).stringWidth(piece.text);
        const bool lineHasItem = int(items_.size()) > lineStart;
        float space = 0;
        if (word.spaceBefore && lineHasItem) {
            space = (word.spaceBold ? bold : plain).stringWidth(U" ");
            if (x + space + wordWidth > layoutWidth_) {
                y += h;
                x = x0;
                space = 0;
                lineStart = int(items_.size());
            }
        }
        for (size_t p = 0; p < word.pieces.size(); ++p) {
            const Piece& piece = word.pieces[p];
            const float pieceSpace = p == 0 ? space : 0;
            const bool withSpace = pieceSpace > 0;
            const bool joins = int(items_.size()) > lineStart && items_.back().bold == piece.bold &&
                               (!withSpace || word.spaceBold == piece.bold);
            if (joins) {
                if (withSpace) items_.back().text += U' ';
                items_.back().text += piece.text;
            } else {
                items_.push_back(
                    {piece.text, piece.bold ? bold : plain, piece.bold, x + pieceSpace, y, h});
            }
            x += pieceSpace + (piece.bold ? bold : plain).stringWidth(piece.text);
        }
    }
    return y + h;
}

void ChangelogText::layout(float width, float scale) {
    if (width == layoutWidth_ && scale == layoutScale_) return;
    layoutWidth_ = width;
    layoutScale_ = scale;
    items_.clear();
    const float u = unit_;
    const kit::Font plain = regularFont(kBodySize * u, scale);
    const kit::Font bold = boldFont(kBodySize * u, scale);
    float y = u;
    for (const MarkdownLine& line : lines_) {
        if (line.kind == MarkdownLine::Blank) {
            y += 1.5f * u;
        } else if (line.kind == MarkdownLine::Heading) {
            const size_t l = size_t(std::clamp(line.level, 0, 2));
            const kit::Font font = boldFont(kHeadingSize[l] * u, scale);
            y = layoutBlock(line.text, font, font, 0, y + kHeadingAbove[l] * u) +
                kHeadingBelow[l] * u;
        } else {
            float x = 0;
            if (line.kind == MarkdownLine::Bullet) {
                const float depth = 4 * u * float(line.level);
                items_.push_back({U"\u2022", bold, true, 0.5f * u + depth, y, plain.lineHeight()});
                x = 4 * u + depth;
            }
            y = layoutBlock(line.text, plain, bold, x, y) + 0.3f * u;
        }
    }
    contentHeight_ = y + u;
}

void ChangelogText::draw(kit::Canvas& canvas) {
    layout(width(), canvas.dpiScale());
    canvas.setColor(0xffe0e0e0);
    for (const TextItem& item : items_) {
        if (item.text.empty()) continue;
        canvas.text(kit::Text(item.text, item.font, kit::Justification::TopLeft), item.x, item.y,
                    width() - item.x, item.lineHeight);
    }
}

ChangelogOverlay::ChangelogOverlay(std::string title, const std::string& markdown)
    : Overlay(std::move(title)) {
    addChild(&scroll_);
    scroll_.content().addChild(&text_);
    text_.setMarkdown(markdown);
}

void ChangelogOverlay::layoutContent() {
    const float a = width() / 100;
    placeScrollArea(scroll_);
    text_.setUnit(a);
    text_.layout(89 * a, dpiScale());
    text_.setBounds(0, 0, 89 * a, text_.contentHeight());
    scroll_.updateScrollRange();
}

} // namespace ovinstaller
