#pragma once
// The samples of one channel in one run: a std::vector that copies share until one side is
// changed (copy on write).
//
// The working copy in slot 0 is the main run until a tool changes either of them, so a load
// gives both slots the same arrays and the memory is touched once. Reading never copies; every
// member that can change the samples first makes the array this object's own (Mutable()).
// Binding a `const std::vector<T> &` reads without copying; code that needs a writable
// std::vector takes Mutable(), and must not keep that reference across a copy of this object.
// The first change of a shared array moves this object to a buffer of its own: references,
// spans and pointers taken before then still read the samples the other sharers keep.
//
// An array is used by one thread at a time (a load sizes a run's arrays side by side, each on a
// thread of its own); arrays that share a buffer are otherwise all used on the user-interface
// thread.
#include "platform/FirstTouch.h"

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

template <typename T> class TSampleArray
{
public:
    using value_type = T;
    using size_type = std::size_t;
    using const_iterator = typename std::vector<T>::const_iterator;

    TSampleArray() = default;
    TSampleArray(std::vector<T> &&values) { Adopt(std::move(values)); }
    TSampleArray(const std::vector<T> &values) { Adopt(std::vector<T>(values)); }
    TSampleArray(std::initializer_list<T> values) { Adopt(std::vector<T>(values)); }
    TSampleArray &operator=(std::vector<T> &&values)
    {
        Adopt(std::move(values));
        return *this;
    }
    TSampleArray &operator=(const std::vector<T> &values)
    {
        Adopt(std::vector<T>(values));
        return *this;
    }
    TSampleArray &operator=(std::initializer_list<T> values)
    {
        Adopt(std::vector<T>(values));
        return *this;
    }

    // ---- Reading: never copies ----
    std::size_t size() const { return FData ? FData->size() : 0; }
    bool empty() const { return size() == 0; }
    const T &operator[](std::size_t i) const { return (*FData)[i]; }
    const T *data() const { return FData ? FData->data() : nullptr; }
    const_iterator begin() const { return Vector().begin(); }
    const_iterator end() const { return Vector().end(); }
    const T &front() const { return FData->front(); }
    const T &back() const { return FData->back(); }
    const std::vector<T> &Vector() const { return FData ? *FData : Empty(); }
    operator const std::vector<T> &() const { return Vector(); }

    // True when another array holds the same samples.
    bool IsShared() const { return FData && FData.use_count() > 1; }
    bool SharesWith(const TSampleArray &other) const { return FData && FData == other.FData; }

    // ---- Changing: the array becomes this object's own first ----
    std::vector<T> &Mutable()
    {
        if (!FData)
            FData = std::make_shared<std::vector<T>>();
        else if (FData.use_count() > 1)
            FData = std::make_shared<std::vector<T>>(*FData);
        return *FData;
    }
    // For a caller that changes every array holding the block at once (a change of unit
    // converts all the slots that share it): when `holders` are all of them the block is
    // changed where it lies, so views that borrow it stay valid; when anyone else holds it too
    // (a reader keeping the samples as they were), as Mutable().
    std::vector<T> &MutableForAll(long holders)
    {
        if (FData && FData.use_count() == holders)
            return *FData;
        return Mutable();
    }
    T &operator[](std::size_t i) { return Mutable()[i]; }
    void assign(std::size_t count, const T &value) { Adopt(std::vector<T>(count, value)); }
    template <typename It> void assign(It first, It last) { Adopt(std::vector<T>(first, last)); }
    void clear() { FData.reset(); }
    void push_back(const T &value) { Mutable().push_back(value); }
    void resize(std::size_t count, const T &value = T{})
    {
        // The new room is written whole right away: its pages are mapped in one call rather
        // than faulted in one by one, which is dear for an hour-long run's arrays.
        if (FData && FData.use_count() > 1) {
            // Copy only what stays.
            std::vector<T> own;
            first_touch::Grow(own, count);
            own.assign(FData->begin(), FData->begin() + static_cast<std::ptrdiff_t>(
                                                            std::min(count, FData->size())));
            own.resize(count, value);
            Adopt(std::move(own));
        } else {
            std::vector<T> &own = Mutable();
            first_touch::Grow(own, count);
            own.resize(count, value);
        }
    }
    void shrink_to_fit()
    {
        if (FData && FData.use_count() == 1)
            FData->shrink_to_fit();
    }

    // The samples as a vector of one's own (copied only when shared); this array is left empty.
    std::vector<T> Take()
    {
        std::vector<T> out;
        if (FData)
            out = FData.use_count() == 1 ? std::move(*FData) : *FData;
        FData.reset();
        return out;
    }

    friend bool operator==(const TSampleArray &a, const TSampleArray &b)
    {
        return a.Vector() == b.Vector();
    }
    friend bool operator==(const TSampleArray &a, const std::vector<T> &b)
    {
        return a.Vector() == b;
    }

private:
    void Adopt(std::vector<T> &&values)
    {
        // An empty array holds no block, so that emptied runs give their memory back.
        if (values.empty())
            FData.reset();
        else
            FData = std::make_shared<std::vector<T>>(std::move(values));
    }
    static const std::vector<T> &Empty()
    {
        static const std::vector<T> none;
        return none;
    }

    std::shared_ptr<std::vector<T>> FData;
};
