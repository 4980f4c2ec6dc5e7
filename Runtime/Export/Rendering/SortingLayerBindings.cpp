// The managed SortingLayer's value of a layer ID: its position relative to the default layer.
#include "Runtime/Export/Rendering/SortingLayerBindings.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

// 0 for ID 0, an ID no layer has, or no tag manager.
int32_t SortingLayer_GetLayerValueFromID(int32_t id)
{
    const TagManager* tags = GetTagManager();
    return tags != nullptr ? tags->GetSortingLayerValueFromUniqueID(static_cast<uint32_t>(id)) : 0;
}
