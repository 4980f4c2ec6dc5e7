/*
 * Forwards the free touch functions to one installed source, held in a file-wide pointer that
 * starts null and is not owned here.
 */
#include "Runtime/Input/TouchSource.h"

namespace
{
ITouchSource* s_TouchSource = nullptr;
}

void SetTouchSource(ITouchSource* source)
{
    s_TouchSource = source;
}

int32_t GetActiveTouchCount()
{
    return s_TouchSource != nullptr ? s_TouchSource->GetActiveTouchCount() : 0;
}

int32_t GetTouchCount()
{
    return s_TouchSource != nullptr ? s_TouchSource->GetTouchCount() : 0;
}

// Without a source, touch keeps whatever the caller had in it.
bool GetTouch(int32_t index, TouchRecord& touch)
{
    return s_TouchSource != nullptr && s_TouchSource->GetTouch(index, touch);
}

void ResetTouchInput()
{
    if (s_TouchSource != nullptr)
        s_TouchSource->ResetTouches();
}
