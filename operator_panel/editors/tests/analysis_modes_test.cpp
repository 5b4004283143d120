// The analysis modes the method editor offers and the volumes it compares
// with the minimum-volume preference, as tables of the operator's choices.
#include "operator_panel/editors/method/analysis_modes.h"
#include "shared_types/records/enums.h"
#include "shared_types/records/method.h"

#include <gtest/gtest.h>

namespace {

using method_modes::ModeListEntries;

// The entries keep their order, so the comparisons below check the sequence offered to the
// operator as well as the codes in it.
std::vector<int> Codes(int oxidationMode, bool solids, bool cleanUp = false) {
    std::vector<int> codes;
    for (const auto& entry : ModeListEntries(oxidationMode, solids, cleanUp)) {
        codes.push_back(entry.code);
    }
    return codes;
}

TEST(MethodModesTest, ListsFollowTheOxidationModeAndTheSolidsModule) {
    const std::vector<int> wet{24, 2, 26, 7, 25, 9, 23, 12, 31, 32, 33};
    const std::vector<int> combustion{24, 2, 26, 23, 7, 25, 9, 12, 13};
    const std::vector<int> solids{27, 28, 29, 30};
    EXPECT_EQ(Codes(OXIDATION_MODE_WET_CHEMISTRY, false), wet);
    EXPECT_EQ(Codes(OXIDATION_MODE_COMBUSTION, false), combustion);
    // The four solids modes follow the eleven wet ones, in that order, when the module is there.
    std::vector<int> wetWithSolids = wet;
    wetWithSolids.insert(wetWithSolids.end(), solids.begin(), solids.end());
    EXPECT_EQ(Codes(OXIDATION_MODE_WET_CHEMISTRY, true), wetWithSolids);
    EXPECT_EQ(Codes(OXIDATION_MODE_SOLIDS, true), solids);
    // Clean-up wins over the solids module: with both flags set, combustion offers 25 and 23 and
    // none of 27 to 30.
    EXPECT_EQ(Codes(OXIDATION_MODE_COMBUSTION, true, true), (std::vector<int>{25, 23}));
    // Both indexes point at code 23, so one mode carries a different text in each oxidation mode.
    EXPECT_EQ(ModeListEntries(OXIDATION_MODE_WET_CHEMISTRY, false, false)[6].textId, 1461u) << "wet TC";
    EXPECT_EQ(ModeListEntries(OXIDATION_MODE_COMBUSTION, false, false)[3].textId, 1625u) << "TC Only";
}

TEST(MethodModesTest, NitrogenVariantsGoBothWays) {
    // base, variant; a base without a variant maps to itself.
    const std::pair<int, int> cases[] = {{26, 14}, {32, 14}, {3, 14},  {23, 15}, {33, 15}, {4, 15},
                                         {9, 17},  {11, 18}, {12, 19}, {25, 16}, {24, 24}, {2, 2},
                                         {7, 7},   {13, 13}, {-1, -1}, {99, 99}};
    for (const auto& [base, variant] : cases) {
        EXPECT_EQ(method_modes::ToTNbMode(base), variant) << base;
    }
    // Several bases share a variant (26, 32 and 3 all become 14), so the way back cannot restore
    // each of them: 14 gives 26 and 15 gives 23. A code that is no variant, such as 25, comes back
    // unchanged.
    const std::pair<int, int> back[] = {{14, 26}, {15, 23}, {16, 25}, {17, 9}, {18, 11}, {19, 12}, {25, 25}};
    for (const auto& [variant, base] : back) {
        EXPECT_EQ(method_modes::FromTNbMode(variant), base) << variant;
    }
}

TEST(MethodModesTest, MinimumVolumeComparesTheReagentsOfTheMode) {
    TOCMethodStruct method;
    // The acid volume is the odd one out, so the sums show what was counted: 1500 has the acid in
    // it, 2000 leaves it out, and 2500 needs sample, acid and persulphate together.
    method.dSmplVolumePerRepl = 1000;
    method.dRgntAcidVolume = 500;
    method.dRgntPersulphateVolume = 1000;
    struct Case {
        int oxidation;
        int code;
        SpargeType sparging;
        double expected; // -1: not compared
    };
    const Case cases[] = {
        {1, 2, SPARGE_INTERNAL, 1000},  {1, 9, SPARGE_INTERNAL, 1000},  {1, 24, SPARGE_INTERNAL, 1500},
        {1, 31, SPARGE_INTERNAL, 1500}, {1, 23, SPARGE_INTERNAL, 2500}, {1, 33, SPARGE_INTERNAL, 2500},
        {1, 26, SPARGE_EXTERNAL, 2000}, {1, 32, SPARGE_INTERNAL, 1500}, {1, 13, SPARGE_INTERNAL, -1},
        {2, 7, SPARGE_INTERNAL, 1000},  {2, 24, SPARGE_INTERNAL, 1500}, {2, 25, SPARGE_INTERNAL, -1},
        {3, 31, SPARGE_INTERNAL, 1500}, {2, 23, SPARGE_INTERNAL, -1},
    };
    for (const Case& test : cases) {
        method.spgType = test.sparging;
        const auto volume = method_modes::VolumeCompared(test.oxidation, test.code, method);
        SCOPED_TRACE(testing::Message() << test.oxidation << " " << test.code);
        if (test.expected < 0) {
            EXPECT_FALSE(volume.has_value());
        } else {
            // Stops this test before the value is read, as an empty optional holds nothing to
            // compare.
            ASSERT_TRUE(volume.has_value());
            EXPECT_DOUBLE_EQ(*volume, test.expected);
        }
    }
}

} // namespace
