#include "presets/PresetNameGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth;
using presetname::hasRepeatedWord;

const PresetNameWordTables& kWords = presetNameWords;

PresetNameWordList adjectives(AdjectiveMood mood) {
    return kWords.adjectives[static_cast<std::size_t>(mood)];
}

PresetNameWordList classNouns(SoundClass c) {
    return kWords.classNouns[static_cast<std::size_t>(c)];
}

bool contains(PresetNameWordList list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

bool startsWithAny(const std::string& word, PresetNameWordList list) {
    return std::any_of(list.begin(), list.end(),
                       [&](const char* s) { return word.rfind(s, 0) == 0; });
}

bool endsWithAny(const std::string& word, PresetNameWordList list) {
    return std::any_of(list.begin(), list.end(), [&](const std::string& s) {
        return word.size() >= s.size() && word.compare(word.size() - s.size(), s.size(), s) == 0;
    });
}

struct NamedList {
    const char* name;
    PresetNameWordList words;
};

std::vector<NamedList> allLists() {
    std::vector<NamedList> lists = {
        {"nouns", kWords.nouns},     {"objects", kWords.objects},     {"places", kWords.places},
        {"gerunds", kWords.gerunds}, {"abstracts", kWords.abstracts},
    };
    for (PresetNameWordList l : kWords.adjectives)
        lists.push_back({"adjectives", l});
    for (PresetNameWordList l : kWords.classNouns)
        lists.push_back({"class nouns", l});
    return lists;
}

TEST(PresetNameWords, HoldEveryExampleInItsList) {
    struct Examples {
        PresetNameWordList list;
        std::vector<std::string> words;
    };
    const Examples cases[] = {
        {kWords.nouns,
         {"Lighthouse", "Cathedral", "Engine", "Lantern", "Telegraph", "Satellite", "Orchard",
          "Furnace", "Typewriter", "Carousel", "Ferris Wheel", "Tuning Fork"}},
        {kWords.objects,
         {"Spreadsheet", "Toaster", "Stapler", "Lawnmower", "Casserole", "Minivan", "Cardigan",
          "Fax Machine", "Waffle Iron", "Garden Gnome", "Snow Globe", "Zip Tie"}},
        {kWords.places,
         {"Basement", "Attic", "Parking Garage", "Airport", "Motel", "Harbor", "Laundromat",
          "Waiting Room", "Bowling Alley", "Observatory", "Lunar Base", "Outer Rim"}},
        {kWords.gerunds,
         {"Falling", "Melting", "Humming", "Waiting", "Dancing", "Drifting", "Burning", "Floating",
          "Whispering", "Flickering", "Sinking", "Blooming"}},
        {kWords.abstracts,
         {"Regret", "Tuesdays", "Small Talk", "Static", "Distance", "Gravity", "Nostalgia",
          "Insomnia", "Bad Ideas", "Good Intentions", "Deja Vu", "Loose Change"}},
        {adjectives(AdjectiveMood::General),
         {"Lost", "Golden", "Paper", "Quiet", "Secret", "Lazy", "Electric", "Copper", "Borrowed",
          "Velvet", "Crooked", "Midnight"}},
        {adjectives(AdjectiveMood::Bright),
         {"Glass", "Crystal", "Silver", "Neon", "Brittle", "Shiny", "Icy", "Polished", "Prism",
          "Sparkling", "Glinting", "Diamond"}},
        {adjectives(AdjectiveMood::Dark),
         {"Murky", "Smoky", "Dusky", "Woolen", "Sunken", "Shadow", "Muffled", "Heavy", "Moonless",
          "Tar", "Coal", "Overcast"}},
        {adjectives(AdjectiveMood::Harsh),
         {"Rusted", "Serrated", "Angry", "Jagged", "Broken", "Corroded", "Shattered", "Scorched",
          "Grinding", "Torn", "Frayed", "Overdriven"}},
        {adjectives(AdjectiveMood::Soft),
         {"Soft", "Hushed", "Warm", "Pillowy", "Tender", "Mellow", "Downy", "Calm", "Sleepy",
          "Satin", "Gentle", "Drowsy"}},
        {adjectives(AdjectiveMood::Spacious),
         {"Distant", "Cavernous", "Echoing", "Vast", "Submerged", "Drowned", "Endless", "Faraway",
          "Underwater", "Spacious", "Infinite", "Abyssal"}},
        {adjectives(AdjectiveMood::Wobbly),
         {"Wobbly", "Drifting", "Seasick", "Wandering", "Fidgety", "Swirling", "Restless", "Woozy",
          "Swaying", "Tumbling", "Unsteady", "Bobbing"}},
        {classNouns(SoundClass::Bass),
         {"Bass", "Sub", "Low End", "Rumble", "Growl", "Floor", "Thump", "Boom", "Bump",
          "Foundation", "Heft", "Undertow"}},
        {classNouns(SoundClass::Pluck),
         {"Pluck", "Stab", "Blip", "Ping", "Tick", "Chirp", "Hit", "Pop", "Zap", "Click", "Plink",
          "Twang"}},
        {classNouns(SoundClass::Pad),
         {"Pad", "Drone", "Swell", "Wash", "Bloom", "Haze", "Choir", "Cloud", "Mist", "Aura",
          "Halo", "Veil"}},
        {classNouns(SoundClass::Lead),
         {"Lead", "Line", "Solo", "Whistle", "Voice", "Siren", "Cry", "Howl", "Anthem", "Chant",
          "Melody", "Riff"}},
        {classNouns(SoundClass::Keys),
         {"Keys", "Bells", "Tines", "Organ", "Chimes", "Mallets", "Glock", "Piano", "Celesta",
          "Marimba", "Toy Piano", "Zither"}},
        {classNouns(SoundClass::Grit),
         {"Grit", "Rasp", "Buzz", "Shard", "Crunch", "Fuzz", "Snarl", "Grind", "Bite", "Crackle",
          "Scrape", "Sizzle"}},
        {classNouns(SoundClass::Movement),
         {"Wobble", "Drift", "Pulse", "Shimmer", "Flutter", "Swirl", "Warble", "Churn", "Flicker",
          "Jitter", "Ripple", "Tremor"}},
        {classNouns(SoundClass::Breath),
         {"Breath", "Air", "Hiss", "Wind", "Static", "Dust", "Spray", "Steam", "Breeze", "Exhale",
          "Whisper", "Whoosh"}},
    };
    for (const Examples& c : cases)
        for (const std::string& word : c.words)
            EXPECT_TRUE(contains(c.list, word)) << word;
}

// A word listed twice, or in two mood or class lists, would skew the weighted draws.
TEST(PresetNameWords, AreCapitalisedUniqueAndTheWeightedListsDisjoint) {
    for (const NamedList& list : allLists()) {
        std::set<std::string> seen;
        for (const std::string word : list.words) {
            EXPECT_TRUE(!word.empty() && std::isupper(static_cast<unsigned char>(word[0])))
                << list.name << ": " << word;
            EXPECT_TRUE(std::all_of(word.begin(), word.end(),
                                    [](char c) {
                                        return std::isalpha(static_cast<unsigned char>(c)) ||
                                               c == ' ' || c == '-' || c == '\'';
                                    }))
                << list.name << ": " << word;
            EXPECT_TRUE(seen.insert(word).second) << list.name << " repeats " << word;
        }
    }
    const std::vector<PresetNameWordList> groups[] = {
        {kWords.adjectives.begin(), kWords.adjectives.end()},
        {kWords.classNouns.begin(), kWords.classNouns.end()},
    };
    for (const auto& group : groups) {
        std::set<std::string> seen;
        for (PresetNameWordList list : group)
            for (const std::string word : list)
                EXPECT_TRUE(seen.insert(word).second) << word << " is in two weighted lists";
    }
    for (PresetNameWordList list : kWords.adjectives)
        for (const std::string word : list)
            EXPECT_EQ(word.find(' '), std::string::npos) << word;
}

// A bred preset's name must be true of it, and a name that names a voice mode promises how it
// plays, which a word drawn for its colour cannot know: no word of the lists names one.
TEST(PresetNameWords, NoneNamesAVoiceMode) {
    const std::set<std::string> modes{"mono",   "monophonic", "poly",     "polyphonic",
                                      "legato", "retrig",     "retrigger"};
    for (const NamedList& list : allLists())
        for (const std::string entry : list.words) {
            std::string word;
            for (const char c : entry + " ") {
                if (std::isalpha(static_cast<unsigned char>(c))) {
                    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    continue;
                }
                EXPECT_EQ(modes.count(word), 0u) << list.name << ": " << entry;
                word.clear();
            }
        }
}

const SoundProfile kProfiles[] = {
    SoundProfile{},
    SoundProfile{1.0f, 0.0f, 0.1f, 0.5f, 0.0f, 0.0f, 0.0f, false},
    SoundProfile{0.0f, 1.0f, 0.9f, 1.0f, 1.0f, 1.0f, 1.0f, true},
    SoundProfile{0.2f, 0.0f, 0.9f, 0.8f, 0.6f, 0.0f, 0.3f, true},
};

TEST(MakePresetName, NamesFitTheLimitAndRepeatNoWord) {
    std::mt19937 rng(1234);
    std::set<std::string> distinct;
    for (const SoundProfile& profile : kProfiles) {
        for (int i = 0; i < 5000; ++i) {
            const std::string name = makePresetName(rng, profile);
            ASSERT_FALSE(name.empty());
            ASSERT_LE(name.size(), kMaxPresetNameBytes) << name;
            ASSERT_FALSE(hasRepeatedWord(name)) << name;
            ASSERT_EQ(name.find('{'), std::string::npos) << name;
            distinct.insert(name);
        }
    }
    EXPECT_GT(distinct.size(), 19000u); // names rarely come back
}

TEST(MakePresetName, SameSeedGivesTheSameNames) {
    std::mt19937 a(99), b(99);
    for (int i = 0; i < 200; ++i)
        EXPECT_EQ(makePresetName(a, kProfiles[2]), makePresetName(b, kProfiles[2]));
}

TEST(MakePresetName, RejectsLongAndRepeatingDrawsThenFallsBackToAnInventedClassName) {
    std::mt19937 rng(7);
    constexpr const char* kTooLong[] = {"{N} and a Name Far Too Long to Be Kept", "{N}"};
    const PresetNameTemplateTables someTooLong{kTooLong, kTooLong};
    for (int i = 0; i < 500; ++i)
        EXPECT_TRUE(contains(kWords.nouns, presetname::makeFrom(rng, {}, someTooLong)));

    constexpr const char* kAlwaysRejected[] = {"Echo echo {N}",
                                               "{N} and a Name Far Too Long to Keep"};
    const PresetNameTemplateTables rejected{kAlwaysRejected, kAlwaysRejected};
    for (int i = 0; i < 500; ++i) {
        const std::string name = presetname::makeFrom(rng, {}, rejected);
        const std::size_t space = name.find(' ');
        ASSERT_NE(space, std::string::npos) << name;
        const std::string invented = name.substr(0, space);
        EXPECT_GE(invented.size(), 4u) << name;
        EXPECT_LE(invented.size(), 9u) << name;
        const std::string noun = name.substr(space + 1);
        EXPECT_TRUE(contains(classNouns(SoundClass::Keys), noun) ||
                    contains(classNouns(SoundClass::Lead), noun))
            << name;
    }
}

TEST(PresetNameSteps, RepeatedWordsOfThreeOrMoreLettersInAnyCase) {
    const std::pair<const char*, bool> cases[] = {
        {"Glass Glass", true}, {"glass GLASS", true},     {"Echo-echo", true},
        {"Dad's Dad", true},   {"Toy Piano Piano", true}, {"Up Up", false},
        {"Ox ox", false},      {"Bell Bells", false},     {"Lost Lighthouse", false},
        {"", false},           {"A + A", false},          {"Tin (Final v3) tin", true},
    };
    for (const auto& [name, repeated] : cases)
        EXPECT_EQ(hasRepeatedWord(name), repeated) << name;
}

TEST(PresetNameSteps, ExpandTemplateFillsKnownPlaceholdersOnly) {
    std::mt19937 rng(5);
    const std::pair<const char*, const char*> unchanged[] = {
        {"{Q} Thing", "{Q} Thing"}, {"Open {N", "Open {N"}, {"x{", "x{"}, {"{}", "{}"},
        {"{{}}", "{{}}"},
    };
    for (const auto& [pattern, expected] : unchanged)
        EXPECT_EQ(presetname::expandTemplate(pattern, rng, {}), expected);

    const std::pair<const char*, PresetNameWordList> single[] = {
        {"{N}", kWords.nouns},   {"{M}", kWords.objects},   {"{P}", kWords.places},
        {"{V}", kWords.gerunds}, {"{X}", kWords.abstracts},
    };
    for (const auto& [pattern, list] : single)
        for (int i = 0; i < 50; ++i)
            EXPECT_TRUE(contains(list, presetname::expandTemplate(pattern, rng, {}))) << pattern;

    int differing = 0;
    for (int i = 0; i < 50; ++i) {
        const std::string pair = presetname::expandTemplate("{N} + {N}", rng, {});
        const std::size_t plus = pair.find(" + ");
        ASSERT_NE(plus, std::string::npos);
        differing += pair.substr(0, plus) != pair.substr(plus + 3);
    }
    EXPECT_GT(differing, 45);
}

TEST(PresetNameSteps, InventedWordsAre4To9LettersBuiltFromTheSyllables) {
    std::mt19937 rng(11);
    std::set<std::size_t> lengths;
    for (int i = 0; i < 5000; ++i) {
        const std::string word = presetname::inventWord(rng);
        ASSERT_GE(word.size(), 4u) << word;
        ASSERT_LE(word.size(), 9u) << word;
        EXPECT_TRUE(startsWithAny(word, kWords.onsets)) << word;
        EXPECT_TRUE(endsWithAny(word, kWords.endings)) << word;
        lengths.insert(word.size());
    }
    EXPECT_EQ(lengths.size(), 6u);
}

// Share of draws that come from one list, over many draws.
template <typename Pick> double shareFrom(PresetNameWordList list, Pick pick, int draws = 20000) {
    int hits = 0;
    for (int i = 0; i < draws; ++i)
        hits += contains(list, pick());
    return static_cast<double>(hits) / draws;
}

TEST(PresetNameSteps, AdjectivesLeanTowardsTheSoundsMood) {
    std::mt19937 rng(21);
    // Every mood weight 0: general list only.
    const SoundProfile neutral{0.5f, 0.0f, 0.4f, 0.5f, 0.0f, 0.0f, 0.0f, false};
    EXPECT_EQ(shareFrom(adjectives(AdjectiveMood::General),
                        [&] { return presetname::pickAdjective(rng, neutral); }),
              1.0);

    struct Case {
        SoundProfile profile;
        AdjectiveMood mood;
        double share;
    };
    const Case cases[] = {
        {{1.0f, 0.0f, 0.4f, 0.5f, 0.0f, 0.0f, 0.0f, false}, AdjectiveMood::Bright, 1.8 / 2.8},
        {{0.0f, 0.0f, 0.4f, 0.5f, 0.0f, 0.0f, 0.0f, false}, AdjectiveMood::Dark, 1.8 / 2.8},
        {{0.5f, 1.0f, 0.9f, 0.5f, 0.0f, 0.0f, 0.0f, false}, AdjectiveMood::Harsh, 2.5 / 3.5},
        {{0.5f, 0.0f, 0.9f, 0.5f, 0.0f, 0.0f, 0.0f, false}, AdjectiveMood::Soft, 0.9 / 1.9},
        {{0.5f, 0.0f, 0.4f, 0.5f, 1.0f, 0.5f, 0.0f, false}, AdjectiveMood::Spacious, 2.0 / 4.0},
        {{0.5f, 0.0f, 0.4f, 0.5f, 1.0f, 0.5f, 0.0f, false}, AdjectiveMood::Wobbly, 1.0 / 4.0},
    };
    for (const Case& c : cases) {
        const double share = shareFrom(adjectives(c.mood),
                                       [&] { return presetname::pickAdjective(rng, c.profile); });
        EXPECT_NEAR(share, c.share, 0.03) << "mood " << static_cast<int>(c.mood);
    }
}

TEST(PresetNameSteps, ClassNounsFollowEnvelopeAndVoiceMode) {
    std::mt19937 rng(31);
    struct Case {
        SoundProfile profile;
        double keysPerLead;
    };
    SoundProfile mono;
    mono.mono = true;
    for (const Case& c : {Case{SoundProfile{}, 3.0}, Case{mono, 1.0 / 15.0}}) {
        int keys = 0, lead = 0;
        for (int i = 0; i < 32000; ++i) {
            const std::string noun = presetname::pickClassNoun(rng, c.profile);
            keys += contains(classNouns(SoundClass::Keys), noun);
            lead += contains(classNouns(SoundClass::Lead), noun);
        }
        EXPECT_EQ(keys + lead, 32000) << "only keys and lead weigh anything";
        EXPECT_NEAR(static_cast<double>(keys) / lead / c.keysPerLead, 1.0, 0.1);
    }

    const SoundProfile percussiveBass{0.5f, 0.0f, 0.1f, 1.0f, 0.0f, 0.0f, 0.0f, false};
    // bass 2.0, pluck 1.6, lead 0.12, keys 0.6
    EXPECT_NEAR(shareFrom(classNouns(SoundClass::Bass),
                          [&] { return presetname::pickClassNoun(rng, percussiveBass); }),
                2.0 / 4.32, 0.03);

    // No weight at all (a profile of NaNs) falls back to keys.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const SoundProfile broken{nan, nan, nan, nan, nan, nan, nan, false};
    EXPECT_EQ(shareFrom(
                  classNouns(SoundClass::Keys),
                  [&] { return presetname::pickClassNoun(rng, broken); }, 200),
              1.0);
}

} // namespace
