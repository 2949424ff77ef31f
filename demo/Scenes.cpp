/*
 * Paints twelve fixed illustrations onto Canvas objects and publishes them as a keyed table. Each
 * Draw function builds its own Canvas of kSceneWidth by kSceneHeight and layers shapes from back
 * to front, so a later call covers an earlier one where they overlap. The scenes use no
 * randomness: scattered details come from modular arithmetic on loop counters, so every call gives
 * the same picture. Shrink resamples a finished canvas to another size with an area-weighted,
 * alpha-premultiplied average, and ToPng hands a canvas to the PNG encoder.
 */
#include "Scenes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace demo {

using tavlesrv::Canvas;
using tavlesrv::Point;

namespace {

// The pixel words used here keep alpha in the low byte and the three colour channels in the bytes
// above, which is how Shrink reads them; kShadow has all colour bytes at zero and a small alpha,
// so it darkens what lies under it rather than hiding it.
constexpr double kPi = std::numbers::pi;
constexpr std::uint32_t kWhite = 0xFFFFFFFF;
constexpr std::uint32_t kShadow = 0x00000038;

// Sky, wall or any backdrop shading from top to bottom.
void Backdrop(Canvas& c, double top, double bottom, std::uint32_t from, std::uint32_t to) {
    // A corner radius of 0 makes the rounded rectangle a plain band across the full scene width,
    // from top to bottom.
    c.FillRoundedRect(0, top, kSceneWidth, bottom, 0, from, to);
}

// A wooden table top with plank joints.
void Table(Canvas& c, double top, std::uint32_t wood, std::uint32_t joint) {
    // The wood fills everything from top to the bottom edge, and a 3 pixel strip with a low alpha
    // darkens the front edge where the wall meets the table.
    c.FillRect(0, top, kSceneWidth, kSceneHeight, wood);
    c.FillRect(0, top, kSceneWidth, top + 3, 0x00000030);
    // Plank joints start 22 pixels below the table edge and repeat every 22 pixels until the
    // bottom, so a table at 170 gets joints at 192, 214 and 236.
    for (double y = top + 22; y < kSceneHeight; y += 22) c.DrawLine({0, y}, {320, y}, 1.5, joint);
}

// Returns 2 * points corners that alternate between the outer and inner radius, each a half step
// of pi / points apart. Corner 0 sits at angle -pi/2, which is (cx, cy - outer), directly above
// the centre on a canvas whose y grows downward. With 5 points that gives 10 corners 36 degrees
// apart.
std::vector<Point> RegularStar(double cx, double cy, double outer, double inner, int points) {
    std::vector<Point> corners;
    for (int i = 0; i < 2 * points; ++i) {
        const double r = i % 2 == 0 ? outer : inner;
        const double a = -kPi / 2 + i * kPi / points;
        corners.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return corners;
}

// The classic heart curve, scaled to about 2 * size wide.
std::vector<Point> Heart(double cx, double cy, double size) {
    // Samples the parametric heart at 120 evenly spaced values of t and closes no gap itself;
    // FillPolygon and Outline join the last corner back to the first. x spans -16..16, so scaling
    // by size / 16 gives a width of 2 * size. y is negated because the canvas y axis points down.
    // At t = 0, x is 0 and y is 13 - 5 - 2 - 1 = 5, giving the top notch at (cx, cy - 5 * size /
    // 16).
    std::vector<Point> corners;
    for (int i = 0; i < 120; ++i) {
        const double t = 2 * kPi * i / 120;
        const double x = 16 * std::pow(std::sin(t), 3);
        const double y =
            13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        corners.push_back({cx + x * size / 16, cy - y * size / 16});
    }
    return corners;
}

// Draws every edge, including the closing one from the last corner back to the first through the
// modulo. An empty list draws nothing, and a single corner draws a line from that point to itself.
void Outline(Canvas& c, const std::vector<Point>& corners, double thickness, std::uint32_t colour) {
    for (std::size_t i = 0; i < corners.size(); ++i)
        c.DrawLine(corners[i], corners[(i + 1) % corners.size()], thickness, colour);
}

// The flag is 22 units wide and 16 high, with u as one unit; for width 22, h is 16 and u is 1. The
// white cross is 4 units wide (6..10) and the blue cross 2 units (7..9). Blue is painted after
// white so it sits centred on it. The pole line starts at the top edge and runs 18 pixels past the
// bottom of the cloth.
void NorwegianFlag(Canvas& c, double left, double top, double width) {
    const double h = width * 16 / 22;
    const double u = width / 22;
    c.DrawLine({left, top}, {left, top + h + 18}, 1.5, 0x8A6A40FF);
    c.FillRect(left, top, left + width, top + h, 0xBA0C2FFF);
    c.FillRect(left + 6 * u, top, left + 10 * u, top + h, kWhite);
    c.FillRect(left, top + 6 * h / 16, left + width, top + 10 * h / 16, kWhite);
    c.FillRect(left + 7 * u, top, left + 9 * u, top + h, 0x00205BFF);
    c.FillRect(left, top + 7 * h / 16, left + width, top + 9 * h / 16, 0x00205BFF);
}

Canvas DrawBread() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 170, 0xF6EBD6FF, 0xE6CFA8FF);
    Table(c, 170, 0x8E5E34FF, 0x6E4524FF);
    // Cutting board with its handle hole.
    c.FillRoundedRect(24, 178, 300, 212, 12, 0xD9A869FF);
    c.FillRoundedRect(24, 204, 300, 212, 6, 0xB9884DFF);
    c.FillCircle(286, 192, 5, 0x8E5E34FF);
    // The loaf: a shadow, the dark crust and a lighter, scored top.
    c.FillEllipse(150, 188, 112, 12, kShadow);
    // The three ellipses shrink and move up in turn, so each lighter layer leaves a rim of the
    // darker one below it showing as crust.
    c.FillEllipse(150, 148, 110, 44, 0x9A5621FF);
    c.FillEllipse(150, 138, 102, 36, 0xC27A35FF);
    c.FillEllipse(150, 130, 88, 24, 0xD99A50FF);
    // Four score marks 40 pixels apart, centred at x = 88, 128, 168 and 208; each is a wide light
    // stroke with a thin dark stroke painted over it.
    for (int i = 0; i < 4; ++i) {
        const double x = 88 + 40 * i;
        c.DrawLine({x - 14, 148}, {x + 14, 116}, 7, 0xF1D29BFF);
        c.DrawLine({x - 12, 150}, {x + 12, 120}, 2, 0xB06A2AFF);
    }
    // Flour dust on the crust.
    for (int i = 0; i < 14; ++i) {
        // Deterministic scatter: i = 1 gives x = 70 + 37 = 107 and y = 122 + 13 = 135, and the
        // wrap at 160 and 22 keeps every dot inside a 160 by 22 box over the loaf top.
        const double x = 70 + (i * 37) % 160;
        const double y = 122 + (i * 13) % 22;
        c.FillCircle(x, y, 1.6, 0xFFFFFFB0);
    }
    // A slice leaning against the loaf.
    c.FillEllipse(272, 160, 30, 26, 0x9A5621FF);
    // The smaller, offset ellipse leaves a crust rim round the crumb of the slice, and the nine
    // dots add holes in the crumb.
    c.FillEllipse(272, 161, 25, 21, 0xF4E0B5FF);
    for (int i = 0; i < 9; ++i)
        c.FillCircle(262 + (i * 7) % 22, 150 + (i * 11) % 24, 1.4, 0xD9BE88FF);
    // A wheat ear on the wall side.
    c.DrawLine({30, 165}, {52, 60}, 2.5, 0xC9A052FF);
    // Six pairs of grains climb the stalk 12 pixels apart, moving 2.3 pixels left each step to
    // follow the stalk's slant.
    for (int i = 0; i < 6; ++i) {
        const double y = 70 + i * 12;
        const double x = 50 - i * 2.3;
        c.FillEllipse(x - 6, y, 6, 3.2, 0xDDB565FF);
        c.FillEllipse(x + 5, y + 4, 6, 3.2, 0xDDB565FF);
    }
    return c;
}

