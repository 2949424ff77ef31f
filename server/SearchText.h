#pragma once

#include <string>
#include <string_view>

namespace tavlesrv {

// Replaces the letter codes "=F8"/"%F8" (ø), "=D8"/"%D8" (Ø), "=E5"/"%E5" (å), "=C5"/"%C5" (Å),
// "=E6"/"%E6" (æ), "=C6"/"%C6" (Æ) that some clients send, until none is left. Hex in
// capitals only.
std::string DecodeNorwegianLetters(std::string text);

// Exchanges day and year of a date text ("05.12.2026" -> "2026.12.05", and back), keeping
// whatever follows the first ten characters. The first separator decides: at the third
// character the text is read day first, at the fifth year first, and the fixed character
// positions are taken as far as the text reaches, whatever its length ("05.12" gives
// ".12.05"). A text with its first separator elsewhere comes back unchanged.
std::string SwapDateOrder(std::string_view text, char separator);

}  // namespace tavlesrv
