#pragma once
// TSharedSamples: an immutable run of samples that any number of holders share, either a vector
// of its own or samples that lie in someone else's array (a run's channel as loaded), kept alive
// by that array's owner. A trace of an hour-long run read where it lies costs no copy and no
// fresh memory; one that had to be computed holds its own.
//
// It reads as the shared pointer to a vector it stands for: `v->size()`, `(*v)[k]`, `!v` (no
// samples at all, as a null pointer), `v.reset()`. The samples never change while any holder
// lives: only Take() hands the vector out, and then only the last holder's own.
#include <cstddef>
#include <memory>
#include <span>
#include <utility>
#include <vector>

template <typename T> class TSharedSamples
{
public:
    TSharedSamples() = default;
    // Samples that lie in an array `owner` keeps alive and never changes while it lives.
    TSharedSamples(std::shared_ptr<const void> owner, std::span<const T> samples)
        : FOwner(std::move(owner)), FSamples(FOwner ? samples : std::span<const T>())
    {
    }
    // A vector of its own, given back by Take() when no other holder is left.
    static TSharedSamples Own(std::vector<T> &&values)
    {
        auto own = std::make_shared<std::vector<T>>(std::move(values));
        TSharedSamples s(own, std::span<const T>(*own));
        s.FOwn = own.get();
        return s;
    }
    // A vector someone made: shared, never taken back.
    TSharedSamples(std::shared_ptr<const std::vector<T>> values)
        : TSharedSamples(values, values ? std::span<const T>(*values) : std::span<const T>())
    {
    }
    TSharedSamples(std::shared_ptr<std::vector<T>> values)
        : TSharedSamples(std::shared_ptr<const std::vector<T>>(std::move(values)))
    {
    }

    explicit operator bool() const { return FOwner != nullptr; }
    const std::span<const T> &operator*() const { return FSamples; }
    const std::span<const T> *operator->() const { return &FSamples; }
    std::span<const T> Span() const { return FSamples; }
    const std::shared_ptr<const void> &Owner() const { return FOwner; }
    // True when the samples lie in an array this object did not make.
    bool Borrowed() const { return FOwner && !FOwn; }
    void reset() { *this = TSharedSamples(); }

    // The samples as a vector of one's own, this object left empty: its own vector moved out
    // when no other holder is left, a copy otherwise (samples that lie elsewhere are never
    // taken from their owner).
    std::vector<T> Take()
    {
        std::vector<T> out;
        if (FOwn && FOwner.use_count() == 1)
            out = std::move(*FOwn);
        else
            out.assign(FSamples.begin(), FSamples.end());
        reset();
        return out;
    }

private:
    std::shared_ptr<const void> FOwner;
    std::span<const T> FSamples;
    std::vector<T> *FOwn = nullptr; // the vector Own() made, else null
};