Canvas DrawVan() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 180, 0x7DB9E8FF, 0xDCEFFAFF);
    c.FillCircle(276, 38, 20, 0xFFE27AFF);
    // Hills, grass and road.
    c.FillEllipse(70, 185, 130, 50, 0x7FB069FF);
    c.FillEllipse(260, 190, 150, 45, 0x6A9F58FF);
    // The grass strip is painted after the hills so it hides their lower halves, and the road is
    // painted under it from y 190 down.
    c.FillRect(0, 175, 320, 190, 0x5E8F4CFF);
    c.FillRect(0, 190, 320, 240, 0x55595EFF);
    // Lane marks are 32 pixels long every 60 pixels, starting at 10 and ending at 250.
    for (double x = 10; x < 320; x += 60) c.FillRect(x, 216, x + 32, 221, 0xF2F2F2FF);
    // Body: cargo box and cab.
    c.FillEllipse(165, 212, 135, 8, kShadow);
    c.FillRoundedRect(36, 78, 232, 200, 10, 0xFAFAFAFF, 0xDADDE0FF);
    // The cab is painted after the cargo box so its left edge overlaps the box between x 226 and
    // 232; the two blue polygons are the window and its lighter reflection.
    c.FillPolygon({{226, 100}, {262, 102}, {292, 148}, {296, 200}, {226, 200}}, 0xE9ECEEFF);
    c.FillPolygon({{234, 108}, {258, 110}, {282, 148}, {234, 148}}, 0x7FA7C9FF);
    c.FillPolygon({{238, 112}, {252, 113}, {262, 130}, {238, 130}}, 0xA9C8E2FF);
    c.DrawLine({232, 152}, {232, 198}, 2, 0xB9BEC2FF);
    c.FillRect(240, 160, 252, 164, 0x8A9096FF);  // door handle
    // The company stripe and a loaf as its emblem.
    c.FillRect(36, 150, 226, 162, 0xB03A2EFF);
    // The stripe is split at x 226 so it runs across both the box and the cab.
    c.FillRect(226, 150, 294, 162, 0xB03A2EFF);
    c.FillEllipse(130, 112, 40, 20, 0xB8702EFF);
    c.FillEllipse(130, 107, 34, 13, 0xD99A50FF);
    for (int i = 0; i < 3; ++i)
        c.DrawLine({112 + 16.0 * i, 116}, {122 + 16.0 * i, 100}, 3, 0xF1D29BFF);
    // Lights and bumper.
    c.FillRoundedRect(284, 164, 298, 174, 3, 0xFFE9A0FF);
    c.FillRoundedRect(36, 170, 44, 184, 2, 0xD2352BFF);
    c.FillRoundedRect(222, 192, 302, 202, 4, 0x6B7075FF);
    // Wheels.
    for (const double x : {86.0, 250.0}) {
        c.FillCircle(x, 200, 25, 0xF0F0F0FF);
        c.FillCircle(x, 202, 22, 0x26292CFF);
        c.FillCircle(x, 202, 10, 0xB5BBC0FF);
        c.FillCircle(x, 202, 4, 0x6B7075FF);
    }
    return c;
}

