// The named parameter ids against the parameter table: every id has a name, the names follow the
// descriptors, and the block functions give the table's ids.

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"

#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

using namespace zorvalinth;

struct NamedId {
    std::string name;
    int id;
};

// The header's "inline constexpr ParamId kName = id;" lines that name a parameter (not the
// strides and counts of the blocks, nor the first ids of the step rows, which sqStep and sqGate
// cover).
std::vector<NamedId> namedIds() {
    std::ifstream in(ZV_PARAMETER_IDS_HEADER);
    std::stringstream text;
    text << in.rdbuf();
    const std::string source = text.str();
    const std::regex line(R"(inline constexpr ParamId (k\w+) = (\d+);)");
    const std::regex notAParameter(R"(k\w*Stride|kStepCount|kFirstStep\w*)");
    std::vector<NamedId> ids;
    for (std::sregex_iterator it(source.begin(), source.end(), line), end; it != end; ++it) {
        const std::string name = (*it)[1];
        if (!std::regex_match(name, notAParameter)) ids.push_back({name, std::stoi((*it)[2])});
    }
    return ids;
}

// "Pre-FX Level 2" -> "kPreFxLevel2": words capitalised, separators dropped.
std::string constantName(const std::string& words) {
    std::string out = "k";
    bool start = true;
    for (char c : words) {
        if (c == ' ' || c == '-') {
            start = true;
            continue;
        }
        out += static_cast<char>(start ? std::toupper(static_cast<unsigned char>(c))
                                       : std::tolower(static_cast<unsigned char>(c)));
        start = false;
    }
    return out;
}

const ParameterDescriptor* find(int id) {
    for (const ParameterDescriptor& d : parameterDescriptors())
        if (d.id == id) return &d;
    return nullptr;
}

TEST(ParameterIds, NamesFollowTheDescriptors) {
    const std::vector<NamedId> ids = namedIds();
    ASSERT_GT(ids.size(), 200u) << "the header was read";
    std::set<int> seen;
    for (const NamedId& n : ids) {
        EXPECT_TRUE(seen.insert(n.id).second) << n.name << " names an id twice";
        const ParameterDescriptor* d = find(n.id);
        ASSERT_NE(d, nullptr) << n.name << " = " << n.id << " is not in the table";
        // A bare name ("Freq") takes its group ("Filter") in front.
        EXPECT_TRUE(n.name == constantName(d->name) ||
                    n.name == constantName(std::string(d->group) + " " + d->name))
            << n.name << " names \"" << d->name << "\"";
    }
}

// Every id of a numbered block through its function, with the name it must have.
std::map<int, std::string> blockIds() {
    std::map<int, std::string> ids;
    const auto numbered = [](const std::string& base, int n) {
        return base + " " + std::to_string(n + 1);
    };
    const std::pair<std::function<param::ParamId(int)>, const char*> operators[] = {
        {param::freqRatio, "Freq Ratio"},
        {param::level, "Level"},
        {param::warp, "Warp"},
        {param::freqMode, "Freq Mode"},
        {param::freqFree, "Freq Free"},
        {param::freqFixed, "Freq Fixed"},
        {param::pitch, "Pitch"}};
    for (const auto& [id, base] : operators)
        for (int op = 0; op < 4; ++op)
            ids[id(op)] = numbered(base, op);
    for (int slot = 0; slot < kEffectCount; ++slot) {
        ids[param::effectBypass(slot)] = effectName(slot) + " Bypass";
        ids[param::effectMix(slot)] = effectName(slot) + " Mix";
    }
    for (int step = 0; step < param::kStepCount; ++step) {
        ids[param::sqStep(step)] = numbered("SQ Step", step);
        ids[param::sqGate(step)] = numbered("SQ Gate", step);
    }
    for (int cc = 0; cc < 5; ++cc)
        ids[param::ccNumber(cc)] = numbered("CC Number", cc);
    for (int m = 0; m < 4; ++m)
        ids[param::macro(m)] = numbered("Macro", m);
    // Envelopes, LFOs and function generators: each named first-block id, in the second block.
    const std::pair<std::function<param::ParamId(int, param::ParamId)>, const char*> pairs[] = {
        {param::envelopeParam, "EG "}, {param::lfoParam, "LFO "}, {param::functionParam, "FN "}};
    for (const NamedId& n : namedIds()) {
        const ParameterDescriptor* first = find(n.id);
        if (!first || !first->name.ends_with(" 1")) continue;
        const std::string base = first->name.substr(0, first->name.size() - 2);
        for (const auto& [id, prefix] : pairs)
            if (base.starts_with(prefix))
                for (int k = 0; k < 2; ++k)
                    ids[id(k, n.id)] = numbered(base, k);
    }
    return ids;
}

TEST(ParameterIds, BlockFunctionsGiveTheTableIds) {
    for (const auto& [id, name] : blockIds()) {
        const ParameterDescriptor* d = find(id);
        ASSERT_NE(d, nullptr) << id << " (" << name << ") is not in the table";
        EXPECT_EQ(d->name, name) << id;
    }
}

TEST(ParameterIds, EveryTableIdHasAName) {
    std::set<int> named;
    for (const NamedId& n : namedIds())
        named.insert(n.id);
    for (const auto& [id, name] : blockIds())
        named.insert(id);
    for (const ParameterDescriptor& d : parameterDescriptors())
        EXPECT_TRUE(named.contains(d.id)) << d.id << " \"" << d.name << "\" has no name";
}

} // namespace
