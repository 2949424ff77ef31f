/*
 * Tests the built-in button pictures, the PNG encoder and the Canvas that paints them. Decode is a
 * separate reader written against the PNG format with zlib. It checks the signature, each chunk's
 * CRC and the chunk order, then joins and inflates the IDAT data and undoes the row filters. The
 * picture tests decode PicturePng's bytes and check size, format and content. The encoder tests
 * round-trip made-up images through EncodePng and Decode. The Canvas tests read single pixels
 * after filling rectangles, circles, lines and polygons.
 */
#include "server/BuiltinPictures.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "image/PngWriter.h"

namespace tavlesrv {
namespace {

// Filled only as far as decoding got. pixels stays empty when the header is not 8-bit RGBA or the
// inflated size is wrong, and error stays empty in those cases too.
struct DecodedPng {
    std::string error;  // empty when the file is sound
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::size_t inflatedSize = 0;
    std::vector<std::uint32_t> pixels;  // 0xRRGGBBAA
};

// Reads four bytes from at, most significant first: bytes 00 00 00 0D give 13. The caller must
// keep at + 3 inside bytes.
std::uint32_t BigEndian(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} << 24 | std::uint32_t{bytes[at + 1]} << 16 |
           std::uint32_t{bytes[at + 2]} << 8 | std::uint32_t{bytes[at + 3]};
}

// Returns the neighbour nearest to a + b - c, preferring a, then b, on ties. For a=10, b=20, c=15:
// p=15, distances 5, 5 and 0, so c wins.
int Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// A reader for what EncodePng writes: walks the chunks checking each CRC, inflates the IDAT
// data and undoes all five row filters.
DecodedPng Decode(const std::vector<std::uint8_t>& png) {
    DecodedPng out;
    const std::vector<std::uint8_t> signature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (png.size() < 8 || !std::equal(signature.begin(), signature.end(), png.begin())) {
        out.error = "bad signature";
        return out;
    }
    std::vector<std::uint8_t> idat;
    std::vector<std::string> types;
    std::size_t at = 8;
    while (at < png.size()) {
        // Every chunk has at least 12 bytes: length, type and CRC.
        if (png.size() - at < 12) {
            out.error = "truncated chunk";
            return out;
        }
        const std::uint32_t length = BigEndian(png, at);
        // Subtracting first keeps a huge length from overflowing at + 12 + length.
        if (png.size() - at - 12 < length) {
            out.error = "chunk runs past the end";
            return out;
        }
        const std::string type(png.begin() + at + 4, png.begin() + at + 8);
        const std::uint8_t* data = png.data() + at + 8;
        // The CRC covers the type and data, length + 4 bytes from the type, but not the length
        // field.
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), png.data() + at + 4, length + 4);
        if (crc != BigEndian(png, at + 8 + length)) {
            out.error = "bad CRC in " + type;
            return out;
        }
        if (type == "IHDR") {
            // 13 bytes: width, height, bit depth, colour type, then compression, filter and
            // interlace methods.
            if (length != 13) {
                out.error = "IHDR length";
                return out;
            }
            out.width = static_cast<int>(BigEndian(png, at + 8));
            out.height = static_cast<int>(BigEndian(png, at + 12));
            out.bitDepth = data[8];
            out.colourType = data[9];
            if (data[10] != 0 || data[11] != 0 || data[12] != 0) {
                out.error = "compression, filter or interlace method";
                return out;
            }
        } else if (type == "IDAT") {
            // The zlib stream may be split over several IDAT chunks, so their data is joined in
            // order.
            idat.insert(idat.end(), data, data + length);
        }
        types.push_back(type);
        at += 12 + length;
    }
    // At least three chunks, with IHDR first and IEND last. Unknown chunk types are accepted.
    if (types.size() < 3 || types.front() != "IHDR" || types.back() != "IEND") {
        out.error = "chunk order";
        return out;
    }
    // Anything but 8-bit RGBA (colour type 6) returns without an error and without pixels.
    if (out.width <= 0 || out.height <= 0 || out.bitDepth != 8 || out.colourType != 6) {
        return out;  // the caller checks the header fields
    }

    // Four bytes per pixel, plus one filter byte in front of each row. A 48-wide picture needs 48
    // × 193 = 9264 inflated bytes.
    const std::size_t rowBytes = static_cast<std::size_t>(out.width) * 4;
    const std::size_t expected = static_cast<std::size_t>(out.height) * (rowBytes + 1);
    // Room for more than expected, so a too-long stream shows as a wrong size.
    std::vector<std::uint8_t> raw(expected + 64);
    // uncompress takes the buffer's capacity here and writes back the bytes it produced.
    uLongf rawSize = raw.size();
    if (uncompress(raw.data(), &rawSize, idat.data(), idat.size()) != Z_OK) {
        out.error = "IDAT does not inflate";
        return out;
    }
    out.inflatedSize = rawSize;
    // A wrong size returns without an error or pixels. The tests then see it through inflatedSize
    // and the pixel count.
    if (rawSize != expected) return out;

    std::vector<std::uint8_t> image(rowBytes * static_cast<std::size_t>(out.height));
    for (std::size_t y = 0; y < static_cast<std::size_t>(out.height); ++y) {
        const std::uint8_t filter = raw[y * (rowBytes + 1)];
        if (filter > 4) {
            out.error = "unknown filter " + std::to_string(filter);
            return out;
        }
        for (std::size_t i = 0; i < rowBytes; ++i) {
            // a is the same channel one pixel to the left, b the byte above, c the one above-left.
            // Each is 0 outside the image.
            const int a = i >= 4 ? image[y * rowBytes + i - 4] : 0;
            const int b = y > 0 ? image[(y - 1) * rowBytes + i] : 0;
            const int c = y > 0 && i >= 4 ? image[(y - 1) * rowBytes + i - 4] : 0;
            // Indexed by filter type: None, Sub, Up, Average (floored), Paeth.
            const int predictors[] = {0, a, b, (a + b) / 2, Paeth(a, b, c)};
            // The cast wraps modulo 256 as the filters require: a stored 250 plus a predictor of
            // 10 gives 4.
            image[y * rowBytes + i] =
                static_cast<std::uint8_t>(raw[y * (rowBytes + 1) + 1 + i] + predictors[filter]);
        }
    }
    for (std::size_t i = 0; i < image.size(); i += 4) {
        // Reading R, G, B and A as one big-endian word gives 0xRRGGBBAA.
        out.pixels.push_back(BigEndian(image, i));
    }
    return out;
}