Canvas DrawWorkshop() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 200, 0xE4E0D5FF, 0xCFC9BAFF);
    c.FillRect(0, 200, 320, 240, 0x7D7F80FF);
    // Pegboard with its holes.
    c.FillRoundedRect(24, 18, 296, 138, 4, 0xC49A66FF);
    // A grid of holes every 12 pixels, from 28 to 124 down and from 34 to 286 across.
    for (double y = 28; y < 134; y += 12)
        for (double x = 34; x < 292; x += 12) c.FillCircle(x, y, 1.6, 0x7A5A34FF);
    // Hammer.
    c.DrawLine({60, 40}, {60, 120}, 7, 0x9C6B3BFF);
    c.FillRoundedRect(42, 32, 80, 46, 3, 0x5A6168FF);
    // Open-end wrench.
    c.DrawLine({108, 44}, {108, 116}, 8, 0xA8B0B7FF);
    c.FillRing(108, 40, 10, 5, 0xA8B0B7FF);
    c.FillRing(108, 120, 8, 4, 0xA8B0B7FF);
    // Hand saw: a toothed blade and a handle.
    std::vector<Point> blade = {{140, 50}, {230, 40}, {230, 74}};
    // x runs 224, 218, ... 152, which is 13 teeth. Each tooth adds a point 4 pixels below the
    // slanted edge and one on it, giving a zigzag. The edge rises 0.28 pixels for each pixel
    // toward the tip, so at x 224 it sits at 74 - 6 * 0.28 = 72.32.
    for (double x = 224; x > 146; x -= 6) {
        const double y = 74 - (230 - x) * 0.28;
        blade.push_back({x - 3, y + 4});
        blade.push_back({x - 6, y - 0});
    }
    c.FillPolygon(blade, 0xC5CCD2FF);
    c.FillRoundedRect(226, 36, 262, 80, 8, 0x8C4A22FF);
    c.FillRoundedRect(236, 48, 252, 68, 5, 0xC49A66FF);
    // Screwdrivers.
    for (int i = 0; i < 3; ++i) {
        const double x = 180 + 18 * i;
        c.DrawLine({x, 92}, {x, 128}, 3, 0x9BA3AAFF);
        // The middle screwdriver (i == 1) gets a different handle colour from the two outer ones.
        c.FillRoundedRect(x - 5, 82, x + 5, 100, 4, i == 1 ? 0xD9A021FF : 0xC0392BFF);
    }
    // Pliers.
    c.DrawLine({270, 88}, {258, 128}, 5, 0x2E6FB5FF);
    c.DrawLine({270, 88}, {282, 128}, 5, 0x2E6FB5FF);
    c.FillEllipse(270, 84, 6, 10, 0x7D858CFF);
    // Workbench with a vice and a plank.
    c.FillEllipse(160, 222, 150, 6, kShadow);
    c.FillRect(12, 150, 308, 166, 0x8B5A2BFF);
    c.FillRect(12, 150, 308, 153, 0xA8743FFF);
    c.FillRect(24, 166, 36, 222, 0x6E4524FF);
    c.FillRect(284, 166, 296, 222, 0x6E4524FF);
    c.FillRect(24, 196, 296, 204, 0x6E4524FF);
    c.FillRoundedRect(40, 128, 86, 150, 3, 0x3E6E8EFF);
    c.FillRect(52, 120, 76, 130, 0x5A6168FF);
    c.DrawLine({30, 140}, {96, 140}, 3, 0x9BA3AAFF);
    c.FillRoundedRect(130, 138, 270, 150, 2, 0xE3C08EFF);
    return c;
}

