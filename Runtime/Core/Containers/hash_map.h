#pragma once
// A hash_set of {key, mapped value} pairs whose hash and equality look at the key only.
#include <tuple>
#include "Runtime/Core/Containers/hash_set.h"

template<typename Key, typename Mapped, typename Hash = DefaultHash<Key>, typename Equal = std::equal_to<Key>>
class hash_map : public hash_set<std::pair<const Key, Mapped>, Hash, Equal, hash_set_detail::select_first>
{
    typedef hash_set<std::pair<const Key, Mapped>, Hash, Equal, hash_set_detail::select_first> Base;

public:
    typedef Key key_type;
    typedef Mapped mapped_type;
    typedef std::pair<const Key, Mapped> value_type;

    using Base::Base;

    // The mapped value of key, inserted value-initialised when the key is absent.
    Mapped& operator[](const Key& key)
    {
        return this
            ->InsertWith(
                key,
                [&key](void* storage) { new (storage) value_type(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple()); })
            .first->second;
    }
};
