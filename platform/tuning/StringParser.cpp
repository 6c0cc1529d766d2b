/*
 * Reads the whole stream at construction, then hands out one meaningful line per call to next.
 * next finds the next line ending, cuts the comment and outer blanks, and skips what is left
 * empty. splitLine then sorts each line into a section, a key-value pair or plain text. The first
 * syntax error is kept in error_ and ends the walk for good.
 */
#include "platform/tuning/StringParser.h"

#include <iterator>

namespace anamark {
namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}

std::string trim(const std::string& s) {
    std::size_t begin = 0, end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

// Lower case, inner blank runs folded to one space.
std::string normalised(const std::string& s) {
    std::string out;
    bool pendingSpace = false;
    // For example "  Note\t 12 " trims to "Note\t 12" and comes out as "note 12".
    for (char c : trim(s)) {
        if (isBlank(c)) {
            pendingSpace = true;
            continue;
        }
        if (pendingSpace) out += ' ';
        pendingSpace = false;
        out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return out;
}

// Cuts a comment off, leaving ';' inside double quotes alone.
std::string withoutComment(const std::string& s) {
    bool quoted = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Each double quote flips the state, so in `a = "x;y" ; c` only the second ';' cuts,
        // leaving `a = "x;y" `.
        if (s[i] == '"')
            quoted = !quoted;
        else if (s[i] == ';' && !quoted)
            return s.substr(0, i);
    }
    return s;
}

} // namespace

StringParser::StringParser(std::istream& in)
    : text_(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) {}

std::string StringParser::lineError(int number, const std::string& message) {
    return "Line " + std::to_string(number) + ": " + message;
}

bool StringParser::next(Line& line) {
    // Once error_ is set, every later call returns false at once.
    while (error_.empty() && pos_ < text_.size()) {
        std::size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string::npos) end = text_.size();
        std::string raw = text_.substr(pos_, end - pos_);
        pos_ = end;
        // A CR LF pair counts as one ending, and a lone CR or LF as one character. The last line
        // may have no ending at all.
        if (text_.compare(pos_, 2, "\r\n") == 0)
            pos_ += 2;
        else if (pos_ < text_.size())
            ++pos_;
        // number_ starts at -1, so the first line is 0, and lines dropped as blank still count.
        ++number_;
        std::string content = trim(withoutComment(raw));
        if (content.empty()) continue;
        line = Line{};
        line.number = number_;
        return splitLine(std::move(content), line);
    }
    return false;
}

bool StringParser::splitLine(std::string text, Line& line) {
    // text is never empty here, since next skips empty content. A lone "[" fails the bracket test
    // because its last character is '['.
    if (text.front() == '[') {
        if (text.back() != ']') {
            error_ = lineError(line.number, "The section name has no closing bracket.");
            return false;
        }
        line.kind = Line::Kind::Section;
        line.name = normalised(text.substr(1, text.size() - 2));
        return true;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos) {
        line.kind = Line::Kind::Text;
        line.value = std::move(text);
        return true;
    }
    line.kind = Line::Kind::KeyValue;
    line.name = normalised(text.substr(0, equals));
    std::string value = trim(text.substr(equals + 1));
    if (!value.empty() && value.front() == '"') {
        const std::size_t close = value.find('"', 1);
        if (close == std::string::npos) {
            error_ = lineError(line.number, "The quoted text has no closing quote.");
            return false;
        }
        // Only the text between the first pair of quotes is kept; anything after the closing quote
        // is dropped.
        value = value.substr(1, close - 1);
    }
    line.value = std::move(value);
    return true;
}

} // namespace anamark