Canvas DrawCake() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 180, 0xFBE3E8FF, 0xF4C6D0FF);
    Table(c, 180, 0xF7F4EEFF, 0xE4DDD0FF);
    // Plate and the cake's cylinder.
    c.FillEllipse(160, 204, 128, 24, 0xD8D8D8FF);
    // The plate is two stacked ellipses, and the cake is a rectangle between two ellipses: its
    // base at y 190 and its top at 112, which is painted last to cap the sides.
    c.FillEllipse(160, 202, 122, 21, kWhite);
    c.FillEllipse(160, 190, 98, 20, 0xEFE3CCFF);
    c.FillRect(62, 112, 258, 190, 0xFFF6E6FF);
    c.FillRect(62, 150, 258, 156, 0xF3D9A6FF);
    c.FillEllipse(160, 112, 98, 22, kWhite);
    // Piping round the bottom edge and the top.
    for (int i = 0; i <= 16; ++i) {
        const double a = kPi * i / 16;
        c.FillCircle(160 - 96 * std::cos(a), 190 + 19 * std::sin(a), 5.5, 0xFFFDF8FF);
    }
    // Strawberries round the top.
    for (int i = 0; i < 8; ++i) {
        // Eight berries 45 degrees apart, turned by 0.3 radians so none falls exactly on the left
        // or right edge of the 74 by 15 top ellipse. Each is a triangle body, a rounded top and a
        // four-point leaf.
        const double a = 2 * kPi * i / 8 + 0.3;
        const double x = 160 + 74 * std::cos(a);
        const double y = 112 + 15 * std::sin(a);
        c.FillPolygon({{x - 9, y - 4}, {x + 9, y - 4}, {x, y + 10}}, 0xD7263DFF);
        c.FillEllipse(x, y - 4, 9, 6, 0xE0303FFF);
        c.FillPolygon({{x - 6, y - 9}, {x, y - 5}, {x + 6, y - 9}, {x, y - 12}}, 0x3E8E41FF);
    }
    // Candles with flames.
    for (int i = 0; i < 3; ++i) {
        const double x = 132 + 28 * i;
        // The middle candle stands 6 pixels higher than its neighbours (base 104 against 110) and
        // has its own colour; the flame is a translucent outer ellipse with a bright core.
        const double y = 108 + (i == 1 ? -4 : 2);
        c.FillRect(x - 3, y - 34, x + 3, y, i == 1 ? 0x5DA9E9FF : 0xF7B32BFF);
        c.DrawLine({x, y - 34}, {x, y - 38}, 1.2, 0x333333FF);
        c.FillEllipse(x, y - 44, 4.5, 8, 0xFFB347E0);
        c.FillEllipse(x, y - 42, 2.3, 4.5, 0xFFF3B0FF);
    }
    return c;
}

Canvas DrawShopFront() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 210, 0xB5533CFF, 0x9E4632FF);
    // Brick joints.
    for (int row = 0; row * 14 < 210; ++row) {
        const double y = row * 14.0;
        c.DrawLine({0, y}, {320, y}, 1, 0xD9A08CFF);
        for (double x = (row % 2) * 20; x < 320; x += 40)
            c.DrawLine({x, y}, {x, y + 14}, 1, 0xD9A08CFF);
    }
    c.FillRect(0, 210, 320, 240, 0xA7A9ACFF);
    // Slanted lines every 40 pixels suggest paving slabs on the pavement.
    for (double x = 0; x < 320; x += 40) c.DrawLine({x, 210}, {x - 10, 240}, 1, 0x8E9093FF);
    // The sign board with a loaf on it.
    c.FillRoundedRect(70, 10, 250, 44, 4, 0x2F4F4FFF);
    c.FillEllipse(160, 29, 30, 12, 0xC27A35FF);
    c.FillEllipse(160, 25, 25, 7, 0xE0A85CFF);
    // Striped awning with a scalloped edge.
    for (int i = 0; i < 10; ++i) {
        // Ten slanted stripes 28 pixels apart, white on odd i and the other colour on even i; each
        // stripe gets an ellipse at its lower edge to form the scallops.
        const double x = 20 + 28 * i;
        c.FillPolygon({{x + 6, 54}, {x + 34, 54}, {x + 28, 86}, {x, 86}},
                      i % 2 ? kWhite : 0xC0392BFF);
        c.FillEllipse(x + 14, 86, 14, 7, i % 2 ? kWhite : 0xC0392BFF);
    }
    // Shop window with shelves of bread, and the door.
    c.FillRect(24, 100, 196, 196, 0xF1E6D0FF);
    c.FillRect(30, 106, 190, 190, 0xFFF4D8FF);
    // The two shelf boards at y 140 and 176 carry five long loaves and five pairs of round rolls,
    // spaced 32 pixels apart.
    c.FillRect(30, 140, 190, 144, 0x8B5A2BFF);
    c.FillRect(30, 176, 190, 180, 0x8B5A2BFF);
    for (int i = 0; i < 5; ++i) {
        const double x = 48 + 32 * i;
        c.FillEllipse(x, 130, 13, 9, 0xB8702EFF);
        c.FillEllipse(x, 127, 10, 5, 0xD99A50FF);
        c.FillCircle(x - 4, 168, 7, 0xC98B3FFF);
        c.FillCircle(x + 8, 168, 7, 0xD9A05BFF);
    }
    // A vertical bar over the glass divides the window into two panes.
    c.DrawLine({110, 106}, {110, 190}, 3, 0xF1E6D0FF);
    c.FillRect(220, 100, 292, 210, 0x3E5C4AFF);
    c.FillRect(230, 112, 282, 160, 0xCFE4EEFF);
    c.FillCircle(278, 160, 3.5, 0xE8C547FF);
    // Flower pots by the door.
    for (const double x : {206.0, 304.0}) {
        c.FillPolygon({{x - 10, 196}, {x + 10, 196}, {x + 7, 212}, {x - 7, 212}}, 0xB5651DFF);
        c.FillCircle(x, 190, 10, 0x4F8F3AFF);
        c.FillCircle(x - 4, 186, 3, 0xF4D03FFF);
        c.FillCircle(x + 5, 191, 3, 0xE74C3CFF);
    }
    return c;
}

