#pragma once

#include <istream>
#include <string>

namespace anamark {

// One meaningful line of a tuning file. Keys and section names are lower case with inner runs of
// blanks folded to one space, so "Note  12" and "note 12" compare equal.
struct Line {
    enum class Kind { Section, KeyValue, Text };
    Kind kind = Kind::Text;
    int number = 0;    // 0-based line number in the text
    std::string name;  // section name (without brackets) or key
    std::string value; // value with quotes removed; the whole line for Kind::Text
};

// Splits tuning-file text into lines (LF, CR LF or a lone CR end a line), drops comments (';' up
// to the end of the line, outside double quotes) and blank lines, and tells sections from key =
// value pairs. It knows nothing of what the sections mean.
class StringParser {
public:
    // Takes the rest of the stream at once; tuning files are small and the caller limits them.
    explicit StringParser(std::istream& in);

    // Next meaningful line; false at the end of the text or after a syntax error (see error()).
    bool next(Line& line);
    [[nodiscard]] const std::string& error() const { return error_; }

    // "Line N: message", N being the 0-based line number.
    [[nodiscard]] static std::string lineError(int number, const std::string& message);

private:
    bool splitLine(std::string text, Line& line);

    std::string text_;
    std::size_t pos_ = 0;
    int number_ = -1;
    std::string error_;
};

} // namespace anamark
