#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "image/PngWriter.h"

namespace demo {

constexpr int kSceneWidth = 320;
constexpr int kSceneHeight = 240;
constexpr int kPreviewWidth = 96;
constexpr int kPreviewHeight = 72;

// One of the sample company's pictures, drawn in code at kSceneWidth x kSceneHeight.
struct Scene {
    std::string key;  // e.g. "brod"
    tavlesrv::Canvas (*draw)();
};

const std::vector<Scene>& Scenes();

// An area-averaged reduction of the canvas (row-major 0xRRGGBBAA), e.g. to the preview size.
std::vector<std::uint32_t> Shrink(const tavlesrv::Canvas& source, int width, int height);

std::vector<std::uint8_t> ToPng(const tavlesrv::Canvas& canvas);

}  // namespace demo
