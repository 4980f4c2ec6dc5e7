#pragma once
// The launch images the splash screen shows: the candidate names for a device family, the allowed
// orientations, the screen size in points, the launch orientation and the scale, best first, and
// the search over them (the asset catalog first, then loose PNG files of the bundle).
#include <memory>
#include <string>
#include <vector>

class UIImage;

// The orientations the app allows, in the order portrait, upside down, landscape left (the
// interface's landscape right), landscape right.
struct LaunchOrientationMask
{
    bool portrait = false;
    bool portraitUpsideDown = false;
    bool landscapeLeft = false;
    bool landscapeRight = false;
};

// The device families: 0 phone, 1 pad.
enum : int
{
    kLaunchFamilyPhone = 0,
    kLaunchFamilyPad = 1,
};

// "-Portrait" or "-Landscape" for the orientation (1 to 4) under the mask.
const char* LaunchImageOrientationSuffix(const LaunchOrientationMask& mask, int orientation);
// The candidate names, best first.
std::vector<std::string> LaunchImageNames(int family, const LaunchOrientationMask& mask, double width, double height, int orientation, double scale);
// The first name the catalog has; when none, each name again in the catalog and then as
// "<name>.png" of the main bundle. Null when nothing is found.
std::shared_ptr<UIImage> FindLaunchImage(const std::vector<std::string>& names);
