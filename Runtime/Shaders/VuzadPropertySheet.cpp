/*
 * Keeps saved floats, colors and texture settings by property name and moves them to and from a
 * shader's property sheet. Values flow in from a sheet's defaults or from another saved sheet,
 * filling only names not yet present, and flow out only to properties the target sheet defines.
 * Saved values without a match stay stored.
 */
#include "Runtime/Shaders/VuzadPropertySheet.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/TextureInfo.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/VuzadPropertySheetTransfer.h"

// Returns true if at least one entry was added. Existing entries keep their values, because
// emplace does nothing for a name already present.
bool VuzadPropertySheet::AddNewShaderProperties(const ShaderPropertySheet& sheet)
{
    bool added = false;
    // Properties are grouped by type: a type's indices run from its own boundary up to, but not
    // including, the next type's.
    for (int32_t i = sheet.GetBoundary(kShaderPropertyFloat); i < sheet.GetBoundary(kShaderPropertyFloat + 1); ++i)
        added |= m_Floats.emplace(sheet.GetName(i), sheet.GetFloatByIndex(i)).second;
    for (int32_t i = sheet.GetBoundary(kShaderPropertyVector); i < sheet.GetBoundary(kShaderPropertyVector + 1); ++i)
    {
        // Companion vectors are not stored as colors of their own; a texture's scale and offset
        // are saved with its entry below.
        if (sheet.GetOffsetWord(i) & ShaderPropertyOffsetWord::kCompanionBit)
            continue;
        const Vector4f value = sheet.GetVectorByIndex(i);
        added |= m_Colors.emplace(sheet.GetName(i), ColorRGBAf(value.x, value.y, value.z, value.w)).second;
    }
    for (int32_t i = sheet.GetBoundary(kShaderPropertyTexture); i < sheet.GetBoundary(kShaderPropertyTexture + 1); ++i)
    {
        if (m_TexEnvs.count(sheet.GetName(i)) != 0)
            continue;
        // The texture's companion slot gives the index of its scale and offset vector. Scale is in
        // x and y, offset in z and w: (2, 2, 0.5, 0) becomes scale (2, 2) and offset (0.5, 0).
        const Vector4f scaleOffset = sheet.GetScaleOffsetByIndex(sheet.GetTextureByIndex(i).companions[ShaderTextureProperty::kScaleOffset]);
        VuzadTexEnv env;
        env.m_Scale = Vector2f(scaleOffset.x, scaleOffset.y);
        env.m_Offset = Vector2f(scaleOffset.z, scaleOffset.w);
        m_TexEnvs.emplace(sheet.GetName(i), env);
        added = true;
    }
    return added;
}

// Binds a texture by copying its id, dimension, size and decode values into a binding record. A
// null texture is passed on as a null record.
void SetSheetTexture(ShaderPropertySheet& sheet, const TexturePropertyNames& names, const Texture* texture)
{
    if (texture == nullptr)
    {
        sheet.SetTextureFromInfo(names, nullptr);
        return;
    }
    TextureInfo info;
    TextureInfo::SetFromTexture(info, texture, false);
    ShaderTextureBindingInfo binding;
    binding.textureID = info.textureID;
    binding.dimension = info.dimension;
    // The last two components hold the size in pixels: a 256 by 128 texture puts 256 in z and 128
    // in w.
    binding.texelSize = Vector4f(info.texelSize.x, info.texelSize.y, float(info.width), float(info.height));
    binding.hdr = info.decodeValues;
    sheet.SetTextureFromInfo(names, &binding);
}

void VuzadPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const
{
    // A negative index means the sheet has no property of that name and type, so a saved float is
    // not written to a name the shader declares as a vector.
    for (const auto& entry : m_Floats)
        if (sheet.FindPropertyIndex(entry.first, kShaderPropertyFloat) >= 0)
            sheet.SetFloat(entry.first, 0, entry.second);
    for (const auto& entry : m_Colors)
        if (sheet.FindPropertyIndex(entry.first, kShaderPropertyVector) >= 0)
            sheet.SetVector(entry.first, Vector4f(entry.second.r, entry.second.g, entry.second.b, entry.second.a), 0);
    for (const auto& entry : m_TexEnvs)
    {
        if (sheet.FindPropertyIndex(entry.first, kShaderPropertyTexture) < 0)
            continue;
        const TexturePropertyNames names(entry.first);
        SetSheetTexture(sheet, names, entry.second.m_Texture);
        // Applied even when the texture is null, so the saved scale and offset still reach the
        // sheet.
        sheet.SetTextureScaleOffset(names, entry.second.m_Scale.x, entry.second.m_Scale.y, entry.second.m_Offset.x, entry.second.m_Offset.y);
    }
}

// Map insert skips names already present, so on a clash this sheet's value stays and the other's
// is ignored.
void VuzadPropertySheet::AddNewSerializedProperties(const VuzadPropertySheet& other)
{
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

void VuzadPropertySheet::Clear()
{
    m_TexEnvs.clear();
    m_Floats.clear();
    m_Colors.clear();
}

// Explicit instantiations emit Transfer for these five transfer types here. Code that calls it
// with another type, without seeing the template body, needs a further line.
template void VuzadPropertySheet::Transfer(BinaryWriteTransfer&);
template void VuzadPropertySheet::Transfer(BinaryReadTransfer&);
template void VuzadPropertySheet::Transfer(ReferenceRemapTransfer&);
template void VuzadPropertySheet::Transfer(TypeTreeGenerator&);
template void VuzadPropertySheet::Transfer(SafeBinaryRead&);
