#include "app/HeadlessServerEvents.h"

namespace tavlesrv {

HeadlessServerEvents::HeadlessServerEvents()
    : m_writer([this](std::stop_token stop) { WriteLoop(stop); }) {}

HeadlessServerEvents::~HeadlessServerEvents() {
    m_writer.request_stop();
    m_ready.notify_all();
}

void HeadlessServerEvents::ViewLine(std::string line) {
    {
        std::lock_guard lock(m_mutex);
        // The log file has every line; the console may lose some when nobody reads it.
        if (m_lines.size() >= kMaxQueued) m_lines.pop_front();
        m_lines.push_back(std::move(line));
    }
    m_ready.notify_one();
}

void HeadlessServerEvents::ListenerStateChanged(bool active) {
    ViewLine(active ? "[START]" : "[STOP]");
}

void HeadlessServerEvents::ShowError(std::string text) {
    std::fprintf(stderr, "tavlesrv: %s\n", text.c_str());
}

void HeadlessServerEvents::WriteLoop(std::stop_token stop) {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_ready.wait(lock, stop, [this] { return !m_lines.empty(); });
        if (m_lines.empty() && stop.stop_requested()) return;
        std::deque<std::string> lines;
        lines.swap(m_lines);
        lock.unlock();
        for (const std::string& line : lines) std::fprintf(stdout, "%s\n", line.c_str());
        std::fflush(stdout);
        lock.lock();
    }
}

}  // namespace tavlesrv
