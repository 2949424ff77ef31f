#include "server/ServerLog.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>

namespace tavlesrv {

namespace {

// The batch open on this thread, if any.
thread_local ServerLogger::Batch* t_batch = nullptr;

}  // namespace

ServerLogger::ServerLogger(ServerEvents& events, LogSink log, Clock clock)
    : m_events(events), m_log(std::move(log)), m_clock(std::move(clock)) {}

namespace {

// "dd.mm.yyyy hh:mm:ss  (n) text": the view's line; the log's text starts at its second space
// (the log puts its own stamp and a space before it).
void AppendViewLine(std::string& out, const DateTime& now, std::int32_t number,
                    std::string_view text) {
    char digits[16];
    const auto [end, ignored] = std::to_chars(digits, digits + sizeof digits, number);
    out.reserve(out.size() + kDateTimeLength + 5 + static_cast<std::size_t>(end - digits) +
                text.size());
    AppendDateTime(out, now);
    out += "  (";
    out.append(digits, end);
    out += ") ";
    out += text;
}

constexpr std::size_t kLogTextOffset = kDateTimeLength + 1;

}  // namespace

void ServerLogger::ServerLog(std::int32_t number, std::string_view text) {
    // The view's stamp is taken now, on the calling thread; the window only appends.
    if (Batch* batch = t_batch; batch && &batch->m_logger == this) {
        ViewLineBlock& block = batch->m_block;
        if (!block.text.empty()) block.text += '\n';
        AppendViewLine(block.text, m_clock(), number, text);
        block.ends.push_back(static_cast<std::uint32_t>(block.text.size()));
        return;
    }
    std::string line;
    AppendViewLine(line, m_clock(), number, text);
    if (m_log) m_log(std::string_view(line).substr(kLogTextOffset));
    m_events.ViewLine(std::move(line));
}

ServerLogger::Batch::Batch(ServerLogger& logger) : m_logger(logger), m_outer(t_batch) {
    // A batch inside another of the same logger adds to the outer one.
    if (!m_outer || &m_outer->m_logger != &logger) t_batch = this;
}

ServerLogger::Batch::~Batch() {
    if (t_batch != this) return;
    t_batch = m_outer;
    Flush();
}

void ServerLogger::Batch::Flush() noexcept {
    const std::size_t count = m_block.Lines();
    if (count == 0) return;
    try {
        // A request writes about ten lines: their views are kept on the stack.
        constexpr std::size_t kInPlace = 16;
        std::array<std::string_view, kInPlace> inPlace;
        std::vector<std::string_view> many;
        std::span<std::string_view> texts(inPlace.data(), std::min(count, kInPlace));
        if (count > kInPlace) {
            many.resize(count);
            texts = many;
        }
        for (std::size_t i = 0; i < count; ++i) texts[i] = m_block.Line(i).substr(kLogTextOffset);
        if (m_logger.m_logLines) {
            m_logger.m_logLines(texts);
        } else if (m_logger.m_log) {
            for (const std::string_view text : texts) m_logger.m_log(text);
        }
        m_logger.m_events.ViewLines(std::move(m_block));
    } catch (...) {
        // Out of memory while logging: the lines are lost, the request is not.
    }
}

}  // namespace tavlesrv
