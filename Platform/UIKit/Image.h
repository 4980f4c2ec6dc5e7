#pragma once
// Images: RGBA8 pixels decoded from PNG files with libpng, by name from the app's asset catalog
// (the PNG files of "ImageAssets" in the main bundle) or from a path. A name or file ending in
// "@2x" or "@3x" gives an image of that scale. Main thread.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class UIImage
{
public:
    // imageNamed: the catalog's image "<bundle>/ImageAssets/<name>.png"; null when there is none
    // or it does not decode. Names with a ".." component or a leading '/' find nothing.
    static std::shared_ptr<UIImage> ImageNamed(const std::string& name);
    // imageWithContentsOfFile: null when the file is missing or not a PNG.
    static std::shared_ptr<UIImage> ImageWithContentsOfFile(const std::string& path);

    UIImage(int32_t width, int32_t height, double scale, std::vector<uint8_t> pixels);

    // The size in pixels and the scale to points.
    int32_t GetPixelWidth() const { return m_Width; }
    int32_t GetPixelHeight() const { return m_Height; }
    double GetScale() const { return m_Scale; }
    // Rows top first, four bytes a pixel.
    const std::vector<uint8_t>& GetPixels() const { return m_Pixels; }

private:
    int32_t m_Width;
    int32_t m_Height;
    double m_Scale;
    std::vector<uint8_t> m_Pixels;
};
