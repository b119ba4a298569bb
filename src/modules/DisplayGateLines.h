#pragma once
// The program's start/finish and split lines as the display module's seven gate lines: what
// "Upload To DUV" sends and where "Download From DUV" puts what it read.
#include "modules/DisplayModule.h"

#include <functional>

struct TSplitInfo;

// Line 1 is the start/finish line, lines 2 to 7 splits 1 to 6. A download clears the splits
// after the sixth; splits the program does not hold are neither sent (zeros go out) nor set.
// `changed` runs after a download (whatever shows the lines redraws them).
TDisplayModule::TFeedback GateLineFeedback(TSplitInfo &lines, std::function<void()> changed = {});
