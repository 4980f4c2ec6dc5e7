/*
 * Stores a texture assignment in a texture property and reports a texture whose dimension the
 * property does not accept.
 */
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

namespace
{
// Values outside 0 to 6, such as -1 or 7, read "any" rather than indexing past the table.
const char* DimensionName(int32_t dimension)
{
    static const char* const kNames[] = {"any", "any", "2D", "3D", "CUBE", "2DArray", "CubeArray"};
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "any";
}
}

void ShaderTextureProperty::SetTexture(int32_t texture, int32_t textureDimension, int32_t value, int32_t flag, const char* propertyName)
{
    textureID = texture;
    dimension = textureDimension;
    // A mismatch is reported but not refused, as the fields are already stored. Accepted dimension
    // 1 takes anything; texture 0 with dimension 0 passes silently.
    if ((texture != 0 || textureDimension != 0) && acceptedDimension != 1 && acceptedDimension != textureDimension)
        ReportFormatted("Runtime/Shaders/ShaderImpl/ShaderTextureProperty",
                        42,
                        kModeError,
                        0,
                        "Error assigning %s texture to %s texture property '%s': Dimensions must match",
                        DimensionName(textureDimension),
                        DimensionName(acceptedDimension),
                        propertyName);
    extra = value;
    multisampled = flag == 1 ? 1 : 0;
}
