/*
 * Turns a settings file into planned row changes for the central parameter table. The bytes are
 * decoded with their detected encoding and split into header and key lines. Each key line is then
 * compared with a private copy of the stored values. Values longer than the column are cut on a
 * character boundary and flagged.
 */
#include "net/SettingsRows.h"

#include "base/StringUtils.h"
#include "base/TextCodec.h"

namespace tavlesrv {

namespace {

// The value cut to at most that many characters (UTF-8 code points), never inside one.
std::string CutToCharacters(const std::string& text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        // Only lead bytes are counted, so a multi-byte character counts once. Example with
        // characters = 2 and "aéb": "a" and the lead byte of "é" raise the count to 2, the
        // continuation byte is skipped, and at "b" the count equals 2, so the first three bytes
        // are kept.
        if (count++ == characters) return text.substr(0, i);
    }
    return text;
}

}  // namespace

std::vector<SettingsFileLine> SettingsFileLines(std::string_view text) {
    std::vector<SettingsFileLine> result;
    std::string category;
    for (const std::string_view rawLine : SplitLines(text)) {
        const std::string line(rawLine);
        if (!line.empty() && line.front() == '[') {
            const auto close = line.find(']');
            // Text after "]" is ignored, and "[]" gives an empty category.
            category = close == std::string::npos ? "STANDARD" : line.substr(1, close - 1);
            result.push_back({category, {}, {}});
            continue;
        }
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        // Only the first "=" splits the line, so a value may itself contain "="; key and value are
        // not trimmed.
        result.push_back({category, line.substr(0, equals), line.substr(equals + 1)});
    }
    return result;
}

bool IsPasswordKey(std::string_view key) {
    std::string lower(key);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower.find("password") != std::string::npos ||
           lower.find("passord") != std::string::npos || lower.find("pwd") != std::string::npos;
}

std::vector<ParameterStep> PlanParameterUpload(const std::string& fileBytes,
                                               StoredParameterValues stored) {
    std::vector<ParameterStep> steps;
    for (SettingsFileLine& line :
         SettingsFileLines(DecodeFile(fileBytes, DetectEncoding(fileBytes)))) {
        ParameterStep step;
        step.category = std::move(line.category);
        if (line.key.empty()) {
            steps.push_back(std::move(step));
            continue;
        }
        step.key = std::move(line.key);
        // The column holds 255 characters; a longer value is kept as far as it goes rather
        // than stopping the upload.
        step.value = CutToCharacters(line.value, kParameterValueLength);
        step.cut = step.value.size() != line.value.size();
        // stored is a copy, so its changes affect only later lines of this file. Example: with K=1
        // then K=2 and no stored row, the first line gives Insert and the second gives Update.
        const auto [found, inserted] = stored.try_emplace({step.category, step.key}, step.value);
        if (inserted) {
            step.action = ParameterStep::Action::Insert;
        } else if (found->second == step.value) {
            step.action = ParameterStep::Action::Keep;
        } else {
            step.action = ParameterStep::Action::Update;
            found->second = step.value;
        }
        steps.push_back(std::move(step));
    }
    return steps;
}

}  // namespace tavlesrv
