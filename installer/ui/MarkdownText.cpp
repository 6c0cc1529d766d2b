#include "installer/ui/MarkdownText.h"

#include "platform/gui/graphics/utf.h"

#include <algorithm>

namespace ovinstaller {
namespace {

bool isTrimmed(char32_t c) {
    return c == U' ' || c == U'\t' || c == U'\r';
}

std::u32string_view trim(std::u32string_view s) {
    while (!s.empty() && isTrimmed(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isTrimmed(s.back()))
        s.remove_suffix(1);
    return s;
}

int indentation(std::u32string_view line) {
    int width = 0;
    for (char32_t c : line) {
        if (c == U' ')
            width += 1;
        else if (c == U'\t')
            width += 4;
        else
            break;
    }
    return width;
}

// The number of leading '#' when they mark a heading (1 to 6 followed by a space), else 0.
int headingHashes(std::u32string_view line) {
    const size_t k = std::min(line.find_first_not_of(U'#'), line.size());
    return k >= 1 && k <= 6 && k < line.size() && line[k] == U' ' ? int(k) : 0;
}

bool isBullet(std::u32string_view line) {
    return line.size() >= 2 && (line[0] == U'-' || line[0] == U'*') && line[1] == U' ';
}

// Parses one document line by line, keeping the indentation stack of the bullets.
class Parser {
public:
    std::vector<MarkdownLine> run(std::u32string_view text) {
        if (!text.empty() && text.front() == U'\uFEFF') text.remove_prefix(1);
        for (;;) {
            const size_t end = text.find(U'\n');
            line(text.substr(0, end));
            if (end == std::u32string_view::npos) break;
            text.remove_prefix(end + 1);
        }
        return std::move(lines_);
    }

private:
    void line(std::u32string_view raw) {
        const int indent = indentation(raw);
        std::u32string_view s = trim(raw);
        if (!s.empty() && s.front() == U'>') s = trim(s.substr(1));
        if (s.empty()) {
            if (!lines_.empty() && lines_.back().kind != MarkdownLine::Blank)
                lines_.push_back({MarkdownLine::Blank, 0, {}});
            return;
        }
        const int hashes = headingHashes(s);
        if (firstLine_) {
            firstLine_ = false;
            if (hashes == 1) return; // the title: the overlay shows its own
        }
        if (hashes > 0) {
            stack_.clear();
            lines_.push_back({MarkdownLine::Heading, std::min(hashes, 3) - 1,
                              std::u32string(trim(s.substr(size_t(hashes) + 1)))});
        } else if (isBullet(s)) {
            while (!stack_.empty() && stack_.back() > indent)
                stack_.pop_back();
            if (stack_.empty() || stack_.back() != indent) stack_.push_back(indent);
            lines_.push_back(
                {MarkdownLine::Bullet, int(stack_.size()) - 1, std::u32string(trim(s.substr(2)))});
        } else if (!lines_.empty() && (lines_.back().kind == MarkdownLine::Paragraph ||
                                       lines_.back().kind == MarkdownLine::Bullet)) {
            lines_.back().text += U' ';
            lines_.back().text += s;
        } else {
            stack_.clear();
            lines_.push_back({MarkdownLine::Paragraph, 0, std::u32string(s)});
        }
    }

    std::vector<MarkdownLine> lines_;
    std::vector<int> stack_; // strictly increasing bullet indentations
    bool firstLine_ = true;
};

// Collects plain characters and closes runs.
class RunBuilder {
public:
    void add(char32_t c) { current_ += c; }
    void close() {
        if (!current_.empty()) runs_.push_back({std::move(current_), false});
        current_.clear();
    }
    void span(std::u32string_view text, bool bold) {
        close();
        if (!text.empty()) runs_.push_back({std::u32string(text), bold});
    }
    std::vector<TextRun> finish() {
        close();
        return std::move(runs_);
    }

private:
    std::u32string current_;
    std::vector<TextRun> runs_;
};

} // namespace

std::vector<MarkdownLine> parseMarkdown(std::string_view utf8) {
    return Parser().run(kit::toUtf32(utf8));
}

std::vector<TextRun> inlineRuns(std::u32string_view text) {
    RunBuilder runs;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char32_t c = text[i];
        if (c == U'`') {
            const size_t close = text.find(U'`', i + 2);
            if (close != std::u32string_view::npos) {
                runs.span(text.substr(i + 1, close - i - 1), false);
                i = close + 1;
                continue;
            }
        } else if (c == U'*' && i + 1 < n && text[i + 1] == U'*') {
            if (i + 2 < n && !isTrimmed(text[i + 2])) {
                const size_t close = text.find(U"**", i + 3);
                if (close != std::u32string_view::npos) {
                    runs.span(text.substr(i + 2, close - i - 2), true);
                    i = close + 2;
                    continue;
                }
            } else {
                // "**" before white space or at the end is text, both asterisks: the second
                // one does not open an emphasis span either.
                runs.add(U'*');
                runs.add(U'*');
                i += 2;
                continue;
            }
        }
        if (c == U'*' && i + 1 < n && !isTrimmed(text[i + 1])) {
            const size_t close = text.find(U'*', i + 2);
            if (close != std::u32string_view::npos) {
                runs.span(text.substr(i + 1, close - i - 1), false);
                i = close + 1;
                continue;
            }
        }
        runs.add(c);
        ++i;
    }
    return runs.finish();
}

} // namespace ovinstaller
