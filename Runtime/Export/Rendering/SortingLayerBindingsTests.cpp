#include <gtest/gtest.h>
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Export/Rendering/SortingLayerBindings.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

// Values count from the default layer; ID 0, unknown IDs and a missing tag manager give 0.
TEST(SortingLayerBindings, ALayersValueIsItsPositionFromTheDefaultLayer)
{
    Object* previous = GetManagerFromTable(kTagManagerSlot);
    SetManagerPtrInTable(kTagManagerSlot, nullptr);
    EXPECT_EQ(0, SortingLayer_GetLayerValueFromID(7));

    TagManager* tags = static_cast<TagManager*>(Object::Produce(nullptr, &TagManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
    SetManagerPtrInTable(kTagManagerSlot, tags);
    dynamic_array<SortingLayerEntry> layers(kMemTempAlloc);
    for (const auto& [name, id] : {std::pair{"Back", 7u}, std::pair{"Default", 0u}, std::pair{"Front", 9u}, std::pair{"Top", 4u}})
    {
        SortingLayerEntry entry;
        entry.name = name;
        entry.uniqueID = id;
        layers.push_back(entry);
    }
    tags->ApplyStoredSortingLayers(layers);
    const struct
    {
        int32_t id;
        int32_t value;
    } cases[] = {{0, 0}, {7, -1}, {9, 1}, {4, 2}, {5, 0}, {-1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(c.value, SortingLayer_GetLayerValueFromID(c.id)) << c.id;

    SetManagerPtrInTable(kTagManagerSlot, previous);
    DestroySingleObject(tags);
}
