#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/Clock.h"

namespace tavlesrv {

// The program's log: time-stamped lines that carry over from run to run in one
// Windows-1252 file with CR LF line ends.
//
// Conceptually the log is the file's content at start plus every line since. Instead of
// holding all of it in memory and writing it once at exit, new lines are appended to the
// file every few seconds, so a crash loses seconds, not the day, and memory stays bounded.
// After a normal exit the file holds exactly the same lines. A file that grows past the
// rotation size is moved aside (the last five kept), so the log never fills the disk. A write
// that fails part-way is cut back to the last whole line and tried again whole later, so no
// line is torn or written twice; when the file cannot be written, standard error and the
// trouble report say so once, and once more when it works again.
class Log {
public:
    // Big enough for weeks of a busy server, small enough for any disk.
    static constexpr std::uintmax_t kRotateBytes = 50ull * 1024 * 1024;

    struct Options {
        Clock clock = SystemClock();
        // The folder registered as "log", ending in "/"; asked once.
        std::function<std::string()> logFolder;
        // The program's file name; the log file is named after it with ".log".
        std::string programFileName = "tavlesrv";
        // How often new lines are appended to the file; zero: only on SaveLog.
        std::chrono::milliseconds flushInterval{2000};
        // This many waiting lines wake the writer before its interval is up.
        std::size_t eagerFlushLines = 8192;
        // Lines kept while the file cannot be written; the oldest go first.
        std::size_t maxPendingLines = 200000;
        // A write that would take the file past this size first renames it to "<name>.1"
        // (the older ones moving up to ".5", the oldest dropped) and starts a new file; 0: never.
        std::uintmax_t rotateBytes = kRotateBytes;
        std::size_t keptFiles = 5;
    };

    explicit Log(Options options);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Appends a stamped line; -1 (and nothing) while LogToFile is off, else 0.
    int LogLine(std::string_view text);
    // Appends several lines with one stamp, in order, under one lock.
    int LogLines(std::span<const std::string_view> texts);
    // Empties the log, memory and file, leaving one line that says so.
    void ClearLog();
    // The log file's path, found on the first call and kept.
    std::string LogFileName();
    // Brings the file up to date with every line; false when it cannot be written.
    bool SaveLog();
    // The end of the program: with LogToFile on, logs StartTrace and saves.
    void Finish();

    void SetLogToFile(bool on) { m_logToFile.store(on); }
    bool LogToFile() const { return m_logToFile.load(); }
    void SetVerboseLogging(bool on) { m_verbose.store(on); }
    // Told (besides standard error) when the file stops and starts being writable again:
    // the log view. Called on the writing thread; empty: none.
    void SetTroubleReport(std::function<void(const std::string& text)> report);
    bool VerboseLogging() const { return m_verbose.load(); }

    // Appends " " + label + ": " + now to StartTrace ("LOGSTRING: " at first).
    void MarkStartTrace(std::string_view label);
    std::string StartTrace() const;

    // Lines not yet in the file (for tests and the show-log action).
    std::size_t PendingLines() const;

private:
    void FlushLoop(std::stop_token stop);
    bool WritePending();
    bool RotateIfFull(const std::string& path, std::size_t adding);
    // Appends bytes (whole lines); on a failure cuts the file back to where it was.
    bool Append(const std::string& path, std::string_view bytes, int& code);
    void ReportWritable(bool writable, int code);
    std::string Stamp();

    Options m_options;
    std::atomic<bool> m_logToFile{false};
    std::atomic<bool> m_verbose{false};

    // Lines not yet in the file: a request's lines come as one block, joined by CR LF.
    struct PendingBlock {
        std::string text;
        std::size_t lines = 1;
    };
    // Called with m_mutex held.
    void PushPending(PendingBlock block, bool front = false);

    mutable std::mutex m_mutex;  // the lines in memory
    std::deque<PendingBlock> m_pending;
    std::size_t m_pendingLines = 0;
    std::size_t m_dropped = 0;
    std::string m_startTrace = "LOGSTRING: ";

    std::mutex m_fileMutex;      // the file; taken before m_mutex, never after
    bool m_fileChecked = false;  // the file's old content is known to be in canonical form
    bool m_rewrite = false;      // the file must be replaced, not appended to
    std::once_flag m_nameOnce;
    std::string m_fileName;
    std::string m_rotationLine;  // the first line of a new file after a rotation, until written
    bool m_rotationFailureReported = false;
    bool m_unwritableReported = false;
    std::mutex m_reportMutex;
    std::function<void(const std::string&)> m_troubleReport;

    std::condition_variable_any m_wake;  // waited on with m_mutex
    std::jthread m_flusher;
};

}  // namespace tavlesrv
