// Shared samples are never changed under a holder: Take() moves out only the last holder's own
// vector; shared or borrowed samples are copied, and the array they lie in keeps its values.
#include <gtest/gtest.h>

#include "platform/SharedSamples.h"

#include <memory>
#include <vector>

TEST(SharedSamples, TakeMovesOnlyTheLastHoldersOwnVector)
{
    TSharedSamples<double> own = TSharedSamples<double>::Own({1, 2, 3});
    const double *where = own->data();
    EXPECT_FALSE(own.Borrowed());
    {
        TSharedSamples<double> other = own;
        TSharedSamples<double> taker = own;
        const std::vector<double> copy = taker.Take();
        EXPECT_EQ(copy, (std::vector<double>{1, 2, 3}));
        EXPECT_NE(copy.data(), where);
        EXPECT_FALSE(taker);
        EXPECT_EQ(other->data(), where);
        EXPECT_EQ((*other)[2], 3.0);
    }
    const std::vector<double> moved = own.Take();
    EXPECT_EQ(moved.data(), where);
    EXPECT_FALSE(own);
}

TEST(SharedSamples, BorrowedSamplesAreCopiedAndTheirArrayKept)
{
    auto array = std::make_shared<std::vector<double>>(std::vector<double>{5, 6, 7, 8});
    TSharedSamples<double> firstThree(array, std::span<const double>(*array).first(3));
    EXPECT_TRUE(firstThree.Borrowed());
    EXPECT_EQ(firstThree->size(), 3u);
    const std::vector<double> taken = firstThree.Take();
    EXPECT_EQ(taken, (std::vector<double>{5, 6, 7}));
    EXPECT_EQ(*array, (std::vector<double>{5, 6, 7, 8}));

    // A vector someone else made is shared as well, never taken from them.
    TSharedSamples<double> whole(array);
    array.reset();
    EXPECT_EQ(whole.Take(), (std::vector<double>{5, 6, 7, 8}));

    // No owner is no samples, as a null pointer is.
    const TSharedSamples<double> none(nullptr, std::span<const double>(taken));
    EXPECT_FALSE(none);
    EXPECT_TRUE(none->empty());
}
