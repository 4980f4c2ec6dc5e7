/*
 * Lets animation curves drive renderer state. For slot and material curves, GenerateBinding packs
 * an attribute string into a 32-bit word, BindValue turns that word into a target and a bindIndex,
 * and the get and set calls decode the bindIndex on each use. Receive shadows, sorting order and
 * line width go through getter and setter pairs registered in m_Properties instead. The binding
 * objects hang off four file-level pointers, which the register functions fill and the unregister
 * functions clean up, so registration has to come before the accessors at the end are useful.
 */
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include <cmath>
#include <cstdlib>
#include <cstring>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Camera/Lighting/LightmapSettingsManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorSpaceConversion.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
RendererAnimationBinding* s_SlotBinding = nullptr;
RendererMaterialAnimationBinding* s_MaterialBinding = nullptr;
RendererPropertiesAnimationBinding* s_PropertiesBinding = nullptr;
LineRendererParametersAnimationBinding* s_LineBinding = nullptr;

// The prefix includes the opening bracket. Comparisons use sizeof minus 1 to leave out the
// terminating zero, so text may follow.
const char kMaterialSlotPrefix[] = "m_Materials.Array.data[";
const char kMaterialPropertyPrefix[] = "material.";

// Gives null both for a missing target and for an object that is not a Renderer, so callers need a
// single check.
Renderer* RendererOf(const BoundCurve& bound)
{
    return dynamic_cast<Renderer*>(bound.targetObject);
}

// Unsigned, so that bit 31 (the whole-float flag) is an ordinary bit and the shift down to the
// component brings in no sign bits.
uint32_t WordOf(const BoundCurve& bound)
{
    return uint32_t(bound.bindIndex);
}

float GetReceiveShadows(Object& target)
{
    return (static_cast<Renderer&>(target).GetRendererData().flags & kRendererReceiveShadows) != 0 ? 1.0f : 0.0f;
}

// Values within 0.001 of zero count as off: 0.0005 clears the flag, -0.002 sets it. The other flag
// bits keep their state.
void SetReceiveShadows(Object& target, float value)
{
    uint32_t& flags = static_cast<Renderer&>(target).GetRendererData().flags;
    const bool on = value < -0.001f || value > 0.001f;
    flags = on ? (flags | kRendererReceiveShadows) : (flags & ~uint32_t(kRendererReceiveShadows));
}

float GetSortingOrder(Object& target)
{
    return float(static_cast<Renderer&>(target).GetSortingOrder());
}

// Rounds halves upward, where a plain cast would cut toward zero: 2.5 gives 3, -1.5 gives
// floor(-1.0) = -1, and -2.51 gives -3. The result is then narrowed to 16 bits.
void SetSortingOrder(Object& target, float value)
{
    static_cast<Renderer&>(target).SetSortingOrder(int16_t(int32_t(std::floor(value + 0.5f))));
}

// Reads through GetParameters, not the writable ones, so sampling the width never makes the
// renderer copy a shared block.
float GetLineWidthMultiplier(Object& target)
{
    return static_cast<LineRenderer&>(target).GetParameters().widthMultiplier;
}

void SetLineWidthMultiplier(Object& target, float value)
{
    // The writable parameters are the renderer's own copy once shared with a geometry job.
    static_cast<LineRenderer&>(target).GetWritableParameters().widthMultiplier = value;
}

// The property bindings call this in their constructors, so the type manager must be up before
// those bindings are created.
const ClassType* FloatType()
{
    return GetTypeManager().FindByName("float");
}

float Component(const Vector4f& v, int32_t component)
{
    const float values[4] = {v.x, v.y, v.z, v.w};
    return values[component & 3];
}
}

// The slot is checked against the material count on each write, because BindValue accepts a slot
// unchecked and the count can change later. Slot 5 of a renderer with two materials is ignored;
// the material list does not grow.
void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bound, InstanceID value) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer != nullptr && bound.bindIndex >= 0 && bound.bindIndex < renderer->GetMaterialCount())
        renderer->SetMaterial(value, bound.bindIndex);
}

