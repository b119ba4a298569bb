// The fuzz targets the replay program knows; the build generates the table from fuzz/*.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

struct TReplayTarget {
    const char *Name;
    int (*Entry)(const uint8_t *data, size_t size);
};

extern const TReplayTarget ReplayTargets[];
extern const size_t ReplayTargetCount;
