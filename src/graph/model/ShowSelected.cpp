/*
 * Walks speed and then each channel in index order, giving out data-grid rows from 3 upward and
 * writing each one's row back to the model as it goes.
 */
#include "graph/model/ShowSelected.h"

#include "graph/model/GraphModel.h"

std::vector<int> AssignGridRows(TGraphModel &graph, bool selectedOnly)
{
    std::vector<int> rows;
    int next = 3;
    graph.SpeedGridRow = -1;
    if (!selectedOnly || graph.SpeedVisible) {
        graph.SpeedGridRow = next;
        rows.push_back(next++);
    }
    for (int i = 0; i < GraphChannelCount; ++i) {
        TGraphChannelInfo &ci = graph.ChannelInfos[static_cast<size_t>(i)];
        if (!selectedOnly) {
            ci.GridRow = static_cast<int8_t>(i + 4);
            rows.push_back(i + 4);
        } else if (ci.Visible) {
            ci.GridRow = static_cast<int8_t>(next);
            rows.push_back(next++);
        } else {
            ci.GridRow = -1;
        }
    }
    return rows;
}