void Bun(Canvas& c, double cx, double cy, double r) {
    // The shadow is the same circle offset down and right, and the lighter circle is offset up and
    // left, so each bun looks lit from the top left.
    c.FillCircle(cx + 2, cy + 4, r, kShadow);
    c.FillCircle(cx, cy, r, 0xB9772FFF);
    c.FillCircle(cx - 2, cy - 2, r - 4, 0xD1954AFF);
    // The cinnamon swirl.
    Point last{cx, cy};
    // Sixty segments chain from the centre outward. The angle grows 0.22 radians per step, which
    // is 13.2 radians or about two turns, while the radius grows linearly to r - 6, so the spiral
    // stays inside the bun.
    for (int i = 1; i <= 60; ++i) {
        const double t = i * 0.22;
        const double rr = (r - 6) * i / 60.0;
        const Point p{cx + rr * std::cos(t), cy + rr * std::sin(t)};
        c.DrawLine(last, p, 3, 0x7A4A1FFF);
        last = p;
    }
    for (int i = 0; i < 7; ++i) {
        const double a = i * 2.4;
        // Icing dots sit at distances (i * 5) mod (r - 8). For r = 33 that is mod 25, giving 0, 5,
        // 10, 15, 20, 0, 5. The angle steps by 2.4 radians to spread them round. This needs r of
        // at least 9 so the modulus is positive.
        const double d = (i * 5) % (static_cast<int>(r) - 8);
        c.FillCircle(cx + d * std::cos(a), cy + d * std::sin(a), 2.2, 0xFFFFFFFF);
    }
}

Canvas DrawCinnamonBuns() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 240, 0xE9E4DAFF, 0xD5CEC0FF);
    c.FillRoundedRect(18, 22, 302, 222, 14, 0x55595EFF);
    c.FillRoundedRect(28, 32, 292, 212, 9, 0x6E7378FF);
    c.FillRoundedRect(34, 38, 286, 206, 6, 0xF4EEDCFF);  // baking paper
    // A 2 by 3 grid of buns with radius 33, centred at x 78, 160, 242 and y 84, 160.
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col) Bun(c, 78 + col * 82, 84 + row * 76, 33);
    return c;
}

Canvas DrawKransekake() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 200, 0xDDEBF5FF, 0xB9D3E6FF);
    Table(c, 200, 0xFFFFFFFF, 0xE9EEF2FF);
    c.FillEllipse(160, 214, 110, 12, 0xC9CED3FF);
    const int rings = 11;
    // Rings are drawn bottom up so each smaller ring overlaps the one below. Each step lifts the
    // ring 14.5 pixels and narrows its half-width by 7.6: ring 0 sits at y 200 with half-width 96,
    // and ring 10 at y 55 with half-width 20. The darker ellipse 2 pixels lower forms its
    // underside.
    for (int i = 0; i < rings; ++i) {
        const double y = 200 - i * 14.5;
        const double w = 96 - i * 7.6;
        c.FillEllipse(160, y + 2, w, 10, 0x9C6230FF);
        c.FillEllipse(160, y, w, 9, 0xD29A5AFF);
        // The icing zigzag.
        Point last{160 - w + 4, y - 2};
        for (int k = 1; k <= 12; ++k) {
            // Twelve segments span the ring from 4 pixels inside its left edge to 4 inside its
            // right. Odd steps drop to y + 4 and even steps rise to y - 3, which makes the zigzag.
            const Point p{160 - w + 4 + (2 * w - 8) * k / 12, y + (k % 2 ? 4 : -3)};
            c.DrawLine(last, p, 2, 0xFFFFFFFF);
            last = p;
        }
    }
    // The flags are placed after all rings so they stand in front of the tower.
    NorwegianFlag(c, 164, 16, 30);
    NorwegianFlag(c, 110, 96, 22);
    NorwegianFlag(c, 196, 130, 22);
    return c;
}

