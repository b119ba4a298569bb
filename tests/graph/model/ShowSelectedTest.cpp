/*
 * Checks AssignGridRows against the fixture's graph: with its second argument true, only ticked
 * channels get grid rows, plus the speed row when SpeedVisible is set, packed in channel order
 * from row 3, while the rest get -1. With false, every row comes back: speed at 3 and channel i at
 * i + 4.
 */
#include "GraphModelFixture.h"

#include "graph/model/ShowSelected.h"

namespace
{
class ShowSelectedTest : public GraphModelFixture
{
};

TEST_F(ShowSelectedTest, TickedRowsCloseUpFromRowThreeAndOffRestoresEveryPlace)
{
    const struct {
        const char *Name;
        bool Speed;
        std::vector<int> Ticked;
        int SpeedRow;
        std::vector<std::pair<int, int>> Rows; // channel, row (-1: none)
    } cases[] = {
        {"speed unticked", false, {3, 10}, -1, {{3, 3}, {10, 4}, {0, -1}, {55, -1}}},
        {"speed ticked", true, {0, 55}, 3, {{0, 4}, {55, 5}, {1, -1}}},
        {"nothing ticked", false, {}, -1, {{0, -1}, {23, -1}}},
    };
    for (const auto &c : cases) {
        Graph->SpeedVisible = c.Speed;
        for (TGraphChannelInfo &ci : Graph->ChannelInfos)
            ci.Visible = false;
        for (int i : c.Ticked)
            Graph->ChannelInfos[static_cast<size_t>(i)].Visible = true;
        // Ticked {3, 10} without speed gives channel 3 row 3 and channel 10 row 4; with speed
        // ticked, speed takes row 3 and channels 0 and 55 take rows 4 and 5.
        const std::vector<int> rows = AssignGridRows(*Graph, true);
        EXPECT_EQ(Graph->SpeedGridRow, c.SpeedRow) << c.Name;
        EXPECT_EQ(rows.size(), c.Ticked.size() + (c.Speed ? 1 : 0)) << c.Name;
        for (const auto &[channel, row] : c.Rows)
            EXPECT_EQ(Graph->ChannelInfos[static_cast<size_t>(channel)].GridRow, row)
                << c.Name << " channel " << channel;

        const std::vector<int> all = AssignGridRows(*Graph, false);
        EXPECT_EQ(all.size(), 1u + GraphChannelCount) << c.Name;
        EXPECT_EQ(Graph->SpeedGridRow, 3) << c.Name;
        for (int i = 0; i < GraphChannelCount; ++i)
            EXPECT_EQ(Graph->ChannelInfos[static_cast<size_t>(i)].GridRow, i + 4) << c.Name;
    }
}
} // namespace
