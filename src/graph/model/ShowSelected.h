#pragma once
// "Show Selected Channels Only": which data-grid row speed and each graph channel take. Off,
// every row has its fixed place (speed 3, channel i at i + 4); on, rows whose channel is not
// ticked are left out and the ticked ones close up from row 3.
#include <vector>

class TGraphModel;

// Sets SpeedGridRow and every channel's GridRow (-1: no row); returns the rows in use from
// row 3 on, in order.
std::vector<int> AssignGridRows(TGraphModel &graph, bool selectedOnly);
