#pragma once
// The native form of a managed GUIContent: its text and tooltip as UTF-16 and its image by
// instance ID. Conversions go into a ring of 4 records that the style calls reuse in turn, so up to
// 4 converted contents are valid at once. Main thread.
#include <cstdint>
#include <string>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Serialize/InstanceID.h"

struct GUIContent
{
    std::u16string text;
    std::u16string tooltip;
    InstanceID image = kInstanceIDNone;
};

// The next record of the ring, filled from the managed content; a null content is warned about
// ("GUIContent is null. Use GUIContent.none.") and gives an empty one.
GUIContent& GUIContentFromManaged(ScriptingObjectPtr managed);
