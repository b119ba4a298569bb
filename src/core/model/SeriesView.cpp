/*
 * Builds read-only views over one channel's slot. Of() spans the slot's own storage directly.
 * Kept() first copies the slot's TSampleArray, which only shares its block, into a shared owner,
 * so the span survives later changes to the slot. Owned() wraps computed doubles the same way. CAN
 * channels are checked first and give float views; otherwise the standard-channel lookup gives a
 * variant whose element type chooses the storage tag. Size and indexing both go through Visit, so
 * they read the typed span without a per-type branch.
 */
#include "core/model/SeriesView.h"

#include "core/model/GlobalVariables.h"

namespace
{
// Any element type other than double or float is tagged Byte.
template <typename T> constexpr TStorage StorageFor()
{
    if constexpr (std::is_same_v<T, double>)
        return TStorage::Double;
    else if constexpr (std::is_same_v<T, float>)
        return TStorage::Single;
    else
        return TStorage::Byte;
}
} // namespace

TSeriesView::TSeriesView(int channelId, int slot, TStorage storage, TSamples samples)
    : FStorage(storage), FChannelId(channelId), FSlot(slot), FSamples(samples)
{
}

TSeriesView TSeriesView::Of(const TGlobalVariables &model, int channelId, int slot)
{
    if (const TCANChannelData *extra = model.CANChannel(channelId)) {
        // A bad slot still reports Single storage, so the caller sees the channel's type even
        // though the span holds no samples.
        if (!ValidSlot(slot))
            return TSeriesView(channelId, slot, TStorage::Single, std::span<const float>());
        return TSeriesView(channelId, slot, TStorage::Single,
                           std::span<const float>(extra->GetData(slot)));
    }
    // Find is not const only because it hands out writable channels; nothing is written here.
    const TStandardChannelRef ref =
        const_cast<TStandardChannel &>(model.StandardChannel).Find(channelId);
    return std::visit(
        [&](auto channel) {
            if constexpr (std::is_same_v<decltype(channel), std::monostate>) {
                // std::monostate means the id is not a standard channel either, so the view gets
                // storage None and no samples.
                return TSeriesView(channelId, slot, TStorage::None, {});
            } else {
                using T = typename std::decay_t<decltype(*channel)>::ValueType;
                // GetData answers slot 0 for a bad slot; a view of a bad slot is empty instead.
                if (!ValidSlot(slot))
                    return TSeriesView(channelId, slot, StorageFor<T>(), std::span<const T>());
                const std::vector<T> &data = std::as_const(*channel).GetData(slot);
                return TSeriesView(channelId, slot, StorageFor<T>(), std::span<const T>(data));
            }
        },
        ref);
}

// A copy of a slot's array shares its samples (copy on write): while the copy lives, a change
// of the slot copies first, so the span into them stays what it was.
TSeriesView TSeriesView::Kept(const TGlobalVariables &model, int channelId, int slot)
{
    // A bad slot has nothing to keep, and Of() already answers an empty view for it.
    if (!ValidSlot(slot))
        return Of(model, channelId, slot);
    if (const TCANChannelData *extra = model.CANChannel(channelId)) {
        // The copy only shares the slot's block; a later write to the slot copies on write, and
        // this block stays as it was.
        auto kept = std::make_shared<const TSampleArray<float>>(extra->GetData(slot));
        TSeriesView view(channelId, slot, TStorage::Single, std::span<const float>(kept->Vector()));
        view.FOwner = std::move(kept);
        return view;
    }
    return std::visit(
        [&](auto channel) {
            if constexpr (std::is_same_v<decltype(channel), std::monostate>) {
                return TSeriesView(channelId, slot, TStorage::None, {});
            } else {
                using T = typename std::decay_t<decltype(*channel)>::ValueType;
                auto kept = std::make_shared<const TSampleArray<T>>(std::as_const(*channel).GetData(slot));
                TSeriesView view(channelId, slot, StorageFor<T>(), std::span<const T>(kept->Vector()));
                view.FOwner = std::move(kept);
                return view;
            }
        },
        const_cast<TStandardChannel &>(model.StandardChannel).Find(channelId));
}

TSeriesView TSeriesView::Owned(int channelId, int slot, std::vector<double> samples)
{
    auto kept = std::make_shared<const TSampleArray<double>>(std::move(samples));
    TSeriesView view(channelId, slot, TStorage::Double, std::span<const double>(kept->Vector()));
    view.FOwner = std::move(kept);
    return view;
}

std::shared_ptr<const std::vector<double>> TSeriesView::KeptDoubles() const
{
    if (FStorage != TStorage::Double || !FOwner)
        return {};
    // The vector inside the kept array, owned by it.
    const auto *kept = static_cast<const TSampleArray<double> *>(FOwner.get());
    // This is the aliasing constructor: the result shares ownership with FOwner but points at the
    // vector inside it, so the block lives as long as either of them.
    return std::shared_ptr<const std::vector<double>>(FOwner, &kept->Vector());
}

size_t TSeriesView::Size() const
{
    return Visit([](auto samples) { return samples.size(); });
}

double TSeriesView::operator[](size_t index) const
{
    return Visit([index](auto samples) {
        // An index past the end reads 0, and float and uint8_t samples are widened to double.
        return index < samples.size() ? static_cast<double>(samples[index]) : 0.0;
    });
}
