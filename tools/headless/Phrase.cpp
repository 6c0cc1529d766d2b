/*
 * Builds the fixed demonstration score and measures scores. Notes are first laid out as start,
 * length, key and velocity. Each note then becomes a NoteOn and a NoteOff that share one note id,
 * and all events are sorted by time.
 */
#include "tools/headless/Phrase.h"

#include <algorithm>

namespace zvhost {

std::vector<ScoreEvent> builtInPhrase() {
    constexpr double kEighth = 0.25; // s at 120 BPM
    struct Note {
        double start, length;
        int16_t key;
        double velocity;
    };
    std::vector<Note> notes;
    const int16_t arpeggio[] = {48, 55, 60, 63, 67, 63, 60, 55, 46, 53, 58, 62, 65, 62, 58, 53};
    // Sixteen eighths fill 0 to 4 s, each held 0.225 s, the first of every four at velocity 0.9;
    // the chord then runs from 4 to 5.5 s, so scoreLength gives 5.5.
    for (int i = 0; i < 16; ++i)
        notes.push_back({i * kEighth, kEighth * 0.9, arpeggio[i], i % 4 == 0 ? 0.9 : 0.6});
    for (int16_t key : {44, 51, 56, 60, 63})
        notes.push_back({16 * kEighth, 6 * kEighth, key, 0.7});

    std::vector<ScoreEvent> score;
    int32_t id = 0;
    for (const Note& n : notes) {
        score.push_back({n.start, ScoreEvent::NoteOn, id, n.key, n.velocity, {}});
        score.push_back({n.start + n.length, ScoreEvent::NoteOff, id, n.key, 0.0, {}});
        ++id;
    }
    // Stable, so the five chord NoteOns, all at 4.0 s, keep their key order.
    std::stable_sort(score.begin(), score.end(), [](const ScoreEvent& a, const ScoreEvent& b) {
        return a.seconds < b.seconds;
    });
    return score;
}

double scoreLength(const std::vector<ScoreEvent>& score) {
    double end = 0.0;
    for (const ScoreEvent& e : score)
        end = std::max(end, e.seconds);
    return end;
}

} // namespace zvhost
