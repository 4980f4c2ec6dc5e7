#pragma once
// The tag manager (manager slot 2): the names of the tags game objects carry, of the 32 layers,
// and the sorting layers renderers draw 2D content in. Built-in names come from Reset; the
// project's names are read from the global manager file. Main thread.
#include <cstdint>
#include <functional>
#include <map>
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Utilities/dynamic_array.h"

struct SortingLayerEntry
{
    core::string name;
    uint32_t uniqueID = 1; // 0 identifies the "Default" layer
    uint8_t flag = 0;      // not serialized

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(uniqueID, "uniqueID");
    }
};

class TagManager : public GlobalGameManager
{
    VZ_DECLARE_OBJECT_CLASS(TagManager, GlobalGameManager)

    static constexpr uint32_t kUnknownTag = 0xFFFFFFFFu;
    static constexpr uint32_t kFirstUserTag = 20000;
    static constexpr uint32_t kLastStoredUserTag = 30000;
    static constexpr int32_t kLayerCount = 32;
    static constexpr int32_t kFirstUserLayer = 8;

    explicit TagManager(MemLabelId label);
    ~TagManager() override;

    // Empties every name, then registers the "Default" sorting layer, the built-in tags and the
    // built-in layers.
    void Reset() override;
    bool HoldsNoObjectReferences() const override { return true; }

    // Duplicate names or numbers are logged and the first registration is kept.
    void RegisterTag(uint32_t tag, const core::string& name);
    void RegisterLayer(int32_t layer, const core::string& name);

    // The tag number, or kUnknownTag.
    uint32_t StringToTag(const core::string& name) const;
    // The layer's name; an out-of-range layer logs an error and gives an empty name.
    const core::string& LayerToName(int32_t layer) const;

    // Sorting layer values are positions relative to the "Default" layer; unknown IDs and values give 0.
    uint32_t GetSortingLayerUniqueIDFromValue(int32_t value) const;
    int32_t GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const;
    bool IsSortingLayerUniqueIDValid(uint32_t uniqueID) const;
    // Inserts {"Default", 0} first when no layer has unique ID 0.
    void EnsureDefaultSortingLayer();
    const dynamic_array<SortingLayerEntry>& GetSortingLayers() const { return m_SortingLayers; }
    int32_t GetDefaultSortingLayerPosition() const { return m_DefaultSortingLayerPosition; }

    // Reading the project's names (after Reset): user tags numbered from 20000 in list order,
    // user layers 8-31 by position, and the sorting layer list.
    void ApplyStoredTags(const dynamic_array<core::string>& tags);
    void ApplyStoredLayers(const dynamic_array<core::string>& layers);
    void ApplyStoredSortingLayers(const dynamic_array<SortingLayerEntry>& sortingLayers);
    // The stored tag list: the names of tags 20000 to 30000 ascending; serialized files leave
    // empty names out.
    dynamic_array<core::string> GetStoredTags(bool serializedFile) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    template<typename T>
    using NodeAllocator = MemLabelAllocator<T, kMemPermanentId>;
    typedef std::map<core::string, uint32_t, std::less<core::string>, NodeAllocator<std::pair<const core::string, uint32_t>>> NameToNumberMap;
    typedef std::map<uint32_t, core::string, std::less<uint32_t>, NodeAllocator<std::pair<const uint32_t, core::string>>> NumberToNameMap;

    void UpdateDefaultSortingLayerPosition();

    NameToNumberMap* m_TagByName;
    NumberToNameMap* m_NameByTag;
    NameToNumberMap* m_LayerByName;
    core::string m_LayerNames[kLayerCount];
    dynamic_array<SortingLayerEntry> m_SortingLayers;
    int32_t m_DefaultSortingLayerPosition;
};

// The tag manager in manager slot 2, null when absent.
TagManager* GetTagManager();

template<typename TransferFunction>
void TagManager::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    if (transfer.IsReading())
    {
        Reset();
        dynamic_array<core::string> tags;
        transfer.Transfer(tags, "tags");
        ApplyStoredTags(tags);

        dynamic_array<core::string> layers;
        if (transfer.IsVersion(1))
        {
            layers.resize_initialized(kLayerCount);
            for (int32_t i = 0; i < kLayerCount; ++i)
            {
                const core::string field = FormatToString(i < kFirstUserLayer ? "Builtin Layer %d" : "User Layer %d", i);
                transfer.Transfer(layers[i], field.c_str());
            }
        }
        else
        {
            transfer.Transfer(layers, "layers");
        }
        ApplyStoredLayers(layers);

        dynamic_array<SortingLayerEntry> sortingLayers;
        transfer.Transfer(sortingLayers, "m_SortingLayers");
        ApplyStoredSortingLayers(sortingLayers);
        return;
    }

    dynamic_array<core::string> tags = GetStoredTags((transfer.GetFlags() & 1) != 0);
    transfer.Transfer(tags, "tags");
    dynamic_array<core::string> layers(m_LayerNames, m_LayerNames + kLayerCount);
    transfer.Transfer(layers, "layers");
    transfer.Transfer(m_SortingLayers, "m_SortingLayers");
}
