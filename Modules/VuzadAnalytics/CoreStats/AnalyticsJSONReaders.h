#pragma once
// Reading helpers of the analytics records over the JSON reader: the map forms that the reader's
// container rules do not cover.
#include "Modules/JSONSerialize/Public/JSONRead.h"

namespace analytics_json
{
// The member's node in the reader's current object, or null.
inline const JSONNode* FindMember(JSONRead& reader, const char* name)
{
    const JSONNode* current = reader.GetCurrentNode();
    if (current == nullptr || !current->IsObject())
        return nullptr;
    return JSONRead::GetValueForKey(reader.GetCurrentTypeName(), *current, name);
}

// Reads node as a value of T (its type name current), then puts the reader back.
template<typename T>
void ReadNodeAs(JSONRead& reader, const JSONNode& node, T& value)
{
    const JSONNode* outerNode = reader.GetCurrentNode();
    const char* outerTypeName = reader.GetCurrentTypeName();
    reader.SetCurrentNode(&node);
    reader.SetCurrentTypeName(JSONTraits<T>::TypeName());
    JSONTraits<T>::Transfer(value, reader);
    reader.SetCurrentNode(outerNode);
    reader.SetCurrentTypeName(outerTypeName);
}

// One element of a map's array form.
template<typename Key, typename Value>
struct MapPair
{
    static constexpr const char* kSerializedTypeName = "pair";
    Key first{};
    Value second{};
    void Transfer(JSONRead& reader)
    {
        reader.Transfer(first, "first");
        reader.Transfer(second, "second");
    }
};

// The elements of an array of {"first": key, "second": value} into the map, each value read over
// a default one; a key already present keeps its first value, a missing "first" is the empty key.
template<typename Map>
void ReadPairArray(JSONRead& reader, const JSONNode& array, Map& map)
{
    for (const JSONNode& element : array.GetArray())
    {
        MapPair<typename Map::key_type, typename Map::mapped_type> pair;
        ReadNodeAs(reader, element, pair);
        map.emplace(std::move(pair.first), std::move(pair.second));
    }
}
}
