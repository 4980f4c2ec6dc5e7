/*
 * Keeps tag names and numbers in a map for each direction, the layer names in a fixed array, and
 * the sorting layers in drawing-list order. Reset empties these and registers the built-in names
 * through the same functions that stored names pass through later, so a built-in keeps its number
 * when a stored name clashes with it. Stored sorting layers instead replace the whole list, after
 * which the entry with unique ID 0 is ensured and its position cached. Sorting values are offsets
 * from that cached position, so it must be refreshed whenever the list changes.
 */
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogAssert.h"

VZ_DEFINE_OBJECT_CLASS(TagManager)

namespace
{
struct BuiltinName
{
    uint32_t number;
    const char* name;
};

constexpr BuiltinName kBuiltinTags[] = {
    {0, "Untagged"},
    {1, "Respawn"},
    {2, "Finish"},
    {3, "EditorOnly"},
    {5, "MainCamera"},
    {7, "GameController"},
    {6, "Player"},
};

constexpr BuiltinName kBuiltinLayers[] = {
    {0, "Default"},
    {1, "TransparentFX"},
    {2, "Ignore Raycast"},
    {4, "Water"},
    {5, "UI"},
};

// LayerToName returns a reference, so its out-of-range answer needs a string that outlives the
// call.
const core::string& EmptyName()
{
    static const core::string empty;
    return empty;
}
}

TagManager::TagManager(MemLabelId label)
    : GlobalGameManager(label)
    , m_TagByName(VZ_NEW(NameToNumberMap, kMemResource)())
    , m_NameByTag(VZ_NEW(NumberToNameMap, kMemResource)())
    , m_LayerByName(VZ_NEW(NameToNumberMap, kMemResource)())
    , m_SortingLayers(kMemDynamicArray)
    , m_DefaultSortingLayerPosition(0)
{
    // Reset dereferences the three maps, so the initializer list has to allocate them first.
    Reset();
}

TagManager::~TagManager()
{
    VZ_DELETE(m_TagByName, kMemResource);
    VZ_DELETE(m_NameByTag, kMemResource);
    VZ_DELETE(m_LayerByName, kMemResource);
}

void TagManager::Reset()
{
    m_TagByName->clear();
    m_NameByTag->clear();
    m_LayerByName->clear();
    // RegisterLayer refuses a slot that already has a name, so leftovers here would block the
    // built-in names below.
    for (core::string& name : m_LayerNames)
        name.clear();
    m_SortingLayers.clear();

    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    // Set explicitly because a new entry starts with unique ID 1.
    defaultLayer.uniqueID = 0;
    m_SortingLayers.push_back(defaultLayer);
    m_DefaultSortingLayerPosition = 0;

    for (const BuiltinName& tag : kBuiltinTags)
        RegisterTag(tag.number, core::string(tag.name));
    for (const BuiltinName& layer : kBuiltinLayers)
        RegisterLayer(static_cast<int32_t>(layer.number), core::string(layer.name));
}

void TagManager::RegisterTag(uint32_t tag, const core::string& name)
{
    // The two directions are inserted independently. Registering "Player" as 20000 leaves the name
    // meaning 6, yet number 20000 still gets the name "Player". Repeated empty names are not
    // reported, since a stored list may hold several blanks.
    if (!m_TagByName->insert(std::make_pair(name, tag)).second && !name.empty())
        VZ_REPORT_OBJECT(kModeLog, GetInstanceID(), "Default GameObject Tag: %s already registered", name.c_str());
    if (!m_NameByTag->insert(std::make_pair(tag, name)).second)
        VZ_REPORT_OBJECT(kModeLog, GetInstanceID(), "Default GameObject Tag for name: %s already registered", name.c_str());
}

void TagManager::RegisterLayer(int32_t layer, const core::string& name)
{
    // Only 32 layer names exist; anything else would be written past them.
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return;
    }
    if (!m_LayerByName->insert(std::make_pair(name, static_cast<uint32_t>(layer))).second && !name.empty())
        VZ_REPORT_OBJECT(kModeLog, GetInstanceID(), "Default GameObject BitMask: %s already registered", name.c_str());
    // A blank slot counts as free, so registering an empty name leaves the layer open to a later
    // one.
    if (!m_LayerNames[layer].empty())
    {
        VZ_REPORT_OBJECT(kModeLog, GetInstanceID(), "Default GameObject BitMask for name: %s already registered", name.c_str());
        return;
    }
    m_LayerNames[layer] = name;
}

uint32_t TagManager::StringToTag(const core::string& name) const
{
    auto found = m_TagByName->find(name);
    return found == m_TagByName->end() ? kUnknownTag : found->second;
}

