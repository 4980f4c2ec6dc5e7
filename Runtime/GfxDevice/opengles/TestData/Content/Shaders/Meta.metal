// The fixture's Meta pass in Metal Shading Language, as Meta.glsl: each vertex at its lightmap
// coordinates over the unit square, the material's albedo or emission colour as the fragment
// control selects it. Vertex inputs are numbered from attribute 13 (position 13, first texture
// coordinates 17).
#include <metal_stdlib>
using namespace metal;

struct VertexInput
{
    float4 position [[attribute(13)]];
    float2 uv [[attribute(17)]];
};

struct VertexConstants
{
    float4x4 vuzad_MatrixVP;
    float4 vuzad_DynamicLightmapST;
};

struct FragmentConstants
{
    float4 _Color;
    float4 _EmissionColor;
    float4 vuzad_MetaFragmentControl;
};

vertex float4 vertexMain(VertexInput input [[stage_in]], constant VertexConstants& constants [[buffer(0)]])
{
    const float2 uv = input.uv * constants.vuzad_DynamicLightmapST.xy + constants.vuzad_DynamicLightmapST.zw;
    return constants.vuzad_MatrixVP * float4(uv, 0.0, 1.0);
}

fragment float4 fragmentMain(constant FragmentConstants& constants [[buffer(0)]])
{
    if (constants.vuzad_MetaFragmentControl.x > 0.0)
        return constants._Color;
    if (constants.vuzad_MetaFragmentControl.y > 0.0)
        return constants._EmissionColor;
    return float4(0.0);
}
