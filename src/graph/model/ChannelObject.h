#pragma once
// The channel object behind a channel id, for the graph's view of a channel: visible flag,
// axis, smoothing and run colours are the same members in every kind, so one generic `f`
// serves a CAN channel and each standard channel alike.
#include "core/model/ChannelCatalogue.h"
#include "core/model/GlobalVariables.h"

#include <type_traits>
#include <variant>

// Calls `f` with the channel behind `id`; nothing when there is none.
template <typename F> void WithChannelObject(TGlobalVariables &model, int id, F &&f)
{
    if (id >= FirstCANChannelId && id <= LastCANChannelId) {
        if (TCANChannelData *c = model.CANChannel(id))
            f(*c);
        return;
    }
    std::visit(
        [&](auto c) {
            if constexpr (std::is_pointer_v<decltype(c)>) {
                if (c)
                    f(*c);
            }
        },
        model.StandardChannel.Find(id));
}