struct PictureCase {
    BuiltinPicture picture;
    const char* fileName;
    int size;
};

const PictureCase kPictures[] = {
    {BuiltinPicture::Logo, "netbar.png", 100},    {BuiltinPicture::Document, "document.png", 48},
    {BuiltinPicture::Product, "product.png", 48}, {BuiltinPicture::Album, "album.png", 48},
    {BuiltinPicture::Contact, "contact.png", 48},
};

TEST(BuiltinPicturesTest, EachPictureIsASoundNonBlankPng) {
    for (const PictureCase& c : kPictures) {
        SCOPED_TRACE(c.fileName);
        const DecodedPng png = Decode(PicturePng(c.picture));
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, c.size);
        EXPECT_EQ(png.height, c.size);
        EXPECT_EQ(png.bitDepth, 8);
        EXPECT_EQ(png.colourType, 6);
        // One filter byte plus four bytes per pixel in each row: 100 × 401 = 40100 for the logo.
        EXPECT_EQ(png.inflatedSize, static_cast<std::size_t>(c.size * (1 + 4 * c.size)));
        ASSERT_EQ(png.pixels.size(), static_cast<std::size_t>(c.size * c.size));

        std::size_t transparent = 0, opaque = 0;
        std::set<std::uint32_t> colours;
        for (std::uint32_t pixel : png.pixels) {
            // The low byte is alpha.
            if ((pixel & 0xFF) == 0) ++transparent;
            if ((pixel & 0xFF) == 0xFF) ++opaque;
            colours.insert(pixel);
        }
        EXPECT_GT(transparent, 0u);
        // A button picture fills a fair part of its square.
        EXPECT_GT(opaque, png.pixels.size() / 4);
        EXPECT_GT(colours.size(), 8u);
        // The corner pixel is background on every picture.
        EXPECT_EQ(png.pixels.front() & 0xFF, 0u);
    }
}

TEST(BuiltinPicturesTest, PicturesAreEncodedOnceAndDiffer) {
    // Told apart by a hash of their bytes: GCC 12 misreads a set of byte vectors as an
    // over-long read.
    std::set<std::size_t> distinct;
    for (const PictureCase& c : kPictures) {
        // The same address on every call shows that each picture is encoded once and kept.
        EXPECT_EQ(&PicturePng(c.picture), &PicturePng(c.picture)) << c.fileName;
        const std::vector<std::uint8_t>& png = PicturePng(c.picture);
        distinct.insert(std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(png.data()), png.size())));
    }
    // One hash per picture means no two pictures share their bytes.
    EXPECT_EQ(distinct.size(), std::size(kPictures));
}

