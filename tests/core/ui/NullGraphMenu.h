#pragma once
// A graph module that does nothing; tests override only the calls they watch.
#include "seams/GraphSeams.h"

struct TNullGraphMenu : TGraphMenuService {
    void ShowGraph() override {}
    void LoadRunSlot(int, bool, bool) override {}
    void GraphReportSection(int, int, int) override {}
    void SetWindowsDisabled(bool, bool) override {}
    void RedrawGates() override {}
    bool LinkNavigatorIfActive() override { return false; }
    void RecalcCentrelineDeviation() override {}
    void StoreChannelSettings() override {}
    void StoreTrackOffsets(int) override {}
    void RedrawSectorMarkers() override {}
};
