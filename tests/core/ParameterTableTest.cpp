// The parameter table and tempo divisions: the fixed facts presets, state and hosts rely on.

#include "core/ParameterTable.h"
#include "core/TempoDivisions.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using namespace zorvalinth;

std::map<int, const ParameterDescriptor*> byId() {
    std::map<int, const ParameterDescriptor*> m;
    for (const ParameterDescriptor& d : parameterDescriptors())
        m[d.id] = &d;
    return m;
}

std::set<int> idsWhere(bool ParameterDescriptor::*flag) {
    std::set<int> ids;
    for (const ParameterDescriptor& d : parameterDescriptors())
        if (d.*flag) ids.insert(d.id);
    return ids;
}

TEST(ParameterTable, HasTheFixedIdsOnceEachWithGaps) {
    const auto& table = parameterDescriptors();
    ASSERT_EQ(table.size(), 254u);
    EXPECT_EQ(&table, &parameterDescriptors()) << "built once";
    const auto ids = byId();
    EXPECT_EQ(ids.size(), 254u);
    for (int gap : {2006, 2008, 2015, 4007, 4015, 9006, 9007,  5011,  5031,  5039,
                    5046, 5163, 5171, 1004, 6004, 6007, 10009, 10013, 10031, 10048})
        EXPECT_EQ(ids.count(gap), 0u) << gap;
}

TEST(ParameterTable, FlagSetsAreExactlyTheListedOnes) {
    EXPECT_EQ(idsWhere(&ParameterDescriptor::isGlobal),
              (std::set<int>{1001, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013, 8000, 8001,
                             8002, 8003, 8004}));
    EXPECT_EQ(idsWhere(&ParameterDescriptor::hidden),
              (std::set<int>{9008, 9009, 9010, 9024, 9025, 9026, 10014, 10015}));
    std::set<int> perNote;
    for (int op = 0; op < 4; ++op)
        for (int offset : {1, 2, 4, 5, 7})
            perNote.insert(2000 + 16 * op + offset);
    EXPECT_EQ(idsWhere(&ParameterDescriptor::perNoteModulatable), perNote);
    const auto ids = byId();
    EXPECT_TRUE(ids.at(1005)->automatable) << "MPE is the one automatable instance setting";
    EXPECT_FALSE(ids.at(6000)->modulatable) << "macros are no routing targets";
}

TEST(ParameterTable, EntriesCarryTheirExactValues) {
    const auto ids = byId();
    EXPECT_EQ(ids.at(9000)->minValue, 0.5000000237487257);
    EXPECT_EQ(ids.at(10000)->minValue, 0.05000000074505806);
    EXPECT_EQ(ids.at(10005)->minValue, 1.9999999552965164);
    EXPECT_EQ(ids.at(10006)->defaultValue, 2.0000000949949026);
    EXPECT_EQ(ids.at(10006)->taper, Power);
    EXPECT_EQ(ids.at(10006)->skew, 3.0);
    EXPECT_EQ(ids.at(9004)->defaultValue, 0.0);
    EXPECT_EQ(ids.at(9020)->defaultValue, 1.0);
    EXPECT_EQ(ids.at(2001)->defaultValue, 100.0);
    EXPECT_EQ(ids.at(2017)->defaultValue, 0.0);
    EXPECT_EQ(ids.at(2049)->defaultValue, 80.0);
    EXPECT_EQ(ids.at(10002)->choices[11], "1/8");
    EXPECT_EQ(ids.at(10005)->name, "SQ Gate");
    EXPECT_EQ(ids.at(10064)->name, "SQ Gate 1");
    EXPECT_EQ(ids.at(2000)->choices.front(), "0.5");
    EXPECT_EQ(ids.at(2000)->choices.back(), "18");
    EXPECT_EQ(ids.at(2128)->choices.back(), "Custom");
    EXPECT_EQ(ids.at(5130)->choices[8], "X Noise");
    EXPECT_EQ(ids.at(5130)->choices[13], "Nerd Rage");
    EXPECT_EQ(ids.at(5160 + 2)->group, std::string("Vortane"));
    EXPECT_EQ(ids.at(4016)->group, std::string("Envelope 2"));
    EXPECT_EQ(ids.at(2004)->decimals, 3);
}

TEST(ParameterTable, EffectNamesAndTitleCase) {
    EXPECT_EQ(effectName(0), "Evil Pressa");
    EXPECT_EQ(effectName(5), "Vortane");
    EXPECT_EQ(effectName(6), "");
    EXPECT_EQ(effectName(-1), "");
    EXPECT_EQ(titleCase("X NOISE"), "X Noise");
    EXPECT_EQ(titleCase("NERD RAGE"), "Nerd Rage");
    EXPECT_EQ(titleCase("tube  CLIP"), "Tube  Clip");
    EXPECT_EQ(frequencyRatios().size(), 19u);
}

TEST(TempoDivisions, LengthsLabelsAndDefaults) {
    EXPECT_EQ(tempoDivisionBeats(19), 1.0);
    EXPECT_EQ(tempoDivisionBeats(-1), 1.0);
    EXPECT_EQ(tempoDivisionBeats(0), 32.0);
    EXPECT_EQ(tempoDivisionBeats(7), 1.3333333333333333);
    EXPECT_EQ(tempoDivisionBeats(18), 0.08333333333333333);
    const auto& labels = tempoDivisionLabels();
    ASSERT_EQ(labels.size(), 19u);
    EXPECT_EQ(labels[0], "8 bars");
    EXPECT_EQ(labels[3], "1 bar");
    EXPECT_EQ(labels[4], "1/2.");
    EXPECT_EQ(labels[18], "1/32T");
    EXPECT_EQ(quarterDivisionIndex(), 8);
    EXPECT_EQ(eighthDivisionIndex(), 11);
}

} // namespace