TEST(BuiltinPicturesTest, FileNamesAndRoutes) {
    for (const PictureCase& c : kPictures) {
        EXPECT_STREQ(PictureFileName(c.picture), c.fileName);
        EXPECT_EQ(PictureForRoute(c.fileName), c.picture) << c.fileName;
    }
    // Routes match exactly: case matters, and leading or trailing characters or another extension
    // give nullopt.
    for (const char* route : {"Netbar.png", "NETBAR.PNG", "album", "album.PNG", "/netbar.png",
                              "netbar.png ", "netbar.png/", "", "document.jpg", "contacts.png"}) {
        EXPECT_EQ(PictureForRoute(route), std::nullopt) << '"' << route << '"';
    }
}

TEST(PngWriterTest, RoundTripsPixelsExactly) {
    struct Case {
        int width;
        int height;
        std::vector<std::uint32_t> pixels;
    };
    std::vector<Case> cases = {
        {2, 2, {0xFF000080, 0x00FF00FF, 0x0000FF00, 0x12345678}},
        {1, 1, {0xFFFFFFFF}},
        {3, 1, {0x00000000, 0x80808080, 0xFEDCBA98}},
    };
    // A larger image of ramps, noise and repeated rows, so every row filter gets chosen.
    Case mixed{17, 9, {}};
    std::uint32_t noise = 12345;
    for (int y = 0; y < mixed.height; ++y) {
        for (int x = 0; x < mixed.width; ++x) {
            // A linear congruential step, so the noise is the same on every run.
            noise = noise * 1103515245u + 12345u;
            // Red rises 15 per column and green 28 per row, staying within a byte (16 × 15 = 240,
            // 8 × 28 = 224).
            const std::uint32_t ramp = static_cast<std::uint32_t>(x * 15) << 24 |
                                       static_cast<std::uint32_t>(y * 28) << 16 | 0xFF;
            // Every third row repeats the row above, one width back, which favours the Up filter.
            // The rows between are ramps or noise.
            const std::uint32_t pixel =
                y % 3 == 0 ? ramp
                : y % 3 == 1
                    ? (noise >> 3) ^ (y * 0x01010101u)
                    : mixed.pixels[mixed.pixels.size() - static_cast<std::size_t>(mixed.width)];
            mixed.pixels.push_back(pixel);
        }
    }
    cases.push_back(mixed);
    // Each byte the mean of its left and upper neighbours plus a little noise: the encoder
    // picks Average and Paeth here, with ties between Paeth's predictors.
    Case smooth{24, 24, {}};
    for (int y = 0; y < smooth.height; ++y) {
        for (int x = 0; x < smooth.width; ++x) {
            std::uint32_t pixel = 0;
            for (int shift : {24, 16, 8, 0}) {
                noise = noise * 1103515245u + 12345u;
                const std::size_t here = smooth.pixels.size();
                const std::uint32_t left =
                    x > 0 ? smooth.pixels[here - 1] >> shift & 0xFF : noise >> 16 & 0xFF;
                const std::uint32_t up =
                    y > 0 ? smooth.pixels[here - static_cast<std::size_t>(smooth.width)] >> shift &
                                0xFF
                          : noise >> 8 & 0xFF;
                // The mean of left and up plus 0 to 6, masked to a byte.
                pixel |= (((left + up) / 2 + (noise >> 20) % 7) & 0xFF) << shift;
            }
            smooth.pixels.push_back(pixel);
        }
    }
    cases.push_back(smooth);

    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        const DecodedPng png = Decode(EncodePng(c.width, c.height, c.pixels));
        ASSERT_EQ(png.error, "");
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(png.pixels, c.pixels);
    }
}

TEST(PngWriterTest, RejectsSizesThatDoNotMatchThePixels) {
    // Each call has a pixel count that is not width × height, or sizes that are zero or negative.
    EXPECT_THROW(EncodePng(2, 2, std::vector<std::uint32_t>(3)), std::invalid_argument);
    EXPECT_THROW(EncodePng(0, 0, {}), std::invalid_argument);
    EXPECT_THROW(EncodePng(-1, -4, std::vector<std::uint32_t>(4)), std::invalid_argument);
}

