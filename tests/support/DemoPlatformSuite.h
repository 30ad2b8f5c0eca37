#pragma once

#include "DemoPlatform.h"

#include <gtest/gtest.h>

// One demo platform for every test of a suite: the suite's fixture derives
// from this and reaches the platform through s_platform.
class DemoPlatformSuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_platform = new DemoPlatform;
        ASSERT_TRUE(s_platform->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_platform;
        s_platform = nullptr;
    }

    inline static DemoPlatform* s_platform = nullptr;
};
