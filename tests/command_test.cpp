#include "core/command.h"

#include <gtest/gtest.h>

namespace lumivex {
namespace {

TEST(CommandTest, NamesRoundTripAndUnknownNamesAreRefused) {
    const char* names[] = {"gray",   "threshold", "invert", "median",
                           "dilate", "erode",     "sobel",  "prewitt"};
    ASSERT_EQ(allCommands().size(), std::size(names));
    for (std::size_t i = 0; i < std::size(names); ++i) {
        EXPECT_EQ(commandName(allCommands()[i]), names[i]);
        EXPECT_EQ(commandFromName(names[i]), allCommands()[i]);
    }
    EXPECT_EQ(commandFromName("Gray"), std::nullopt);
    EXPECT_EQ(commandFromName(""), std::nullopt);
    EXPECT_FALSE(isNeighbourhood(Command::Threshold));
    EXPECT_TRUE(isNeighbourhood(Command::Prewitt));
}

}  // namespace
}  // namespace lumivex
