#include "base/Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <iterator>
#include <memory>

#include "base/FileIO.h"
#include "base/LogHook.h"
#include "base/StringUtils.h"
#include "base/TextCodec.h"
#include "base/TextUtils.h"
#include "base/UniqueFd.h"

namespace tavlesrv {

namespace {

std::atomic<Log*> g_processLog{nullptr};

// The file as a list of lines would be written back: every line ended by CR LF. Lone CR or
// LF count as line ends, as when the package reads a text file into lines.
std::string Canonical(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 2);
    for (const std::string_view line : SplitLines(bytes)) {
        out.append(line);
        out += "\r\n";
    }
    return out;
}

// The log names visitors, paths and account names: a new file is the owner's alone. An
// existing file keeps whatever mode it was given.
constexpr mode_t kNewLogMode = 0600;

}  // namespace

int LogLine(std::string_view text) {
    Log* log = g_processLog.load(std::memory_order_acquire);
    return log ? log->LogLine(text) : -1;
}

void SetProcessLog(Log* log) { g_processLog.store(log, std::memory_order_release); }

Log* ProcessLog() { return g_processLog.load(std::memory_order_acquire); }

LogSink ProcessLogSink() {
    return [](std::string_view line) { LogLine(line); };
}

void LogTo(const LogSink& sink, std::string_view line) {
    if (sink)
        sink(line);
    else
        LogLine(line);
}

Log::Log(Options options) : m_options(std::move(options)) {
    m_options.eagerFlushLines = std::max<std::size_t>(m_options.eagerFlushLines, 1);
    if (m_options.flushInterval.count() > 0)
        m_flusher = std::jthread([this](std::stop_token stop) { FlushLoop(stop); });
}

Log::~Log() {
    if (m_flusher.joinable()) {
        m_flusher.request_stop();
        m_wake.notify_all();
        m_flusher.join();
    }
}

std::string Log::Stamp() { return FormatDateTime(m_options.clock()); }

int Log::LogLine(std::string_view text) { return LogLines({&text, 1}); }

int Log::LogLines(std::span<const std::string_view> texts) {
    if (!m_logToFile.load(std::memory_order_relaxed)) return -1;
    if (texts.empty()) return 0;
    // One string for all of them: one allocation, one element to queue and to write.
    std::string stamp;
    AppendDateTime(stamp, m_options.clock());
    stamp += ' ';
    PendingBlock block;
    std::size_t size = 0;
    for (const std::string_view text : texts) size += stamp.size() + text.size() + 2;
    block.text.reserve(size);
    for (const std::string_view text : texts) {
        if (!block.text.empty()) block.text += "\r\n";
        block.text += stamp;
        block.text += text;
    }
    block.lines = texts.size();
    bool wakeWriter = false;
    {
        std::lock_guard lock(m_mutex);
        const std::size_t before = m_pendingLines;
        PushPending(std::move(block));
        wakeWriter =
            before < m_options.eagerFlushLines && m_pendingLines >= m_options.eagerFlushLines;
    }
    if (wakeWriter) m_wake.notify_one();
    return 0;
}

void Log::PushPending(PendingBlock block, bool front) {
    m_pendingLines += block.lines;
    if (front)
        m_pending.push_front(std::move(block));
    else
        m_pending.push_back(std::move(block));
    // The file has been unwritable for a long time: keep memory bounded, oldest out first.
    while (m_pendingLines > m_options.maxPendingLines && m_pending.size() > 1) {
        m_pendingLines -= m_pending.front().lines;
        m_dropped += m_pending.front().lines;
        m_pending.pop_front();
    }
}

void Log::ClearLog() {
    const std::string line = Stamp() + " LOGGFIL TØMT (TextFile.ClearLog).";
    const std::string path = LogFileName();
    std::lock_guard fileLock(m_fileMutex);
    {
        std::lock_guard lock(m_mutex);
        m_pending.clear();
        m_pendingLines = 0;
        PushPending({line, 1});
        m_dropped = 0;
    }
    // The file now holds nothing worth keeping; it is replaced on the next write.
    m_rewrite = true;
    m_rotationLine.clear();
    m_fileChecked = true;
    WritePending();
}

std::string Log::LogFileName() {
    std::call_once(m_nameOnce, [this] {
        const std::string folder = m_options.logFolder ? m_options.logFolder() : std::string();
        m_fileName = folder + ChangeExtension(m_options.programFileName, "log");
    });
    return m_fileName;
}

bool Log::SaveLog() {
    std::lock_guard fileLock(m_fileMutex);
    return WritePending();
}

// Called with m_fileMutex held.
bool Log::WritePending() {
    std::deque<PendingBlock> lines;
    std::size_t dropped = 0;
    {
        std::lock_guard lock(m_mutex);
        lines.swap(m_pending);
        m_pendingLines = 0;
        std::swap(dropped, m_dropped);
    }
    if (lines.empty() && !m_rewrite) return true;
    std::string bytes;
    if (dropped > 0)
        bytes += Utf8ToCp1252(Stamp() + " FEIL: loggfilen kunne ikke skrives; " +
                              std::to_string(dropped) + " eldre linjer er tapt") +
                 "\r\n";
    std::size_t size = bytes.size();
    for (const PendingBlock& block : lines) size += block.text.size() + 2;
    bytes.reserve(size);
    for (const PendingBlock& block : lines) {
        AppendUtf8AsCp1252(bytes, block.text);
        bytes += "\r\n";
    }

    const std::string path = LogFileName();
    // A cleared log replaces the file whatever its size.
    const bool cleared = m_rewrite;
    if (!cleared && RotateIfFull(path, bytes.size())) m_fileChecked = true;
    if (!m_rotationLine.empty()) bytes = m_rotationLine + bytes;
    if (!m_fileChecked) {
        // Once per run: old content with other line ends is brought to the CR LF form.
        std::string old;
        const bool exists = !ReadWholeFile(path, old);
        const std::string canonical = Canonical(old);
        if (exists && canonical != old) {
            bytes = canonical + bytes;
            m_rewrite = true;
        }
    }
    bool written = false;
    int code = 0;
    if (m_rewrite) {
        const std::error_code error =
            WriteFileAtomically(path, bytes, Durability::Synced, kNewLogMode);
        written = !error;
        code = error.value();
    } else {
        written = Append(path, bytes, code);
    }
    ReportWritable(written, code);
    if (written) m_rotationLine.clear();
    if (!written) {
        // Keep the lines for the next attempt; an old-content prefix is read again then.
        std::lock_guard lock(m_mutex);
        m_dropped += dropped;
        for (auto block = lines.rbegin(); block != lines.rend(); ++block)
            PushPending(std::move(*block), true);
        return false;
    }
    m_fileChecked = true;
    m_rewrite = false;
    return true;
}