InstanceID RendererAnimationBinding::GetPPtrValue(const BoundCurve& bound) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr || bound.bindIndex < 0 || bound.bindIndex >= renderer->GetMaterialCount())
        return kInstanceIDNone;
    return renderer->GetMaterial(bound.bindIndex);
}

// Accepts object-reference curves only: "m_Materials.Array.data[12]" gives attribute 12. A refusal
// leaves outputBinding untouched.
bool RendererAnimationBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const
{
    if (!pptrCurve)
        return false;
    const char* text = attribute.c_str();
    if (std::strncmp(text, kMaterialSlotPrefix, sizeof(kMaterialSlotPrefix) - 1) != 0)
        return false;
    const char* open = std::strchr(text, '[');
    const char* close = open != nullptr ? std::strchr(open, ']') : nullptr;
    // Empty brackets need their own test: strtol would read no digits, return 0 and stop at the
    // closing bracket, which the later check would take for slot 0.
    if (close == nullptr || close == open + 1)
        return false;
    char* end = nullptr;
    const long slot = std::strtol(open + 1, &end, 10);
    // The number must run right up to the bracket, so "[x]" and "[2x]" are refused.
    if (end != close || slot < 0)
        return false;
    outputBinding.attribute = uint32_t(slot);
    outputBinding.isPPtrCurve = true;
    return true;
}

const ClassType* RendererAnimationBinding::BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    bound.targetObject = &target;
    bound.bindIndex = int32_t(inputBinding.attribute);
    return &Material::GetClassTypeStatic();
}

// "material._Glossiness" sets only the whole-float bit above the name's hash. "material._Color.a"
// has letter index 3, so its top bits are 0x40000000 | 0x30000000 = 0x70000000.
// "material._Offset.z" has index 6, so component 2 without the colour bit: 0x20000000.
bool RendererMaterialAnimationBinding::GenerateBinding(const core::string& attribute, bool pptrCurve, GenericBinding& outputBinding) const
{
    if (pptrCurve)
        return false;
    const char* text = attribute.c_str();
    if (std::strncmp(text, kMaterialPropertyPrefix, sizeof(kMaterialPropertyPrefix) - 1) != 0)
        return false;
    const std::string rest(text + sizeof(kMaterialPropertyPrefix) - 1);
    const size_t dot = rest.find('.');
    uint32_t word = 0;
    std::string name = rest;
    if (dot == std::string::npos)
        word = kMaterialBindingFloat;
    else
    {
        name = rest.substr(0, dot);
        const std::string component = rest.substr(dot + 1);
        if (component.size() != 1)
            return false;
        // The order matters: index & 3 maps both rgba and xyzw to components 0 to 3, and an index
        // below 4 marks a colour.
        static const char kLetters[] = "rgbaxyzw";
        const char* at = std::strchr(kLetters, component[0]);
        // strchr also matches the terminating zero of kLetters, so a zero character has to be
        // refused explicitly.
        if (component[0] == '\0' || at == nullptr)
            return false;
        const int32_t index = int32_t(at - kLetters);
        word = uint32_t(index & 3) << kMaterialBindingComponentShift;
        if (index < 4)
            word |= kMaterialBindingColor;
    }
    // Interned now, so that binding finds the name by its hash.
    FastPropertyName interned(name.c_str());
    word |= ShaderPropertyNameHash(name.c_str()) & kMaterialBindingPropertyMask;
    outputBinding.attribute = word;
    outputBinding.isPPtrCurve = false;
    return true;
}

