#include "core/CLocaleScope.h"

#include "CommaDecimalLocale.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

std::string decimalPoint() {
    return std::localeconv()->decimal_point;
}

TEST(CLocaleScope, ReadsDecimalPointsUnderACommaLocaleAndRestoresIt) {
    CommaDecimalLocale german;
    if (!german.active()) GTEST_SKIP() << "could not build a comma-decimal locale with localedef";
    ASSERT_EQ(decimalPoint(), ",");
    ASSERT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5);
    {
        zorvalinth::CLocaleScope scope;
        EXPECT_EQ(decimalPoint(), ".");
        EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.5);
    }
    EXPECT_EQ(decimalPoint(), ",");
    EXPECT_DOUBLE_EQ(std::strtod("1,5", nullptr), 1.5);
}

} // namespace
