/*
 * Picks out the built-in rows that make up the default font and fills their objects from the
 * system font file. The row test looks at name and class together. The build step then links the
 * parts in one pass: the font takes the file's bytes and the texture, the material takes the
 * shader and the texture, and the font takes the material. The objects are cast without a check,
 * so the caller has to pass each one in its own place.
 */
#include "Tools/DataBuilder/Library/BuiltinFont.h"
#include <cstring>
#include <fstream>
#include <iterator>
#include "Modules/TextRendering/Public/Font.h"
#include "Platform/CoreText/CoreText.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
constexpr const char* kBuiltinFontRow = "Arial.ttf";
constexpr int32_t kBuiltinFontSize = 16;
}

bool IsBuiltinFontRow(const BuiltinResource& row, bool fontShaderWritten)
{
    // The font, texture and material rows share this one name, so the class decides which of them
    // a row is.
    if (std::strcmp(row.name, kBuiltinFontRow) != 0 || row.classType == nullptr)
        return false;
    if (row.classType == &TextRendering::Font::GetClassTypeStatic() || row.classType == &Texture2D::GetClassTypeStatic())
        return true;
    return row.classType == &Material::GetClassTypeStatic() && fontShaderWritten;
}

bool BuildBuiltinFont(Object& object, Object* texture, Object* material, Object* fontShader)
{
    const CoreText::SystemFont arial = CoreText::FindSystemFont("Arial", false, false);
    std::ifstream stream(arial.path, std::ios::binary);
    std::vector<char> data((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    // An empty path gives a stream that does not open and so no bytes. Testing after the read
    // covers a font not found, a file that cannot be opened and an empty file alike, before the
    // object is touched.
    if (arial.path.empty() || data.empty())
    {
        ErrorString("The built-in font needs the system's Arial (Liberation Sans, fonts-liberation2), which was not found");
        return false;
    }
    TextRendering::Font& font = static_cast<TextRendering::Font&>(object);
    font.SetName("Arial");
    font.SetFontSize(kBuiltinFontSize);
    TextRendering::FontImpl& impl = font.GetImpl();
    impl.m_ConvertCase = TextRendering::FontImpl::kDynamicFont;
    impl.m_FontData = std::move(data);
    impl.m_FontNames.assign(1, core::string("Arial"));
    if (texture != nullptr)
    {
        texture->SetName("Font Texture");
        font.SetTexture(static_cast<Texture2D*>(texture));
    }
    if (material != nullptr)
    {
        Material& fontMaterial = static_cast<Material&>(*material);
        fontMaterial.SetName("Font Material");
        if (fontShader != nullptr)
            fontMaterial.SetShader(static_cast<Shader*>(fontShader));
        // The material is written from its saved properties, which setting a texture only
        // updates: the shader is not built here, so the main texture's entry is made first.
        if (texture != nullptr)
        {
            const FastPropertyName mainTex("_MainTex");
            fontMaterial.GetSavedProperties().m_TexEnvs[mainTex.index] = VuzadTexEnv();
            fontMaterial.SetTexture(mainTex, PPtr<Texture>(static_cast<Texture2D*>(texture)));
        }
        font.SetDefaultMaterial(&fontMaterial);
    }
    return true;
}
