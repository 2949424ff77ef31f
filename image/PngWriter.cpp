/*
 * Draws anti-aliased shapes onto an in-memory RGBA canvas and encodes pixel arrays as PNG files.
 * Every Canvas primitive reduces to FillShape, which clips a bounding box to the canvas, samples a
 * point test 16 times per pixel and passes the covered fraction to Blend for straight-alpha
 * source-over compositing. EncodePng does not use Canvas. It unpacks 0xRRGGBBAA words into bytes,
 * picks a filter for each scanline, deflates the result with zlib and wraps it in the signature,
 * IHDR, one IDAT and IEND chunks.
 */
#include "image/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace tavlesrv {

namespace {

constexpr int kBytesPerPixel = 4;
// Gives 16 samples per pixel, at offsets 0.125, 0.375, 0.625 and 0.875 on each axis, so coverage
// comes in steps of 1/16.
constexpr int kSamples = 4;  // per axis, for anti-aliasing

void AppendBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 24));
    out.push_back(static_cast<std::uint8_t>(value >> 16));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

// Writes one chunk as length, type, data and CRC. The length counts only the data, so the empty
// IEND chunk is twelve bytes in all.
void AppendChunk(std::vector<std::uint8_t>& out, std::string_view type,
                 const std::vector<std::uint8_t>& data) {
    AppendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data, not the length.
    uLong crc = crc32(0L, Z_NULL, 0);
    // Starting from crc32's initial value, the checksum runs from the first type byte to the end
    // of the data just appended.
    crc = crc32(crc, out.data() + typeStart, static_cast<uInt>(out.size() - typeStart));
    AppendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// Predicts with whichever neighbour lies closest to left + up - upLeft, and ties go to left, then
// up. For left 50, up 40 and upLeft 30 the estimate is 60 and the distances are 10, 20 and 30, so
// left wins.
std::uint8_t Paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<std::uint8_t>(left);
    if (toUp <= toUpLeft) return static_cast<std::uint8_t>(up);
    return static_cast<std::uint8_t>(upLeft);
}

// Filters one scanline with the given PNG filter type (0..4).
void FilterRow(int type, const std::uint8_t* row, const std::uint8_t* above, std::size_t length,
               std::uint8_t* out) {
    for (std::size_t i = 0; i < length; ++i) {
        // Neighbours come from the unfiltered row, one pixel (four bytes) back. The first pixel of
        // a row, and the whole first row, see zeros in their place.
        const int left = i >= kBytesPerPixel ? row[i - kBytesPerPixel] : 0;
        const int up = above ? above[i] : 0;
        const int upLeft = above && i >= kBytesPerPixel ? above[i - kBytesPerPixel] : 0;
        int predicted = 0;
        switch (type) {
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                predicted = (left + up) / 2;
                break;
            case 4:
                predicted = Paeth(left, up, upLeft);
                break;
            default:
                break;
        }
        // The difference wraps modulo 256: a byte of 5 predicted as 10 is stored as 251.
        out[i] = static_cast<std::uint8_t>(row[i] - predicted);
    }
}