TEST(CanvasTest, CoverageAndBlending) {
    struct Case {
        const char* name;
        std::uint32_t under;  // painted first over the whole canvas, unless 0
        double left;
        std::uint32_t colour;
        std::uint32_t expected;  // pixel (0, 0) afterwards
    };
    const Case cases[] = {
        {"full cover, opaque", 0, 0.0, 0xFF0000FF, 0xFF0000FF},
        {"half cover on transparent keeps the colour", 0, 0.5, 0x00FF00FF, 0x00FF0080},
        {"outside leaves transparent", 0, 1.0, 0x00FF00FF, 0x00000000},
        {"opaque over opaque replaces", 0x0000FFFF, 0.0, 0xFF0000FF, 0xFF0000FF},
        {"half alpha over opaque mixes", 0x0000FFFF, 0.0, 0xFF000080, 0x80007FFF},
        {"half cover over opaque mixes", 0xFFFFFFFF, 0.5, 0x000000FF, 0x808080FF},
        {"half alpha over half alpha", 0x0000FF80, 0.0, 0xFF000080, 0xAA0055C0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Canvas canvas(2, 2);
        if (c.under != 0) canvas.FillRect(0, 0, 2, 2, c.under);
        canvas.FillRect(c.left, 0, 2, 2, c.colour);
        EXPECT_EQ(canvas.Pixel(0, 0), c.expected) << std::hex << canvas.Pixel(0, 0);
    }
}

TEST(CanvasTest, ShapesStayInsideTheirBounds) {
    Canvas canvas(20, 20);
    canvas.FillCircle(10, 10, 5, 0x000000FF);
    canvas.FillRoundedRect(-5, -5, 3, 3, 2, 0x000000FF);  // clipped at the edge
    // A two-pixel line from (14, 18) running past the right edge. Its ends are round, with radius
    // one.
    canvas.DrawLine({14, 18}, {30, 18}, 2, 0x000000FF);
    EXPECT_EQ(canvas.Pixel(10, 10), 0x000000FFu);   // centre of the circle
    EXPECT_EQ(canvas.Pixel(10, 4) & 0xFF, 0u);      // just above it
    EXPECT_EQ(canvas.Pixel(15, 10) & 0xFF, 0u);     // just right of it
    EXPECT_EQ(canvas.Pixel(0, 0), 0x000000FFu);     // the rectangle's visible part
    EXPECT_EQ(canvas.Pixel(19, 18) & 0xFF, 0xFFu);  // the line reaches the edge
    EXPECT_EQ(canvas.Pixel(16, 15) & 0xFF, 0u);     // and is only two pixels thick
    EXPECT_EQ(canvas.Pixel(12, 17) & 0xFF, 0u);     // round end, not beyond

    Canvas triangle(10, 10);
    // A right triangle whose hypotenuse runs from (10, 0) to (0, 10). Pixel (1, 1) lies fully
    // inside and (8, 8) fully outside.
    triangle.FillPolygon({{0, 0}, {10, 0}, {0, 10}}, 0xFFFFFFFF);
    EXPECT_EQ(triangle.Pixel(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(triangle.Pixel(8, 8), 0x00000000u);
    // A pixel on the diagonal is partly covered: a soft edge, not a jagged one.
    EXPECT_GT(triangle.Pixel(4, 5) & 0xFF, 0x20u);
    EXPECT_LT(triangle.Pixel(4, 5) & 0xFF, 0xE0u);
}

TEST(CanvasTest, RoundedCornersAndShading) {
    Canvas canvas(20, 20);
    // Radius 8, shaded from the first colour at the top to the second at the bottom.
    canvas.FillRoundedRect(0, 0, 20, 20, 8, 0xFF0000FF, 0x0000FFFF);
    EXPECT_EQ(canvas.Pixel(0, 0) & 0xFF, 0u);     // cut off by the arc
    EXPECT_EQ(canvas.Pixel(1, 1) & 0xFF, 0u);     // still outside the arc
    EXPECT_EQ(canvas.Pixel(3, 2) & 0xFF, 0xFFu);  // inside the arc, outside a bevel
    EXPECT_EQ(canvas.Pixel(19, 10) & 0xFF, 0xFFu);
    // Shaded from red at the top to blue at the bottom.
    EXPECT_GT(canvas.Pixel(10, 0) >> 24, 0xF0u);
    EXPECT_LT(canvas.Pixel(10, 0) >> 8 & 0xFF, 0x10u);
    EXPECT_LT(canvas.Pixel(10, 19) >> 24, 0x10u);
    EXPECT_GT(canvas.Pixel(10, 19) >> 8 & 0xFF, 0xF0u);
    EXPECT_NEAR(static_cast<int>(canvas.Pixel(10, 10) >> 24), 0x73, 0x10);
}

}  // namespace
}  // namespace tavlesrv
