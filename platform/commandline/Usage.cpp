// The usage and --help of a program, written from its table of options.
#include "platform/commandline/CommandLine.h"

#include <sstream>

namespace ovcli {

namespace {

constexpr size_t kWidth = 79;      // a terminal's line, less the cursor's column
constexpr size_t kTextColumn = 26; // where what an option does begins
constexpr std::string_view kIndent = "  ";

// `text` in lines of at most kWidth, the first after `head` (padded to kTextColumn, or on a
// line of its own when longer), the others indented to kTextColumn.
std::string wrapped(const std::string& head, std::string_view text) {
    std::string out = head;
    if (out.size() + 1 >= kTextColumn)
        out += "\n" + std::string(kTextColumn, ' ');
    else
        out.resize(kTextColumn, ' ');
    size_t column = kTextColumn;
    std::istringstream words{std::string(text)};
    bool first = true;
    for (std::string word; words >> word; first = false) {
        if (!first && column + 1 + word.size() > kWidth) {
            out += "\n" + std::string(kTextColumn, ' ');
            column = kTextColumn;
        } else if (!first) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
    }
    return out + "\n";
}

} // namespace

std::string CommandLine::usage() const {
    std::string out;
    const auto line = [&](std::string_view form) {
        const std::string head = (out.empty() ? "usage: " : "       ") + program_;
        // A form too long for a line goes on under its first word.
        const size_t indent = head.size() + 1;
        std::string text = head;
        size_t column = text.size();
        std::istringstream tokens{std::string(form)};
        for (std::string token; tokens >> token;) {
            // "[--out]..." names --out: its value's name goes after the name, inside the marks.
            const size_t from = token.find_first_not_of('[');
            const size_t to = token.find_last_not_of("].");
            const Option* option =
                from <= to && to != std::string::npos
                    ? declared(std::string_view(token).substr(from, to + 1 - from))
                    : nullptr;
            if (option && option->role != Role::Flag && option->name.starts_with('-'))
                token.insert(to + 1, " " + std::string(option->value));
            if (column + 1 + token.size() > kWidth && column > indent) {
                text += "\n" + std::string(indent - 1, ' ');
                column = indent - 1;
            }
            text += " " + token;
            column += 1 + token.size();
        }
        out += text + "\n";
    };
    for (std::string_view form : forms_)
        line(form);
    line("--help");
    return out;
}

std::string CommandLine::help() const {
    std::string out = usage() + "\n";
    if (!about_.empty()) out += about_ + "\n";
    for (const Option& o : options_) {
        std::string head = std::string(kIndent) + std::string(o.name);
        if (o.role != Role::Flag && o.name.starts_with('-')) head += " " + std::string(o.value);
        std::string text(o.help);
        if (const std::string values = valuesTaken(o); !values.empty() && o.role != Role::FilesRead)
            text += ": " + values;
        if (o.repeats) text += " (may be given more than once)";
        out += wrapped(head, text);
    }
    return out + wrapped(std::string(kIndent) + "-h, --help", "print this help and end");
}

} // namespace ovcli
