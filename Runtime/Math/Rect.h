#pragma once
// An axis-aligned rectangle: the corner with the smallest coordinates and the size.

struct Rectf
{
    static constexpr const char* kSerializedTypeName = "Rectf";

    float x, y, width, height;

    Rectf() = default;
    constexpr Rectf(float inX, float inY, float inWidth, float inHeight)
        : x(inX)
        , y(inY)
        , width(inWidth)
        , height(inHeight)
    {
    }

    constexpr bool operator==(const Rectf& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }

    // Stored as node version 2 with the four components in this order.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(width, "width");
        transfer.Transfer(height, "height");
    }
};
