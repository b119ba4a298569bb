#pragma once
// The drift editions' additions to the graph module's menu (editions 1 and 2), built once per
// graph menu when it is first shown: the sector items and the sector marker colours. Its
// drift scoring, lap timing, quick-test and replay items come with the drift tools.
class TGraphMenu;

void BuildTarvikGraphMenu(TGraphMenu &menu);
