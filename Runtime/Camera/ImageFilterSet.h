#pragma once
// One camera's registered image effects: the after-opaque list (stage 0) and the final list
// (stages 1 and 2), each sorted by stage and then by the position of the effect's component on
// its game object, registration order breaking ties; at most one entry per (component, render
// function). Main thread.
#include <cstdint>
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Utilities/dynamic_array.h"

class ImageFilters
{
public:
    ImageFilters();

    // Replaces an entry of the same component and render function.
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the component and render function from both lists.
    void RemoveImageFilter(Object* behaviour, ImageFilter::RenderFunction render);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetFinalFilters() const { return m_Final; }
    int32_t GetCommandBufferCount() const { return m_CommandBufferCount; }
    bool IsEmpty() const { return m_AfterOpaque.empty() && m_Final.empty(); }

private:
    void RemoveFrom(dynamic_array<ImageFilter>& list, Object* behaviour, ImageFilter::RenderFunction render);

    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_Final;
    int32_t m_CommandBufferCount;
};