// Rows filtered with the usual heuristic: per row, the filter whose output has the smallest
// sum of magnitudes (as signed bytes) tends to compress best.
std::vector<std::uint8_t> FilteredScanlines(int width, int height,
                                            const std::vector<std::uint32_t>& rgba) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * kBytesPerPixel;
    std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(height));
    // Each 0xRRGGBBAA word becomes four bytes in the order R, G, B, A.
    for (std::size_t i = 0; i < rgba.size(); ++i) {
        raw[i * 4 + 0] = static_cast<std::uint8_t>(rgba[i] >> 24);
        raw[i * 4 + 1] = static_cast<std::uint8_t>(rgba[i] >> 16);
        raw[i * 4 + 2] = static_cast<std::uint8_t>(rgba[i] >> 8);
        raw[i * 4 + 3] = static_cast<std::uint8_t>(rgba[i]);
    }

    std::vector<std::uint8_t> out;
    // Each output row is one filter-type byte followed by rowBytes filtered bytes.
    out.reserve((rowBytes + 1) * static_cast<std::size_t>(height));
    std::vector<std::uint8_t> candidate(rowBytes);
    std::vector<std::uint8_t> best(rowBytes);
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = raw.data() + rowBytes * static_cast<std::size_t>(y);
        const std::uint8_t* above = y > 0 ? row - rowBytes : nullptr;
        int bestType = 0;
        // -1 marks that no filter has been tried yet, because real costs are never negative.
        long bestCost = -1;
        for (int type = 0; type <= 4; ++type) {
            FilterRow(type, row, above, rowBytes, candidate.data());
            long cost = 0;
            // Bytes are read as signed, so 251 costs 5, the same as a byte of 5; small differences
            // in either direction count as cheap.
            for (std::uint8_t byte : candidate) cost += std::abs(static_cast<std::int8_t>(byte));
            // The strict comparison keeps the lowest filter type on a tie. Swapping avoids a copy:
            // candidate is left holding stale bytes, and the next FilterRow overwrites all of
            // them.
            if (bestCost < 0 || cost < bestCost) {
                bestCost = cost;
                bestType = type;
                best.swap(candidate);
            }
        }
        out.push_back(static_cast<std::uint8_t>(bestType));
        out.insert(out.end(), best.begin(), best.end());
    }
    return out;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& rgba) {
    // Sizes are checked before anything is allocated. The product is taken in size_t, so the count
    // check itself cannot overflow int.
    if (width <= 0 || height <= 0 ||
        rgba.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
        throw std::invalid_argument("EncodePng: the pixel count does not match the size");
    }

    const std::vector<std::uint8_t> scanlines = FilteredScanlines(width, height, rgba);
    // compressBound gives the largest zlib stream this input can need. compress2 then sets
    // packedSize to the real length, and the buffer is trimmed to that length.
    uLongf packedSize = compressBound(static_cast<uLong>(scanlines.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, scanlines.data(),
                  static_cast<uLong>(scanlines.size()), Z_BEST_COMPRESSION) != Z_OK) {
        throw std::runtime_error("EncodePng: zlib could not compress the pixels");
    }
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    AppendBigEndian(header, static_cast<std::uint32_t>(width));
    AppendBigEndian(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // depth 8, RGBA, deflate, filter 0, no lace

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", packed);
    AppendChunk(png, "IEND", {});
    return png;
}

// Negative sizes give an empty canvas. Every pixel starts as 0, which is fully transparent.
Canvas::Canvas(int width, int height)
    : m_width(std::max(width, 0)),
      m_height(std::max(height, 0)),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0) {}

void Canvas::FillShape(double left, double top, double right, double bottom,
                       const std::function<bool(double, double)>& inside, std::uint32_t colour) {
    // The box is widened out to whole pixels and clipped to the canvas. A box that lies off the
    // canvas, or has no extent, runs no iterations.
    const int x0 = std::max(0, static_cast<int>(std::floor(left)));
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int x1 = std::min(m_width, static_cast<int>(std::ceil(right)));
    const int y1 = std::min(m_height, static_cast<int>(std::ceil(bottom)));
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            int hits = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    if (inside(x + (sx + 0.5) / kSamples, y + (sy + 0.5) / kSamples)) ++hits;
                }
            }
            // Coverage is the fraction of samples that fall inside; 8 hits give 0.5. Pixels with
            // no hit are left untouched.
            if (hits > 0) Blend(x, y, colour, hits / double(kSamples * kSamples));
        }
    }
}

// Straight (not premultiplied) alpha, "source over".
void Canvas::Blend(int x, int y, std::uint32_t colour, double coverage) {
    std::uint32_t& target = m_pixels[Index(x, y)];
    const double srcAlpha = (colour & 0xFF) / 255.0 * coverage;
    const double dstAlpha = (target & 0xFF) / 255.0;
    const double outAlpha = srcAlpha + dstAlpha * (1 - srcAlpha);
    // This happens only when both source and target are fully transparent, and the pixel then
    // keeps its old value.
    if (outAlpha <= 0) return;
    std::uint32_t result = 0;
    for (int shift : {24, 16, 8}) {
        const double src = (colour >> shift) & 0xFF;
        const double dst = (target >> shift) & 0xFF;
        // Opaque red at coverage 0.5 over opaque white gives outAlpha 1, red 255, and green and
        // blue 127.5, which rounds to 128: 0xFF8080FF. Over a transparent pixel the same source
        // gives 0xFF000080.
        const double value = (src * srcAlpha + dst * dstAlpha * (1 - srcAlpha)) / outAlpha;
        result |= static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 255.0))) << shift;
    }
    result |= static_cast<std::uint32_t>(std::lround(outAlpha * 255));
    target = result;
}

void Canvas::FillRect(double left, double top, double right, double bottom, std::uint32_t colour) {
    // FillShape rounds the box out to whole pixels, so this point test is what trims the edge
    // pixels to the exact fractional edges.
    FillShape(
        left, top, right, bottom,
        [&](double x, double y) { return x >= left && x < right && y >= top && y < bottom; },
        colour);
}

void Canvas::FillRoundedRect(double left, double top, double right, double bottom, double radius,
                             std::uint32_t colour) {
    FillRoundedRect(left, top, right, bottom, radius, colour, colour);
}