Canvas DrawOven() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 240, 0x3A302AFF, 0x241C18FF);
    c.FillRect(0, 196, 320, 240, 0x5A4A3EFF);
    // The domed brick oven.
    c.FillEllipse(160, 150, 138, 112, 0x9E4A2FFF);
    c.FillRect(22, 150, 298, 206, 0x9E4A2FFF);
    for (int row = 0; row < 10; ++row) {
        const double y = 60 + row * 14.0;
        c.DrawLine({20, y}, {300, y}, 1.2, 0x7A3520FF);
    }
    c.FillRect(10, 196, 310, 210, 0x7F7F7FFF);
    // Opening with fire and loaves.
    c.FillEllipse(160, 156, 72, 54, 0x4B2A1CFF);
    c.FillRect(88, 156, 232, 196, 0x4B2A1CFF);
    c.FillEllipse(160, 156, 64, 46, 0x1C0E08FF);
    c.FillRect(96, 156, 224, 196, 0x1C0E08FF);
    c.FillPolygon(
        {{170, 196}, {182, 140}, {192, 170}, {200, 126}, {212, 168}, {220, 150}, {224, 196}},
        0xE8641BFF);
    c.FillPolygon({{182, 196}, {190, 160}, {198, 178}, {205, 150}, {214, 196}}, 0xFFC93CFF);
    for (const double x : {116.0, 148.0}) {
        c.FillEllipse(x, 186, 15, 9, 0xB8702EFF);
        c.FillEllipse(x, 183, 12, 5, 0xD99A50FF);
    }
    // A wooden peel leaning on the oven.
    c.DrawLine({282, 60}, {262, 214}, 6, 0xB58B5AFF);
    c.FillRoundedRect(246, 196, 284, 232, 8, 0xC9A06AFF);
    return c;
}

Canvas DrawCoffee() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 150, 0xF3EFE7FF, 0xE6DED0FF);
    Table(c, 150, 0x6F4E37FF, 0x5A3E2BFF);
    // Saucer, cup, handle and coffee.
    c.FillEllipse(112, 196, 78, 20, 0xD6D6D6FF);
    c.FillEllipse(112, 194, 74, 18, kWhite);
    // The handle ring is drawn before the cup body so the cup covers its inner side and only the
    // outer arc shows.
    c.FillRing(162, 152, 20, 12, 0xF4F4F4FF);
    c.FillRoundedRect(64, 112, 160, 190, 24, 0xFFFFFFFF, 0xE4E4E4FF);
    c.FillEllipse(112, 114, 48, 12, 0xEDEDEDFF);
    c.FillEllipse(112, 115, 43, 9, 0x5B3A22FF);
    c.FillEllipse(106, 114, 18, 3.5, 0x8A5A36FF);
    // Steam.
    for (int s = 0; s < 3; ++s) {
        Point last{92 + 20.0 * s, 98};
        for (int i = 1; i <= 20; ++i) {
            const Point p{92 + 20.0 * s + 6 * std::sin(i * 0.5 + s), 98 - i * 3.2};
            c.DrawLine(last, p, 3, 0xFFFFFF90);
            last = p;
        }
    }
    // A custard pastry on a napkin.
    c.FillPolygon({{188, 170}, {300, 160}, {310, 226}, {196, 232}}, 0xF2F6FAFF);
    c.FillRoundedRect(206, 160, 292, 216, 16, 0xC98B3FFF);
    c.FillRoundedRect(212, 164, 286, 210, 12, 0xDDA35CFF);
    c.FillCircle(249, 187, 15, 0xF5D14BFF);
    for (int i = 0; i < 4; ++i)
        c.DrawLine({214 + 18.0 * i, 168}, {226 + 18.0 * i, 208}, 2, 0xFFFFFFD0);
    return c;
}

Canvas DrawToolbox() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 240, 0xB9BDC0FF, 0x8F9497FF);
    c.FillEllipse(160, 214, 130, 10, kShadow);
    // Tools sticking out of the open box.
    c.DrawLine({96, 120}, {78, 40}, 6, 0x9BA3AAFF);
    c.FillRoundedRect(62, 24, 92, 42, 3, 0x5A6168FF);
    c.DrawLine({150, 120}, {150, 52}, 4, 0x9BA3AAFF);
    c.FillRoundedRect(143, 40, 157, 70, 5, 0xD9A021FF);
    c.DrawLine({200, 120}, {226, 50}, 8, 0xA8B0B7FF);
    c.FillRing(228, 44, 12, 6, 0xA8B0B7FF);
    c.DrawLine({240, 120}, {264, 78}, 6, 0x2E6FB5FF);
    // The red box and its lid.
    c.FillPolygon({{44, 104}, {276, 104}, {262, 212}, {58, 212}}, 0xC0392BFF);
    c.FillRect(44, 104, 276, 116, 0x9E2D22FF);
    c.FillRect(52, 150, 268, 156, 0x9E2D22FF);
    c.FillRoundedRect(146, 140, 174, 166, 3, 0xD7DBDEFF);
    // The handle over the box.
    c.FillRect(70, 86, 78, 108, 0x6B7075FF);
    c.FillRect(242, 86, 250, 108, 0x6B7075FF);
    c.FillRoundedRect(70, 80, 250, 90, 4, 0x3A3F44FF);
    return c;
}

