#pragma once

#include <string_view>

namespace zorvalinth {

// The words a sound's name or notes may use for its colour or its register, each the way it
// leans: "Bright", "Brilliant", "Shining" and "Airy" bright; "Dark", "Shadowed", "Dusky",
// "Murky", "Deep" and "Mellow" dark (a spectral centre tells these); "Low" and "Sub" low, "High"
// high (where the note is heard). Letter case does not matter. A sparkling, glassy or icy sound
// is as much clear or cold as bright, and a warm one full low in the spectrum: no centre tells
// those, and they lean no way here.
enum class WordLean { None, Bright, Dark, Low, High };
[[nodiscard]] WordLean wordLean(std::string_view word);
// Whether a centre tells a word's lean of a sound alone, against others of its kind: not of
// "Mellow", which is soft and warm as much as dark (warmth raises a bass's centre over a bare
// sub's); a sound that grows far brighter than one called mellow is none the less no longer so.
[[nodiscard]] bool leanHeardAlone(std::string_view word);

} // namespace zorvalinth
