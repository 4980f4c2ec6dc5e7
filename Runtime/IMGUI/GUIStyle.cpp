/*
 * Defines the per-state field names and the default style.
 */
#include "Runtime/IMGUI/GUIStyle.h"

// Transfer pairs entry i with GetState(i), so keep the member order.
const char* const GUIStyle::kStateNames[kStateCount] = {
    "m_Normal",
    "m_Hover",
    "m_Active",
    "m_Focused",
    "m_OnNormal",
    "m_OnHover",
    "m_OnActive",
    "m_OnFocused",
};

GUIStyle::GUIStyle()
    : m_Name(kMemString)
{
}