Canvas DrawFjord() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 140, 0x6FB3E6FF, 0xE5F3FBFF);
    c.FillCircle(250, 40, 18, 0xFFE27AFF);
    c.FillEllipse(80, 40, 30, 10, 0xFFFFFFE0);
    c.FillEllipse(104, 36, 22, 10, 0xFFFFFFE0);
    // Mountains with snow.
    c.FillPolygon({{-10, 150}, {70, 50}, {150, 150}}, 0x5D7387FF);
    c.FillPolygon({{70, 50}, {56, 68}, {66, 64}, {74, 72}, {84, 66}}, kWhite);
    c.FillPolygon({{100, 150}, {200, 34}, {300, 150}}, 0x4A5F73FF);
    c.FillPolygon({{200, 34}, {180, 58}, {194, 52}, {204, 62}, {218, 54}}, kWhite);
    c.FillPolygon({{230, 150}, {300, 80}, {360, 150}}, 0x6A8296FF);
    c.FillPolygon({{0, 150}, {60, 120}, {130, 150}}, 0x3F7A46FF);
    // The fjord with a rowing boat.
    c.FillRoundedRect(0, 140, 320, 240, 0, 0x3F7FB5FF, 0x1D4E7AFF);
    for (int i = 0; i < 8; ++i) {
        const double y = 160 + i * 10;
        // Ripple x values wrap at 280: i = 1 gives 73, 2 gives 146, 3 gives 219 and 4 gives 12, so
        // the ripples zigzag across the water.
        const double x = (i * 73) % 280;
        c.DrawLine({x, y}, {x + 26, y}, 1.5, 0xFFFFFF60);
    }
    c.FillPolygon({{150, 188}, {210, 188}, {200, 200}, {160, 200}}, 0xC0392BFF);
    c.DrawLine({180, 188}, {180, 146}, 2, 0x5A3E2BFF);
    c.FillPolygon({{182, 148}, {182, 184}, {206, 184}}, 0xF7F7F7FF);
    // Shore with a red cabin and a flag.
    c.FillPolygon({{0, 200}, {40, 176}, {110, 184}, {120, 240}, {0, 240}}, 0x4E8A3EFF);
    c.FillRect(22, 166, 66, 194, 0xA23B2AFF);
    c.FillPolygon({{16, 168}, {44, 146}, {72, 168}}, 0x3B3B3BFF);
    c.FillRect(30, 172, 40, 182, kWhite);
    c.FillRect(48, 176, 58, 194, kWhite);
    NorwegianFlag(c, 86, 148, 18);
    return c;
}

Canvas DrawGingerbread() {
    Canvas c(kSceneWidth, kSceneHeight);
    Backdrop(c, 0, 240, 0x9C1F2BFF, 0x6E1420FF);
    // Thirty snowflakes scattered by multiplying i by 97 and 61 and wrapping at the scene size;
    // their radius cycles 1.5, 2.5, 3.5 with i.
    for (int i = 0; i < 30; ++i)
        c.FillCircle((i * 97) % 320, (i * 61) % 240, 1.5 + (i % 3), 0xFFFFFF50);
    // A gingerbread heart with white icing.
    const auto heart = Heart(104, 118, 74);
    // The shadow is the same heart moved 3 right and 4 down, and the icing outline is a smaller
    // heart (size 62 against 74) on the same centre, so it sits inside the edge.
    c.FillPolygon(Heart(107, 122, 74), kShadow);
    c.FillPolygon(heart, 0xA0602CFF);
    Outline(c, Heart(104, 118, 62), 3, kWhite);
    for (int i = 0; i < 3; ++i) c.FillCircle(84 + 20 * i, 110 + (i == 1 ? 8 : 0), 4, kWhite);
    // A gingerbread man.
    const std::uint32_t dough = 0xB06A33FF;
    c.FillCircle(232, 62, 24, dough);
    c.FillRoundedRect(204, 82, 260, 160, 18, dough);
    // Thick lines with round-looking ends stand in for the arms and legs; the face and buttons are
    // painted after the body so they show on top.
    c.DrawLine({210, 96}, {182, 126}, 18, dough);
    c.DrawLine({254, 96}, {282, 126}, 18, dough);
    c.DrawLine({216, 150}, {198, 206}, 20, dough);
    c.DrawLine({248, 150}, {266, 206}, 20, dough);
    c.FillCircle(224, 56, 3.5, kWhite);
    c.FillCircle(240, 56, 3.5, kWhite);
    c.DrawLine({222, 70}, {232, 75}, 2.2, kWhite);
    c.DrawLine({232, 75}, {242, 70}, 2.2, kWhite);
    for (int i = 0; i < 3; ++i)
        c.FillCircle(232, 100 + 18 * i, 4, i == 1 ? 0x2E8B57FF : 0xE74C3CFF);
    c.DrawLine({184, 122}, {192, 114}, 2, kWhite);
    c.DrawLine({280, 122}, {272, 114}, 2, kWhite);
    // A star.
    c.FillPolygon(RegularStar(110, 206, 24, 11, 5), 0xA0602CFF);
    Outline(c, RegularStar(110, 206, 18, 8, 5), 2, kWhite);
    return c;
}

}  // namespace

