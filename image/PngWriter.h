#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace tavlesrv {

// Encodes pixels (row-major, each 0xRRGGBBAA) as an 8-bit RGBA PNG without interlacing.
// Throws std::invalid_argument when a size is not positive or the pixel count does not match.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& rgba);

struct Point {
    double x = 0;
    double y = 0;
};

// A small drawing surface for pictures made in code. Coordinates are in pixels, (0,0) being
// the top-left corner of the top-left pixel. Every shape is anti-aliased by 4x4 supersampling
// and painted over what is already there; colours are 0xRRGGBBAA.
class Canvas {
public:
    // A canvas of transparent pixels.
    Canvas(int width, int height);

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }
    std::uint32_t Pixel(int x, int y) const { return m_pixels[Index(x, y)]; }

    void FillRect(double left, double top, double right, double bottom, std::uint32_t colour);
    void FillRoundedRect(double left, double top, double right, double bottom, double radius,
                         std::uint32_t colour);
    // The same, shading from topColour to bottomColour.
    void FillRoundedRect(double left, double top, double right, double bottom, double radius,
                         std::uint32_t topColour, std::uint32_t bottomColour);
    void FillEllipse(double centreX, double centreY, double radiusX, double radiusY,
                     std::uint32_t colour);
    void FillCircle(double centreX, double centreY, double radius, std::uint32_t colour);
    // The area between two concentric circles.
    void FillRing(double centreX, double centreY, double outerRadius, double innerRadius,
                  std::uint32_t colour);
    // A straight stroke with round ends.
    void DrawLine(Point from, Point to, double thickness, std::uint32_t colour);
    // Even-odd rule, so a polygon may cross itself.
    void FillPolygon(const std::vector<Point>& corners, std::uint32_t colour);

    // Paints the part of the box where inside(x, y) holds; the other primitives use it.
    void FillShape(double left, double top, double right, double bottom,
                   const std::function<bool(double, double)>& inside, std::uint32_t colour);

private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
               static_cast<std::size_t>(x);
    }
    void Blend(int x, int y, std::uint32_t colour, double coverage);

    int m_width;
    int m_height;
    std::vector<std::uint32_t> m_pixels;
};

}  // namespace tavlesrv
