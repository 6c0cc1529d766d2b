// Rectangle comparison for the browser frames' layout tests.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <gtest/gtest.h>

namespace browsertest {

inline void expectBounds(const kit::Bounds& actual, const kit::Bounds& expected, const char* what) {
    EXPECT_FLOAT_EQ(actual.x, expected.x) << what;
    EXPECT_FLOAT_EQ(actual.y, expected.y) << what;
    EXPECT_FLOAT_EQ(actual.width, expected.width) << what;
    EXPECT_FLOAT_EQ(actual.height, expected.height) << what;
}

} // namespace browsertest
