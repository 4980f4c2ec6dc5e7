#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/BaseClasses/GameObject.h"

namespace
{
// The position of the filter's component among its game object's components; -1 when not found.
int32_t OrderIndex(const ImageFilter& filter)
{
    const Vuzad::Component* component = static_cast<const Vuzad::Component*>(filter.behaviour);
    const GameObject* gameObject = component != nullptr ? component->GetGameObject() : nullptr;
    if (gameObject == nullptr)
        return -1;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
        if (&gameObject->GetComponentAtIndex(i) == component)
            return i;
    return -1;
}
}

ImageFilters::ImageFilters()
    : m_AfterOpaque(kMemRenderer)
    , m_Final(kMemRenderer)
    , m_CommandBufferCount(0)
{
}

void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter.behaviour, filter.render);
    if (filter.usesCommandBuffer)
        ++m_CommandBufferCount;
    dynamic_array<ImageFilter>& list = filter.stage == ImageFilter::kStageOpaque ? m_AfterOpaque : m_Final;
    const int32_t order = OrderIndex(filter);
    // Walking back from the end: the new entry goes right after the first entry that sorts
    // before it or equal to it, else to the front.
    size_t position = 0;
    for (size_t i = list.size(); i > 0; --i)
    {
        const ImageFilter& entry = list[i - 1];
        if (entry.stage < filter.stage || (entry.stage == filter.stage && OrderIndex(entry) <= order))
        {
            position = i;
            break;
        }
    }
    list.insert(list.begin() + position, 1, filter);
}

void ImageFilters::RemoveImageFilter(Object* behaviour, ImageFilter::RenderFunction render)
{
    RemoveFrom(m_AfterOpaque, behaviour, render);
    RemoveFrom(m_Final, behaviour, render);
}

void ImageFilters::RemoveFrom(dynamic_array<ImageFilter>& list, Object* behaviour, ImageFilter::RenderFunction render)
{
    for (size_t i = list.size(); i > 0; --i)
    {
        const ImageFilter& entry = list[i - 1];
        if (entry.behaviour != behaviour || entry.render != render)
            continue;
        if (entry.usesCommandBuffer)
            --m_CommandBufferCount;
        list.erase(list.begin() + (i - 1));
    }
}