void Canvas::FillRoundedRect(double left, double top, double right, double bottom, double radius,
                             std::uint32_t topColour, std::uint32_t bottomColour) {
    // The radius can be at most half the shorter side. A radius of 0 gives square corners.
    radius = std::clamp(radius, 0.0, std::min(right - left, bottom - top) / 2);
    const auto inside = [&](double x, double y) {
        if (x < left || x >= right || y < top || y >= bottom) return false;
        // Distance from the inner rectangle whose corners are the arcs' centres.
        const double dx = std::max({left + radius - x, 0.0, x - (right - radius)});
        const double dy = std::max({top + radius - y, 0.0, y - (bottom - radius)});
        return dx * dx + dy * dy <= radius * radius;
    };
    if (topColour == bottomColour) {
        FillShape(left, top, right, bottom, inside, topColour);
        return;
    }
    // One pixel row at a time, each in its own shade.
    for (double row = std::floor(top); row < bottom; ++row) {
        // t is taken at the row's centre: with top 0 and bottom 4, row 1 gets t 0.375. All four
        // channels are interpolated, alpha included.
        const double t = std::clamp((row + 0.5 - top) / (bottom - top), 0.0, 1.0);
        std::uint32_t colour = 0;
        for (int shift : {24, 16, 8, 0}) {
            const double a = (topColour >> shift) & 0xFF;
            const double b = (bottomColour >> shift) & 0xFF;
            colour |= static_cast<std::uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        // Each one-pixel band still uses the full rounded test, so the corners keep their shape.
        FillShape(left, row, right, row + 1, inside, colour);
    }
}

void Canvas::FillEllipse(double centreX, double centreY, double radiusX, double radiusY,
                         std::uint32_t colour) {
    // Non-positive radii draw nothing, which also keeps the divisions below away from zero.
    if (radiusX <= 0 || radiusY <= 0) return;
    FillShape(
        centreX - radiusX, centreY - radiusY, centreX + radiusX, centreY + radiusY,
        [&](double x, double y) {
            const double u = (x - centreX) / radiusX;
            const double v = (y - centreY) / radiusY;
            return u * u + v * v <= 1;
        },
        colour);
}

void Canvas::FillCircle(double centreX, double centreY, double radius, std::uint32_t colour) {
    FillEllipse(centreX, centreY, radius, radius, colour);
}

void Canvas::FillRing(double centreX, double centreY, double outerRadius, double innerRadius,
                      std::uint32_t colour) {
    FillShape(
        centreX - outerRadius, centreY - outerRadius, centreX + outerRadius, centreY + outerRadius,
        [&](double x, double y) {
            const double d2 = (x - centreX) * (x - centreX) + (y - centreY) * (y - centreY);
            // Points exactly on the inner circle count as outside. When innerRadius is at least
            // outerRadius, nothing is painted.
            return d2 <= outerRadius * outerRadius && d2 > innerRadius * innerRadius;
        },
        colour);
}

void Canvas::DrawLine(Point from, Point to, double thickness, std::uint32_t colour) {
    const double half = thickness / 2;
    const double dx = to.x - from.x;
    const double dy = to.y - from.y;
    // Clamping the projection t to 0..1 makes both ends round caps. A zero-length segment uses t 0
    // and paints a disc of radius half around from.
    const double length2 = dx * dx + dy * dy;
    FillShape(
        std::min(from.x, to.x) - half, std::min(from.y, to.y) - half, std::max(from.x, to.x) + half,
        std::max(from.y, to.y) + half,
        [&](double x, double y) {
            // Distance to the nearest point of the segment.
            const double t =
                length2 > 0
                    ? std::clamp(((x - from.x) * dx + (y - from.y) * dy) / length2, 0.0, 1.0)
                    : 0.0;
            const double ex = x - (from.x + t * dx);
            const double ey = y - (from.y + t * dy);
            return ex * ex + ey * ey <= half * half;
        },
        colour);
}

void Canvas::FillPolygon(const std::vector<Point>& corners, std::uint32_t colour) {
    if (corners.size() < 3) return;
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    FillShape(
        left, top, right, bottom,
        [&](double x, double y) {
            bool in = false;
            // j trails i by one and starts at the last corner, so the edge from the last corner
            // back to the first is included.
            for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
                const Point& a = corners[i];
                const Point& b = corners[j];
                // An edge counts when it straddles the sample's y and crosses the horizontal line
                // to the right of x, and each such crossing flips in. Horizontal edges fail the
                // first test, so the division never sees a zero b.y - a.y.
                if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                    in = !in;
                }
            }
            return in;
        },
        colour);
}

}  // namespace tavlesrv