void Log::SetTroubleReport(std::function<void(const std::string&)> report) {
    std::lock_guard lock(m_reportMutex);
    m_troubleReport = std::move(report);
}

// Called with m_fileMutex held.
bool Log::Append(const std::string& path, std::string_view bytes, int& code) {
    UniqueFd file{::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kNewLogMode)};
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        code = errno;
        return false;
    }
    if (const std::error_code error = WriteAll(file.get(), bytes)) {
        // What went in is cut off again, so the file ends with a whole line and the retry
        // writes every line once.
        code = error.value();
        [[maybe_unused]] const int cut = ::ftruncate(file.get(), info.st_size);
        return false;
    }
    if (::close(file.release()) != 0) {
        code = errno;
        return false;
    }
    return true;
}

// Called with m_fileMutex held.
void Log::ReportWritable(bool writable, int code) {
    if (writable == !m_unwritableReported) return;
    m_unwritableReported = !writable;
    const std::string text = writable
                                 ? "Loggfilen " + LogFileName() + " kan skrivast igjen"
                                 : "FEIL: loggfilen " + LogFileName() + " kan ikkje skrivast (" +
                                       std::strerror(code != 0 ? code : EIO) +
                                       "); linjene blir haldne att til det går";
    std::cerr << Stamp() << " " << text << std::endl;
    std::lock_guard lock(m_reportMutex);
    if (m_troubleReport) m_troubleReport(text);
}

// Called with m_fileMutex held. Moves a file that adding would take past the rotation size
// to "<name>.1" (the older ones up to the last kept) and prepares the new file's first line; true
// when it did.
bool Log::RotateIfFull(const std::string& path, std::size_t adding) {
    if (m_options.rotateBytes == 0) return false;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || info.st_size == 0) return false;
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    if (size + adding <= m_options.rotateBytes) return false;
    const std::string rotated = path + ".1";
    const std::string oldName = path.substr(path.find_last_of('/') + 1) + ".1";
    // The older files move up one; the oldest kept is replaced.
    for (std::size_t n = std::max<std::size_t>(m_options.keptFiles, 1) - 1; n >= 1; --n)
        ::rename((path + "." + std::to_string(n)).c_str(),
                 (path + "." + std::to_string(n + 1)).c_str());
    if (::rename(path.c_str(), rotated.c_str()) != 0) {
        // Keep appending rather than lose lines; the next write tries again.
        const int code = errno;
        if (m_rotationFailureReported) return false;
        m_rotationFailureReported = true;
        std::lock_guard lock(m_mutex);
        if (m_pendingLines < m_options.maxPendingLines)
            PushPending({Stamp() + " FEIL: loggfilen kunne ikke flyttes til " + oldName + "  (" +
                         std::to_string(code) + ")"},
                        true);
        return false;
    }
    // The new file keeps the mode the administrator gave the old one.
    if (UniqueFd fresh{::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, kNewLogMode)};
        fresh.valid())
        ::fchmod(fresh.get(), info.st_mode & 07777);
    const std::uintmax_t megabytes = m_options.rotateBytes / (1024 * 1024);
    const std::string limit = megabytes > 0 ? std::to_string(megabytes) + " MB"
                                            : std::to_string(m_options.rotateBytes) + " byte";
    m_rotationLine = Utf8ToCp1252(Stamp() + " LOGGFIL ROTERT: loggfilen passerte " + limit +
                                  "; de eldre linjene er i " + oldName + ".") +
                     "\r\n";
    return true;
}

void Log::Finish() {
    if (LogToFile()) {
        LogLine(StartTrace());
        SaveLog();
    }
}

void Log::FlushLoop(std::stop_token stop) {
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, stop, m_options.flushInterval,
                            [this] { return m_pendingLines >= m_options.eagerFlushLines; });
            if (stop.stop_requested()) break;
            if (m_pending.empty()) continue;
        }
        bool written = false;
        {
            std::lock_guard fileLock(m_fileMutex);
            written = WritePending();
        }
        if (!written) {
            // Do not spin on a file that cannot be written: wait out the interval.
            std::unique_lock lock(m_mutex);
            m_wake.wait_for(lock, stop, m_options.flushInterval, [] { return false; });
        }
    }
}

void Log::MarkStartTrace(std::string_view label) {
    const std::string piece = " " + std::string(label) + ": " + Stamp();
    std::lock_guard lock(m_mutex);
    m_startTrace += piece;
}

std::string Log::StartTrace() const {
    std::lock_guard lock(m_mutex);
    return m_startTrace;
}

std::size_t Log::PendingLines() const {
    std::lock_guard lock(m_mutex);
    return m_pendingLines;
}

}  // namespace tavlesrv
