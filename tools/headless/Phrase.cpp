#include "tools/headless/Phrase.h"

#include <algorithm>

namespace zvhost {

std::vector<PhraseNote> builtInPhrase() {
    constexpr double kEighth = 0.25; // s at 120 BPM
    std::vector<PhraseNote> notes;
    const int16_t arpeggio[] = {48, 55, 60, 63, 67, 63, 60, 55, 46, 53, 58, 62, 65, 62, 58, 53};
    for (int i = 0; i < 16; ++i)
        notes.push_back({i * kEighth, kEighth * 0.9, arpeggio[i], i % 4 == 0 ? 0.9 : 0.6});
    for (int16_t key : {44, 51, 56, 60, 63})
        notes.push_back({16 * kEighth, 6 * kEighth, key, 0.7});
    return notes;
}

double phraseLength(const std::vector<PhraseNote>& notes) {
    double end = 0.0;
    for (const PhraseNote& n : notes)
        end = std::max(end, n.start + n.length);
    return end;
}

} // namespace zvhost
