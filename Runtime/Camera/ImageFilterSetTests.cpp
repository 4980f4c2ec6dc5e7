#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Camera/ImageFilterSet.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/RendererTestSupport.h"

namespace
{
void RenderA(Object*, Object*, Object*) {}
void RenderB(Object*, Object*, Object*) {}

ImageFilter Filter(Object* component, ImageFilter::RenderFunction render, int32_t stage, bool usesCommandBuffer = false)
{
    ImageFilter filter;
    filter.behaviour = component;
    filter.render = render;
    filter.stage = stage;
    filter.usesCommandBuffer = usesCommandBuffer ? 1 : 0;
    return filter;
}

std::vector<Object*> Components(const dynamic_array<ImageFilter>& list)
{
    std::vector<Object*> components;
    for (const ImageFilter& filter : list)
        components.push_back(filter.behaviour);
    return components;
}
}

// Effects run in the order of their components on the game object, whatever order they were
// added in; after-scale effects come after the others; opaque ones have their own list. Adding an
// effect again replaces it, and removal drops its command-buffer count.
TEST(ImageFilterSet, EffectsRunInComponentOrderByStage)
{
    renderer_test::RendererObjects objects;
    LineRenderer& first = objects.Add<LineRenderer>("effects");
    GameObject& gameObject = *first.GetGameObject();
    LineRenderer* second = renderer_test::Produce<LineRenderer>();
    LineRenderer* third = renderer_test::Produce<LineRenderer>();
    gameObject.AddComponentInternal(*second);
    gameObject.AddComponentInternal(*third);

    ImageFilters filters;
    filters.AddImageFilter(Filter(third, &RenderA, ImageFilter::kStageDefault));
    filters.AddImageFilter(Filter(&first, &RenderA, ImageFilter::kStageAfterScale));
    filters.AddImageFilter(Filter(second, &RenderA, ImageFilter::kStageDefault, true));
    filters.AddImageFilter(Filter(&first, &RenderB, ImageFilter::kStageDefault));
    filters.AddImageFilter(Filter(third, &RenderB, ImageFilter::kStageOpaque));
    EXPECT_EQ((std::vector<Object*>{&first, second, third, &first}), Components(filters.GetFinalFilters()));
    EXPECT_EQ(ImageFilter::kStageAfterScale, filters.GetFinalFilters()[3].stage);
    EXPECT_EQ((std::vector<Object*>{third}), Components(filters.GetAfterOpaqueFilters()));
    EXPECT_EQ(1, filters.GetCommandBufferCount());

    // Added again: one entry, and the count does not grow.
    filters.AddImageFilter(Filter(second, &RenderA, ImageFilter::kStageDefault, true));
    EXPECT_EQ(4u, filters.GetFinalFilters().size());
    EXPECT_EQ(1, filters.GetCommandBufferCount());
    filters.RemoveImageFilter(second, &RenderA);
    EXPECT_EQ((std::vector<Object*>{&first, third, &first}), Components(filters.GetFinalFilters()));
    EXPECT_EQ(0, filters.GetCommandBufferCount());
    objects.DestroyAll();
}
