#pragma once
// Points, sizes, rectangles and affine transforms of the view kit, in points as doubles, and the
// interface orientations with the turn each one shows the content by.
#include <cmath>
#include <cstdint>

struct CGPoint
{
    double x = 0.0;
    double y = 0.0;
};

struct CGSize
{
    double width = 0.0;
    double height = 0.0;
    bool operator==(const CGSize& other) const { return width == other.width && height == other.height; }
};

struct CGRect
{
    CGPoint origin;
    CGSize size;
    bool Contains(CGPoint point) const
    {
        return point.x >= origin.x && point.y >= origin.y && point.x < origin.x + size.width && point.y < origin.y + size.height;
    }
};

// The matrix [a b 0; c d 0; tx ty 1]: a point (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct CGAffineTransform
{
    double a = 1.0;
    double b = 0.0;
    double c = 0.0;
    double d = 1.0;
    double tx = 0.0;
    double ty = 0.0;

    static CGAffineTransform Identity() { return {}; }
    // A rotation by angle radians (positive turns x towards y).
    static CGAffineTransform MakeRotation(double angle)
    {
        const double cosine = std::cos(angle);
        const double sine = std::sin(angle);
        return {cosine, sine, -sine, cosine, 0.0, 0.0};
    }
    // first, then second.
    static CGAffineTransform Concat(const CGAffineTransform& first, const CGAffineTransform& second)
    {
        return {first.a * second.a + first.b * second.c,
                first.a * second.b + first.b * second.d,
                first.c * second.a + first.d * second.c,
                first.c * second.b + first.d * second.d,
                first.tx * second.a + first.ty * second.c + second.tx,
                first.tx * second.b + first.ty * second.d + second.ty};
    }
    // The inverse; the transform itself when it cannot be inverted.
    CGAffineTransform Invert() const
    {
        const double determinant = a * d - b * c;
        if (determinant == 0.0)
            return *this;
        const double ia = d / determinant;
        const double ib = -b / determinant;
        const double ic = -c / determinant;
        const double id = a / determinant;
        return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
    }
    bool IsIdentity() const { return a == 1.0 && b == 0.0 && c == 0.0 && d == 1.0 && tx == 0.0 && ty == 0.0; }
};

// Interface orientations: 1 portrait, 2 portrait upside down, 3 landscape right (home button
// right), 4 landscape left; anything else counts as portrait.
enum UIInterfaceOrientation : int32_t
{
    UIInterfaceOrientationUnknown = 0,
    UIInterfaceOrientationPortrait = 1,
    UIInterfaceOrientationPortraitUpsideDown = 2,
    UIInterfaceOrientationLandscapeRight = 3,
    UIInterfaceOrientationLandscapeLeft = 4,
};

// The supported-orientation mask bit of an orientation (2, 4, 8, 16); 0 outside 1 to 4.
inline uint32_t InterfaceOrientationMaskBit(int32_t orientation)
{
    return orientation >= 1 && orientation <= 4 ? 1u << orientation : 0u;
}

// The turn in radians by which an orientation shows content drawn for portrait: π for upside
// down, π/2 for landscape right, -π/2 for landscape left, 0 otherwise.
inline double InterfaceOrientationAngle(int32_t orientation)
{
    switch (orientation)
    {
        case UIInterfaceOrientationPortraitUpsideDown: return M_PI;
        case UIInterfaceOrientationLandscapeRight: return M_PI / 2.0;
        case UIInterfaceOrientationLandscapeLeft: return -M_PI / 2.0;
        default: return 0.0;
    }
}

// Whether two orientations lie a quarter turn apart (one portrait, the other landscape).
inline bool InterfaceOrientationsCrossAxes(int32_t first, int32_t second)
{
    const bool firstLandscape = first == UIInterfaceOrientationLandscapeRight || first == UIInterfaceOrientationLandscapeLeft;
    const bool secondLandscape = second == UIInterfaceOrientationLandscapeRight || second == UIInterfaceOrientationLandscapeLeft;
    return firstLandscape != secondLandscape;
}
