using System;

namespace VuzadEngine
{
    // On OnRenderImage: the effect turns high-dynamic-range input into low-dynamic-range output.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectTransformsToLDR : Attribute
    {
    }

    // On OnRenderImage: the effect renders through command buffers.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectUsesCommandBuffer : Attribute
    {
    }

    // On OnRenderImage: the effect runs after the opaque geometry.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectOpaque : Attribute
    {
    }

    // On OnRenderImage: the effect runs after the dynamic-resolution scale.
    [AttributeUsage(AttributeTargets.Method)]
    public sealed class ImageEffectAfterScale : Attribute
    {
    }
}