// Replaces the 28-bit name hash with the property name ID and keeps the four bits above it. Later
// reads and writes can then search by ID without touching the string or the hash.
const ClassType* RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& inputBinding, BoundCurve& bound) const
{
    FastPropertyName name;
    name.InitFromHash(inputBinding.attribute & kMaterialBindingPropertyMask);
    bound.targetObject = &target;
    bound.bindIndex = int32_t((inputBinding.attribute & ~kMaterialBindingPropertyMask) | (uint32_t(name.index) & kMaterialBindingPropertyMask));
    return FloatType();
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bound, float value) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr)
        return;
    const uint32_t word = WordOf(bound);
    const int32_t name = int32_t(word & kMaterialBindingPropertyMask);
    const int32_t component = int32_t((word >> kMaterialBindingComponentShift) & 3);
    const uint32_t kind = word & (kMaterialBindingFloat | kMaterialBindingColor);
    // GenerateBinding sets one of the two kind bits or neither, so a word with both is no valid
    // curve.
    if (kind == (kMaterialBindingFloat | kMaterialBindingColor))
        return;
    // Taken only after the checks above. A sheet that someone else holds is copied first, so the
    // other holder keeps its old values.
    ShaderPropertySheet& sheet = renderer->GetWritableCustomProperties();
    if (kind == kMaterialBindingFloat)
        sheet.SetFloat(name, 0, value);
    else
    {
        float stored = value;
        // Only the r, g and b of a colour are converted. Alpha and xyzw vectors are stored as
        // given, since they are not gamma-encoded.
        if (kind == kMaterialBindingColor && component < 3 && GetQueriedActiveColorSpace() == kLinearColorSpace)
            stored = GammaToLinearSpace(value);
        // The zero vector fills the other components when the sheet lacks the property: writing 4
        // to _Offset.z alone stores (0, 0, 4, 0).
        sheet.SetVectorComponent(name, component, Vector4f(0.0f, 0.0f, 0.0f, 0.0f), 0, stored);
    }
    // The values have just changed, so the sheet's hash must be computed again or it would
    // describe the old contents.
    sheet.ComputeHash();
    // The emission colour's last animated channel hands the whole colour to realtime GI, for a
    // renderer with a realtime lightmap. Realtime GI takes the colour in gamma space and converts
    // it to linear itself: in linear colour space the sheet's linear channels go back to gamma
    // first, or they would reach it converted twice.
    static const int32_t s_EmissionColor = FastPropertyName("_EmissionColor").index;
    // Component 2 is blue. A write to red, green or alpha therefore reaches realtime GI only with
    // the next blue write.
    if (kind == kMaterialBindingColor && component == 2 && name == s_EmissionColor && renderer->GetRendererData().dynamicLightmapIndex <= 0xFFFD)
        if (IEnlighten* gi = GetIEnlighten())
        {
            // Read back from the sheet so that red and green from earlier writes go along;
            // channels never written are 0.
            const int32_t index = sheet.FindPropertyIndex(name, 1);
            Vector4f colour = index >= 0 ? sheet.GetVectorByIndex(index) : Vector4f(0.0f, 0.0f, 0.0f, 0.0f);
            if (GetQueriedActiveColorSpace() == kLinearColorSpace)
            {
                // Negative channels were divided by 12.92 on the way in: undone alike.
                auto toGamma = [](float linear) { return linear < 0.0f ? linear * 12.92f : LinearToGammaSpace(linear); };
                colour.x = toGamma(colour.x);
                colour.y = toGamma(colour.y);
                colour.z = toGamma(colour.z);
            }
            gi->UpdateRendererEmissionColor(renderer->GetInstanceID(), ColorRGBAf(colour.x, colour.y, colour.z, colour.w));
        }
}