// The table is built once, on the first call, as a function-local static, and the returned
// reference stays valid for the rest of the program. Each entry pairs a key with the function that
// paints that scene, and the order here is the order callers see.
const std::vector<Scene>& Scenes() {
    static const std::vector<Scene> scenes = {
        {"brod", DrawBread},
        {"varebil", DrawVan},
        {"verksted", DrawWorkshop},
        {"blotkake", DrawCake},
        {"butikken", DrawShopFront},
        {"kanelboller", DrawCinnamonBuns},
        {"kransekake", DrawKransekake},
        {"bakerovn", DrawOven},
        {"kaffepause", DrawCoffee},
        {"verktoykasse", DrawToolbox},
        {"sommerfest", DrawFjord},
        {"pepperkaker", DrawGingerbread},
    };
    return scenes;
}

// Box-filter resampling: target pixel (x, y) covers the source rectangle [x * sx, (x + 1) * sx) by
// [y * sy, (y + 1) * sy), and each source pixel inside it counts by the area it overlaps. Colours
// are weighted by alpha so transparent pixels lend no colour. The result divides by the summed
// alpha to undo that, and takes alpha as the average over the covered area.
std::vector<std::uint32_t> Shrink(const Canvas& source, int width, int height) {
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    const double sx = static_cast<double>(source.Width()) / width;
    const double sy = static_cast<double>(source.Height()) / height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Weighted sum over the source pixels the target pixel covers, colour premultiplied.
            double sum[4] = {0, 0, 0, 0};
            double total = 0;
            const double x0 = x * sx, x1 = (x + 1) * sx, y0 = y * sy, y1 = (y + 1) * sy;
            // The upper bound is clamped to the source size so rounding in ceil never reads past
            // the last row or column; the first and last rows and columns get fractional weights
            // from the partial overlap.
            for (int v = static_cast<int>(y0); v < std::min<double>(source.Height(), std::ceil(y1));
                 ++v) {
                const double wy = std::min<double>(v + 1, y1) - std::max<double>(v, y0);
                for (int u = static_cast<int>(x0);
                     u < std::min<double>(source.Width(), std::ceil(x1)); ++u) {
                    const double w = wy * (std::min<double>(u + 1, x1) - std::max<double>(u, x0));
                    const std::uint32_t p = source.Pixel(u, v);
                    const double a = (p & 0xFF) / 255.0;
                    sum[0] += w * a * (p >> 24);
                    sum[1] += w * a * ((p >> 16) & 0xFF);
                    sum[2] += w * a * ((p >> 8) & 0xFF);
                    sum[3] += w * a;
                    total += w;
                }
            }
            std::uint32_t colour = 0;
            // When every covered source pixel has alpha 0, the target stays 0 rather than dividing
            // by zero. For example, halving a 2 by 2 block of two opaque red and two transparent
            // pixels gives total 4 and sum[3] 2: red stays 255 because 2 * 255 / 2 = 255, and
            // alpha is lround(255 * 2 / 4) = 128.
            if (sum[3] > 0) {
                // Channel k is put back into byte 3 - k, matching the shifts of 24, 16 and 8 used
                // to read it, and the alpha goes into the low byte.
                for (int k = 0; k < 3; ++k)
                    colour |= static_cast<std::uint32_t>(
                                  std::lround(std::clamp(sum[k] / sum[3], 0.0, 255.0)))
                              << (24 - 8 * k);
                colour |= static_cast<std::uint32_t>(std::lround(255 * sum[3] / total));
            }
            pixels[static_cast<std::size_t>(y) * width + x] = colour;
        }
    }
    return pixels;
}

std::vector<std::uint8_t> ToPng(const Canvas& canvas) {
    // Passes the canvas size and its pixel words to tavlesrv::EncodePng and returns the encoded
    // bytes unchanged.
    return tavlesrv::EncodePng(canvas.Width(), canvas.Height(), canvas.Pixels());
}

}  // namespace demo
