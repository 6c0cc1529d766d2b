#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace anamark {

// The [Functional Tuning] section: notes defined by formulas over other notes. A formula is a
// run of terms, blanks between them optional:
//   #=R   the reference is note R          #>D   the reference is this note + D (D signed)
//   %C    C cents above the reference (0 when missing)
//   !F    F Hz, no reference needed        ~L    the same formula also defines the next L notes
// "#>-1 %100 ~999" thus makes the note and every one above it a semitone over its neighbour.
//
// Each relation ties two notes both ways, so a note fixed in Hz tunes every note linked to it,
// below as well as above. Notes linked to no fixed note hang from the notes they refer to that
// the section does not define, which keep the pitch the other sections gave them. Where the
// relations disagree, the first one reached from a fixed note wins.
class FunctionalTuning {
public:
    static constexpr int kNoteCount = 128;

    // One "note N = formula" line; false with `error` set when the formula is not understood.
    bool take(int note, const std::string& formula, std::string& error);
    [[nodiscard]] bool empty() const { return !hasDefinitions_; }
    // Rewrites the notes the section reaches; `hz` holds what the other sections gave.
    void apply(std::array<double, kNoteCount>& hz) const;

private:
    struct Formula {
        std::optional<double> hz; // '!'
        bool relative = false;    // '>' rather than '='
        int reference = 0;
        double cents = 0.0;
        int loop = 0;
    };
    struct Relation {
        int note;
        int reference;
        double cents;
    };

    [[nodiscard]] std::vector<Relation> relations() const;

    std::array<std::optional<Formula>, kNoteCount> formulas_{};
    bool hasDefinitions_ = false;
};

} // namespace anamark