// Looks in the renderer's own sheet first, where SetFloatValue writes, then in the materials in
// slot order, and gives 0 when none has the property. An animated value thus hides the material's.
float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bound) const
{
    Renderer* renderer = RendererOf(bound);
    if (renderer == nullptr)
        return 0.0f;
    const uint32_t word = WordOf(bound);
    const int32_t name = int32_t(word & kMaterialBindingPropertyMask);
    const int32_t component = int32_t((word >> kMaterialBindingComponentShift) & 3);
    const bool isFloat = (word & (kMaterialBindingFloat | kMaterialBindingColor)) == kMaterialBindingFloat;
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        // The lookup includes the type, so a float curve does not pick up a vector entry of the
        // same name.
        const int32_t index = sheet->FindPropertyIndex(name, isFloat ? kShaderPropertyFloat : kShaderPropertyVector);
        if (index >= 0)
            return isFloat ? sheet->GetFloatByIndex(index) : Component(sheet->GetVectorByIndex(index), component);
    }
    // The bound word already holds the name ID, so it is assigned directly and no name is looked
    // up.
    FastPropertyName property;
    property.index = name;
    for (int32_t slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Material* material = dynamic_cast<Material*>(FindRegisteredObject(renderer->GetMaterial(slot)));
        // Slots whose ID yields no Material are passed over like materials without the property;
        // the first match decides.
        if (material == nullptr || !material->HasProperty(property))
            continue;
        if (isFloat)
            return material->GetFloat(property);
        const ColorRGBAf color = material->GetColor(property);
        return Component(Vector4f(color.r, color.g, color.b, color.a), component);
    }
    return 0.0f;
}

// The names are the exact attribute strings curves must carry. Both values are exposed as floats,
// though one is a flag bit and the other an integer.
RendererPropertiesAnimationBinding::RendererPropertiesAnimationBinding()
{
    m_Properties.Register("m_ReceiveShadows", FloatType(), &GetReceiveShadows, &SetReceiveShadows, 0);
    m_Properties.Register("m_SortingOrder", FloatType(), &GetSortingOrder, &SetSortingOrder, 1);
}

LineRendererParametersAnimationBinding::LineRendererParametersAnimationBinding()
{
    m_Properties.Register("m_Parameters.widthMultiplier", FloatType(), &GetLineWidthMultiplier, &SetLineWidthMultiplier, 0);
}

// All three share the Renderer class type and differ only in kind, so each kind must stay distinct
// and match the one used at clean-up.
void RegisterRendererAnimationBindings()
{
    RegisterClassAnimationBinding(s_SlotBinding, Renderer::GetClassTypeStatic(), kRendererMaterialSlotBindingKind);
    RegisterClassAnimationBinding(s_MaterialBinding, Renderer::GetClassTypeStatic(), kRendererMaterialPropertyBindingKind);
    RegisterClassAnimationBinding(s_PropertiesBinding, Renderer::GetClassTypeStatic(), kRendererPropertiesBindingKind);
}

void UnregisterRendererAnimationBindings()
{
    CleanupClassAnimationBinding(s_SlotBinding, Renderer::GetClassTypeStatic(), kRendererMaterialSlotBindingKind);
    CleanupClassAnimationBinding(s_MaterialBinding, Renderer::GetClassTypeStatic(), kRendererMaterialPropertyBindingKind);
    CleanupClassAnimationBinding(s_PropertiesBinding, Renderer::GetClassTypeStatic(), kRendererPropertiesBindingKind);
}

// Registered for LineRenderer, not Renderer, because its accessors cast the target to LineRenderer
// without a check.
void RegisterLineRendererAnimationBinding()
{
    RegisterClassAnimationBinding(s_LineBinding, LineRenderer::GetClassTypeStatic(), kLineRendererParametersBindingKind);
}

void UnregisterLineRendererAnimationBinding()
{
    CleanupClassAnimationBinding(s_LineBinding, LineRenderer::GetClassTypeStatic(), kLineRendererParametersBindingKind);
}

// This and the accessors below return null while no binding is registered, as when there was no
// animation module.
RendererAnimationBinding* GetRendererAnimationBinding()
{
    return s_SlotBinding;
}

RendererMaterialAnimationBinding* GetRendererMaterialAnimationBinding()
{
    return s_MaterialBinding;
}

RendererPropertiesAnimationBinding* GetRendererPropertiesAnimationBinding()
{
    return s_PropertiesBinding;
}

LineRendererParametersAnimationBinding* GetLineRendererParametersAnimationBinding()
{
    return s_LineBinding;
}
