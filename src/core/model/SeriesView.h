#pragma once
// TSeriesView: read-only samples of one channel in one file slot, whatever the element type the
// model stores them in (ChannelCatalogue.h). The chart, the report engine and the exports read
// runs through it instead of reaching into the channel objects.
//
// A view made by Of() borrows the slot's array: it stays valid until that slot is loaded,
// cleared, resized or copied into. One made by Kept() holds the array's samples instead (the
// model's arrays are copy on write), so it reads what the slot held when it was made for as
// long as it lives, without a copy. An unknown channel id or a slot outside 0..4 gives an
// empty view, as the model's own accessors read 0 there.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "core/model/ChannelCatalogue.h"

class TGlobalVariables;

class TSeriesView
{
public:
    using TSamples =
        std::variant<std::span<const double>, std::span<const float>, std::span<const uint8_t>>;

    TSeriesView() = default;

    static TSeriesView Of(const TGlobalVariables &model, int channelId, int slot);
    static TSeriesView Kept(const TGlobalVariables &model, int channelId, int slot);
    // A view keeping samples worked out from a slot's (the slot's own stay as they were).
    static TSeriesView Owned(int channelId, int slot, std::vector<double> samples);

    // The samples' own block when the view keeps an array of doubles (Kept()); null otherwise.
    std::shared_ptr<const std::vector<double>> KeptDoubles() const;
    // What keeps the samples of a Kept() view alive; null for a view made by Of().
    const std::shared_ptr<const void> &Owner() const { return FOwner; }
    const TSamples &Samples() const { return FSamples; }

    int ChannelId() const { return FChannelId; }
    int Slot() const { return FSlot; }
    // None for a channel the model does not have.
    TStorage Storage() const { return FStorage; }
    size_t Size() const;
    bool Empty() const { return Size() == 0; }

    // The sample as a double; 0 outside the array, as the model's accessors answer.
    double operator[](size_t index) const;

    // Calls f with the typed span, for loops over long runs that should not convert per sample.
    template <typename F> decltype(auto) Visit(F &&f) const
    {
        return std::visit(std::forward<F>(f), FSamples);
    }

private:
    TSeriesView(int channelId, int slot, TStorage storage, TSamples samples);

    TStorage FStorage = TStorage::None;
    int FChannelId = -1;
    int FSlot = -1;
    TSamples FSamples;
    std::shared_ptr<const void> FOwner; // the kept block (Kept() only)
};
