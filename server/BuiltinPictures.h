#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tavlesrv {

// The pictures the server carries itself, drawn in code: the package's logo and the start
// page's buttons.
enum class BuiltinPicture { Logo, Document, Product, Album, Contact };

// The picture served under a route ("netbar.png" ...), compared exactly (case matters).
std::optional<BuiltinPicture> PictureForRoute(std::string_view document);

// "netbar.png", "document.png", "product.png", "album.png" or "contact.png".
const char* PictureFileName(BuiltinPicture picture);

// The picture as PNG bytes; drawn and encoded on first use, safe from any thread.
const std::vector<std::uint8_t>& PicturePng(BuiltinPicture picture);

}  // namespace tavlesrv
