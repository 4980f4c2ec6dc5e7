#pragma once
// Copies of texels between two existing textures without drawing: whole, one element with all its
// mips, one element at one mip level, or a rectangle of one element and mip. The device copies on
// the GPU; where both textures keep readable CPU pixels those are updated too, so later pixel
// reads agree. Every failure is logged (named after the script-facing "Graphics.CopyTexture") and
// answers false. Render textures without surfaces are created first; a depth render texture is
// copied only as whole subresources. A conversion draws one element into a temporary render
// target of the destination's format and copies the result into the destination on the device.
#include <cstdint>

class Texture;

bool CopyTexture(Texture* source, Texture* destination);
bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement, int32_t destinationMip);
bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY);
// Converts one element into a texture of another format (and size): a 2D source is blitted, a
// cube source drawn face by face with "Hidden/ConvertTexture"; a render-texture destination is
// refused before anything is created. Messages name "Graphics.ConvertTexture".
bool ConvertTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement);

// The GraphicsFormat of a texture (0 for kinds without one).
uint32_t GetTextureGraphicsFormat(const Texture& texture);
// The readable pixels of one element (made the texture's own first), null without CPU pixels.
uint8_t* GetTexturePixelDataForElement(Texture& texture, int32_t element, uint32_t& outGraphicsFormat);
