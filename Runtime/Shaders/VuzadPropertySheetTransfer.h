#pragma once
// The transfer of the saved property block, included by the units that instantiate it with the
// transfer kinds (they include SerializeTransfer.h first).
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/VuzadPropertySheet.h"

namespace saved_properties_detail
{
// One stored entry: the property name as text and its value.
template<typename V>
struct Entry
{
    static constexpr const char* kSerializedTypeName = "pair";

    core::string name;
    V value{};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        if constexpr (std::is_same_v<TransferFunction, SafeBinaryRead>)
        {
            // Version 3 keys are strings; older data keys each entry with a record holding "name".
            if (transfer.BeginTransfer("first", SerializeTraits<core::string>::GetTypeString(), nullptr, true) != SafeBinaryRead::kNotFound)
            {
                if (std::strcmp(transfer.GetCurrentStoredNode().Type(), "FastPropertyName") == 0)
                    transfer.Transfer(name, "name");
                else
                    SerializeTraits<core::string>::Transfer(name, transfer);
                transfer.EndTransfer();
            }
        }
        else
            transfer.Transfer(name, "first");
        transfer.Transfer(value, "second");
    }
};

// The entries of one map as stored: a "map" whose elements are read and written in list order.
template<typename V>
struct EntryList : std::vector<Entry<V>>
{
};
}

template<typename V>
struct SerializeContainer<saved_properties_detail::EntryList<V>> : SerializeContainer<std::vector<saved_properties_detail::Entry<V>>>
{
};

template<typename V>
struct SerializeTraits<saved_properties_detail::EntryList<V>> : serialize_detail::ArrayTraitsBase<saved_properties_detail::Entry<V>>
{
    static const char* GetTypeString() { return kCommonString.map; }
    template<typename TransferFunction>
    static void Transfer(saved_properties_detail::EntryList<V>& data, TransferFunction& transfer)
    {
        transfer.TransferSTLStyleArray(static_cast<std::vector<saved_properties_detail::Entry<V>>&>(data));
    }
};

namespace saved_properties_detail
{
template<typename V, typename TransferFunction>
void TransferMap(std::map<int32_t, V>& map, const char* name, TransferFunction& transfer)
{
    EntryList<V> list;
    if constexpr (TransferFunction::IsWriting())
    {
        for (auto& entry : map)
        {
            FastPropertyName property;
            property.index = entry.first;
            list.push_back(Entry<V>{core::string(property.GetName()), entry.second});
        }
        std::sort(list.begin(), list.end(), [](const Entry<V>& a, const Entry<V>& b) { return std::strcmp(a.name.c_str(), b.name.c_str()) < 0; });
    }
    transfer.Transfer(list, name);
    if constexpr (TransferFunction::IsReading())
    {
        // emplace keeps an existing entry: the first of duplicate names wins.
        map.clear();
        for (Entry<V>& entry : list)
            map.emplace(FastPropertyName(entry.name.c_str()).index, entry.value);
    }
}
}

template<typename TransferFunction>
void VuzadPropertySheet::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        for (auto& entry : m_TexEnvs)
            transfer.Transfer(entry.second.m_Texture, "m_Texture");
    }
    else
    {
        saved_properties_detail::TransferMap(m_TexEnvs, "m_TexEnvs", transfer);
        saved_properties_detail::TransferMap(m_Floats, "m_Floats", transfer);
        saved_properties_detail::TransferMap(m_Colors, "m_Colors", transfer);
    }
}
