#include "Runtime/Shaders/MaterialBindings.h"

#include "Runtime/GfxDevice/GLBindings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The property name of an identifier from Shader.PropertyToID.
FastPropertyName PropertyID(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// A new native material bound to the managed one that is being constructed.
void Bind(ScriptingObjectPtr self, Material* material)
{
    if (material != nullptr)
        AttachScriptingWrapper(material, self);
}
}

void Material_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    Shader* native = ObjectArgumentMarshal<Shader>(shader).GetNativeOrRaiseArgumentNull("shader");
    if (native == nullptr)
        return;
    Bind(self, Material::CreateMaterial(native, 0));
}

void Material_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    Material* native = ObjectArgumentMarshal<Material>(source).GetNativeOrRaiseArgumentNull("source");
    if (native == nullptr)
        return;
    Bind(self, Material::CreateMaterial(*native, 0));
}

// Materials are no longer made from shader text: the text is ignored and the material gets the
// error shader.
void Material_CreateWithString(ScriptingObjectPtr self)
{
    DebugStringToFile(
        "Trying to create a material from string - this is no longer supported.", "./Runtime/Graphics/ShaderScriptBindings.cpp", 228, kModeError);
    Bind(self, Material::CreateMaterial(Shader::GetDefault(), 0));
}

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    Material* material = SelfOrRaise<Material>(self);
    return material != nullptr ? ScriptingWrapperFor(material->GetShader()) : nullptr;
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID)
{
    Material* material = SelfOrRaise<Material>(self);
    return material != nullptr && material->HasProperty(PropertyID(nameID));
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    StringArgumentMarshal name(keyword);
    if (Material* material = SelfOrRaise<Material>(self))
        material->EnableKeyword(name.ToCoreString().c_str());
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    StringArgumentMarshal name(keyword);
    if (Material* material = SelfOrRaise<Material>(self))
        material->DisableKeyword(name.ToCoreString().c_str());
}

void Material_SetFloatImpl(ScriptingObjectPtr self, int32_t name, float value)
{
    if (Material* material = SelfOrRaise<Material>(self))
        material->SetFloat(PropertyID(name), value);
}

float Material_GetFloatImpl(ScriptingObjectPtr self, int32_t name)
{
    Material* material = SelfOrRaise<Material>(self);
    return material != nullptr ? material->GetFloat(PropertyID(name)) : 0.0f;
}

void Material_SetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, ColorRGBAf* color)
{
    if (Material* material = SelfOrRaise<Material>(self))
        material->SetColor(PropertyID(name), *color);
}

void Material_GetColorImpl_Injected(ScriptingObjectPtr self, int32_t name, ColorRGBAf* ret)
{
    if (Material* material = SelfOrRaise<Material>(self))
        *ret = material->GetColor(PropertyID(name));
}

// Textures cross by instance ID: a null or destroyed texture clears the property.
void Material_SetTextureImpl(ScriptingObjectPtr self, int32_t name, ScriptingObjectPtr value)
{
    Material* material = SelfOrRaise<Material>(self);
    if (material == nullptr)
        return;
    Object* texture = ObjectArgumentMarshal<Object>(value).GetNative();
    material->SetTexture(PropertyID(name), PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : InstanceID()));
}

ScriptingObjectPtr Material_GetTextureImpl(ScriptingObjectPtr self, int32_t name)
{
    Material* material = SelfOrRaise<Material>(self);
    return material != nullptr ? ScriptingWrapperForInstanceID(material->GetTexture(PropertyID(name)).GetInstanceID()) : nullptr;
}

void Material_GetTextureScaleAndOffsetImpl_Injected(ScriptingObjectPtr self, int32_t name, Vector4f* ret)
{
    if (Material* material = SelfOrRaise<Material>(self))
        *ret = material->GetTextureScaleOffset(PropertyID(name));
}

void Material_SetTextureOffsetImpl_Injected(ScriptingObjectPtr self, int32_t name, Vector2f* offset)
{
    if (Material* material = SelfOrRaise<Material>(self))
        material->SetTextureOffset(PropertyID(name), *offset);
}

void Material_SetTextureScaleImpl_Injected(ScriptingObjectPtr self, int32_t name, Vector2f* scale)
{
    if (Material* material = SelfOrRaise<Material>(self))
        material->SetTextureScale(PropertyID(name), *scale);
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    Material* material = SelfOrRaise<Material>(self);
    return material != nullptr ? material->GetPassCount() : 0;
}

// Applies the pass for immediate drawing with the global values; GL.Begin draws with its vertex
// channels.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    Material* material = SelfOrRaise<Material>(self);
    if (material == nullptr)
        return false;
    const int32_t count = material->GetPassCount();
    if (pass < 0 || pass >= count)
    {
        DebugStringToFile(
            Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.", pass, material->GetName(), count).c_str(),
            "./Runtime/Graphics/ShaderScriptBindings.cpp",
            248,
            kModeError);
        return false;
    }
    if (!HasGlobalPassContext())
        return false;
    const int32_t channels = material->SetPass(pass, GetGlobalPassContext(), -1, 0);
    SetScriptPassChannels(channels);
    return channels != -1;
}