const core::string& TagManager::LayerToName(int32_t layer) const
{
    if (layer < 0 || layer >= kLayerCount)
    {
        ErrorString("Layer index out of bounds");
        return EmptyName();
    }
    return m_LayerNames[layer];
}

uint32_t TagManager::GetSortingLayerUniqueIDFromValue(int32_t value) const
{
    // Widened to 64 bits so that a value near the int32 limits cannot overflow. With the default
    // at position 1 of three entries, value -1 selects entry 0, while value 2 gives position 3 and
    // falls out of range.
    const int64_t position = int64_t(value) + m_DefaultSortingLayerPosition;
    if (position < 0 || position >= static_cast<int64_t>(m_SortingLayers.size()))
        return 0;
    return m_SortingLayers[static_cast<size_t>(position)].uniqueID;
}

// A result of 0 means either the default layer or an unknown ID; IsSortingLayerUniqueIDValid tells
// them apart.
int32_t TagManager::GetSortingLayerValueFromUniqueID(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return 0;
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
        if (m_SortingLayers[i].uniqueID == uniqueID)
            return static_cast<int32_t>(i) - m_DefaultSortingLayerPosition;
    return 0;
}

bool TagManager::IsSortingLayerUniqueIDValid(uint32_t uniqueID) const
{
    if (uniqueID == 0)
        return true;
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == uniqueID)
            return true;
    return false;
}

void TagManager::EnsureDefaultSortingLayer()
{
    // An existing default entry stays where it was stored, even in the middle; the layers before
    // it then have negative values.
    for (const SortingLayerEntry& entry : m_SortingLayers)
        if (entry.uniqueID == 0)
            return;
    SortingLayerEntry defaultLayer;
    defaultLayer.name = "Default";
    defaultLayer.uniqueID = 0;
    m_SortingLayers.insert(m_SortingLayers.begin(), defaultLayer);
    // Every entry moved one place on; the default position follows its entry.
    UpdateDefaultSortingLayerPosition();
}

// Leaves the cached position unchanged if no entry has unique ID 0, so that entry must be in place
// first.
void TagManager::UpdateDefaultSortingLayerPosition()
{
    for (size_t i = 0; i < m_SortingLayers.size(); ++i)
    {
        if (m_SortingLayers[i].uniqueID == 0)
        {
            m_DefaultSortingLayerPosition = static_cast<int32_t>(i);
            return;
        }
    }
}

// Numbers follow list position, and a blank still uses one up: "Enemy", "", "Pickup" become 20000,
// 20001 and 20002.
void TagManager::ApplyStoredTags(const dynamic_array<core::string>& tags)
{
    for (size_t i = 0; i < tags.size(); ++i)
        RegisterTag(kFirstUserTag + static_cast<uint32_t>(i), tags[i]);
}

void TagManager::ApplyStoredLayers(const dynamic_array<core::string>& layers)
{
    // A list longer than 32 is cut off, and one with eight or fewer entries names no user layer.
    const size_t end = layers.size() < size_t(kLayerCount) ? layers.size() : size_t(kLayerCount);
    for (size_t i = kFirstUserLayer; i < end; ++i)
        RegisterLayer(static_cast<int32_t>(i), layers[i]);
}

void TagManager::ApplyStoredSortingLayers(const dynamic_array<SortingLayerEntry>& sortingLayers)
{
    m_SortingLayers = sortingLayers;
    EnsureDefaultSortingLayer();
    // EnsureDefaultSortingLayer refreshes the position only when it inserts; a stored list that
    // already contains the default depends on this call.
    UpdateDefaultSortingLayerPosition();
}

dynamic_array<core::string> TagManager::GetStoredTags(bool serializedFile) const
{
    dynamic_array<core::string> tags;
    // The map is ordered by number, so starting at 20000 skips the built-in tags. Blanks stay in
    // lists not meant for a serialized file because ApplyStoredTags numbers by position.
    for (auto it = m_NameByTag->lower_bound(kFirstUserTag); it != m_NameByTag->end() && it->first <= kLastStoredUserTag; ++it)
        if (!serializedFile || !it->second.empty())
            tags.push_back(it->second);
    return tags;
}

void TagManager::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<TagManager>(row, false);
    // Has to come before registration, which copies the fields into the class record.
    MarkNoReferenceScan(registration);
    RegisterClassType(registration);
}

TagManager* GetTagManager()
{
    Object* manager = GetManagerFromTable(kTagManagerSlot);
    // The slot holds a plain Object pointer, so an object of another class gives null rather than
    // a wrong cast.
    return manager != nullptr && manager->Is<TagManager>() ? static_cast<TagManager*>(manager) : nullptr;
}
