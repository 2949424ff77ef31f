#include "BuiltinPictures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "image/PngWriter.h"

namespace tavlesrv {

namespace {

// The pages' header colour (DarkSlateGray), so the logo sits well next to them.
constexpr std::uint32_t kSlate = 0x2F4F4FFF;
constexpr std::uint32_t kShadow = 0x00000030;

Canvas DrawLogo() {
    Canvas canvas(100, 100);
    canvas.FillRoundedRect(2, 2, 98, 98, 20, 0x416B6BFF, 0x243D3DFF);

    // A millstone ("kvern"): a pale stone with a darker rim, its face dressed with straight
    // furrows tangent to the eye, the way real stones are cut.
    constexpr double cx = 50, cy = 50;
    canvas.FillCircle(cx + 1, cy + 2, 37, 0x00000040);
    canvas.FillCircle(cx, cy, 37, 0xC9D3D3FF);
    canvas.FillCircle(cx, cy, 33.5, 0xF4F6F4FF);
    // Six "harps": a long master furrow tangent to a circle round the eye, with two shorter
    // furrows parallel to it behind.
    constexpr int harps = 6;
    constexpr double tangentRadius = 7;
    constexpr double stoneRadius = 30;
    for (int k = 0; k < harps; ++k) {
        const double angle = 2 * std::numbers::pi * k / harps;
        const Point radial{std::cos(angle), std::sin(angle)};
        const Point along{-radial.y, radial.x};
        for (const double shift : {0.0, 7.0, 14.0}) {
            const double offset = tangentRadius + shift;
            // The shorter furrows start further out, leaving the eye clear.
            const double startT = shift == 0 ? 10 : 3 + shift * 0.9;
            const double endT = std::sqrt(stoneRadius * stoneRadius - offset * offset);
            const Point start{cx + offset * radial.x + startT * along.x,
                              cy + offset * radial.y + startT * along.y};
            const Point end{cx + offset * radial.x + endT * along.x,
                            cy + offset * radial.y + endT * along.y};
            canvas.DrawLine(start, end, shift == 0 ? 4.5 : 3.5, kSlate);
        }
    }
    canvas.FillCircle(cx, cy, 9, kSlate);
    canvas.FillCircle(cx, cy, 4, 0xF4F6F4FF);
    return canvas;
}

Canvas DrawDocument() {
    Canvas canvas(48, 48);
    const std::vector<Point> sheet = {{10, 3}, {30, 3}, {39, 12}, {39, 45}, {10, 45}};
    std::vector<Point> shadow = sheet;
    for (Point& p : shadow) p = {p.x + 1, p.y + 1};
    canvas.FillPolygon(shadow, kShadow);
    canvas.FillPolygon(sheet, 0x7F8A92FF);
    canvas.FillPolygon({{11.5, 4.5}, {29.4, 4.5}, {37.5, 12.6}, {37.5, 43.5}, {11.5, 43.5}},
                       0xFFFFFFFF);
    // The folded corner.
    canvas.FillPolygon({{29, 3.5}, {29, 13}, {38.5, 13}}, 0x7F8A92FF);
    canvas.FillPolygon({{30.5, 6.5}, {30.5, 11.5}, {35.5, 11.5}}, 0xDCE2E6FF);

    // A heading and lines of text.
    // Whole-pixel rows and a stroke of 2 keep the lines crisp.
    canvas.DrawLine({16, 17}, {25, 17}, 2, 0x3B7DC4FF);
    const std::array<double, 5> lineEnds = {33, 31, 33, 28, 33};
    for (std::size_t i = 0; i < lineEnds.size(); ++i) {
        const double y = 23 + 4 * static_cast<double>(i);
        canvas.DrawLine({16, y}, {lineEnds[i], y}, 2, 0x9AA5AEFF);
    }
    return canvas;
}

Canvas DrawProduct() {
    Canvas canvas(48, 48);
    constexpr std::uint32_t flap = 0xD4A066FF;
    constexpr std::uint32_t front = 0xB57E3EFF;
    constexpr std::uint32_t inside = 0x6E4823FF;

    // Flaps opened outwards, then the box's inside seen over the front edge.
    canvas.FillPolygon({{9, 24}, {13, 17}, {5, 12}, {1, 19}}, flap);
    canvas.FillPolygon({{39, 24}, {35, 17}, {43, 12}, {47, 19}}, flap);
    canvas.FillPolygon({{9, 24}, {13, 17}, {35, 17}, {39, 24}}, inside);

    // The item on its way in: its lower part is already behind the front.
    canvas.FillRoundedRect(16, 5, 32, 29, 2.5, 0x2F78C8FF);
    canvas.FillRoundedRect(16, 5, 32, 10, 2.5, 0x5A9BE0FF);
    canvas.FillRect(16, 8, 32, 10, 0x5A9BE0FF);
    canvas.DrawLine({24, 13}, {24, 20}, 2, 0xFFFFFFD0);
    canvas.FillPolygon({{20.5, 18}, {27.5, 18}, {24, 22.5}}, 0xFFFFFFD0);

    canvas.FillRect(10, 25, 40, 46, kShadow);
    canvas.FillRect(9, 24, 39, 45, front);
    canvas.FillRect(9, 24, 39, 26.5, 0x9A6631FF);
    // A shipping label.
    canvas.FillRect(25, 35, 35, 41, 0xF3E9D8FF);
    canvas.DrawLine({27, 37}, {33, 37}, 1, 0xA58A66FF);
    canvas.DrawLine({27, 39}, {31, 39}, 1, 0xA58A66FF);
    return canvas;
}

Canvas DrawAlbum() {
    Canvas canvas(48, 48);
    constexpr std::uint32_t back = 0x6F7A84FF;
    constexpr std::uint32_t frontColour = 0xA3ADB6FF;
    constexpr std::uint32_t camera = 0x2C363FFF;

    canvas.FillRoundedRect(4, 7, 20, 14, 2, back);
    canvas.FillRoundedRect(4, 10, 44, 43, 3, back);
    // Photos peeking out of the folder.
    canvas.FillRect(8, 13, 40, 22, 0xF6F6F2FF);
    canvas.FillRect(10, 12, 38, 14, 0xE8C36AFF);
    canvas.FillPolygon({{2.5, 17}, {45.5, 17}, {44, 43}, {4, 43}}, kShadow);
    canvas.FillRoundedRect(3, 16, 45, 43, 3, frontColour);
    canvas.FillRect(3, 16, 45, 17.5, 0xBCC4CBFF);

    // The camera.
    canvas.FillRoundedRect(18, 21, 27, 26, 1.5, camera);
    canvas.FillRoundedRect(12, 23.5, 36, 39, 3, camera);
    canvas.FillRect(30, 25.5, 33.5, 27.5, 0xF2C94CFF);
    canvas.FillCircle(24, 31.5, 6, 0xD9DEE2FF);
    canvas.FillCircle(24, 31.5, 4.5, 0x1F2830FF);
    canvas.FillCircle(24, 31.5, 3, 0x2F6FA8FF);
    canvas.FillCircle(22.8, 30.3, 1.1, 0xFFFFFFD0);
    return canvas;
}

Canvas DrawContact() {
    Canvas canvas(48, 48);
    constexpr std::uint32_t cover = 0x87919AFF;
    constexpr std::uint32_t spine = 0x626C75FF;

    canvas.FillRoundedRect(11, 5, 42, 45, 3, kShadow);
    // Index tabs sticking out on the right.
    canvas.FillRoundedRect(36, 9, 43, 15, 1.5, 0xE07A5FFF);
    canvas.FillRoundedRect(36, 17, 43, 23, 1.5, 0x81B29AFF);
    canvas.FillRoundedRect(36, 25, 43, 31, 1.5, 0xF2CC8FFF);
    // Pages, then the cover.
    canvas.FillRoundedRect(10, 5, 41, 44, 2, 0xF4F4F0FF);
    canvas.FillRoundedRect(8, 3, 39, 44, 3, cover);
    canvas.FillRoundedRect(8, 3, 15, 44, 3, spine);
    canvas.FillRect(12, 3, 15, 44, spine);
    // Rings of the binding.
    for (int i = 0; i < 5; ++i) {
        const double y = 8.5 + 7 * i;
        canvas.DrawLine({5, y}, {12, y}, 2, 0x3E464DFF);
    }

    // A person on the cover.
    constexpr std::uint32_t person = 0xF5F7F8FF;
    canvas.FillCircle(27, 17.5, 5.5, person);
    canvas.FillShape(
        17, 25, 37, 36,
        [](double x, double y) {
            const double u = (x - 27) / 10;
            const double v = (y - 35) / 10;
            return y <= 35 && u * u + v * v <= 1;
        },
        person);
    return canvas;
}

struct Entry {
    const char* fileName;
    Canvas (*draw)();
};

constexpr std::array<Entry, 5> kEntries = {{
    {"netbar.png", DrawLogo},
    {"document.png", DrawDocument},
    {"product.png", DrawProduct},
    {"album.png", DrawAlbum},
    {"contact.png", DrawContact},
}};

const Entry& EntryOf(BuiltinPicture picture) {
    const auto index = static_cast<std::size_t>(picture);
    if (index >= kEntries.size()) throw std::out_of_range("not a built-in picture");
    return kEntries[index];
}

std::vector<std::uint8_t> Encode(const Entry& entry) {
    const Canvas canvas = entry.draw();
    return EncodePng(canvas.Width(), canvas.Height(), canvas.Pixels());
}

}  // namespace

std::optional<BuiltinPicture> PictureForRoute(std::string_view document) {
    for (std::size_t i = 0; i < kEntries.size(); ++i) {
        if (document == kEntries[i].fileName) return static_cast<BuiltinPicture>(i);
    }
    return std::nullopt;
}

const char* PictureFileName(BuiltinPicture picture) { return EntryOf(picture).fileName; }

const std::vector<std::uint8_t>& PicturePng(BuiltinPicture picture) {
    const Entry& entry = EntryOf(picture);
    // Drawn once, on first use; a function-local static is initialised thread-safely.
    static const std::array<std::vector<std::uint8_t>, kEntries.size()> pngs = {
        Encode(kEntries[0]), Encode(kEntries[1]), Encode(kEntries[2]),
        Encode(kEntries[3]), Encode(kEntries[4]),
    };
    return pngs[static_cast<std::size_t>(&entry - kEntries.data())];
}

}  // namespace tavlesrv
