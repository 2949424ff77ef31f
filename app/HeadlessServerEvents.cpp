#include "app/HeadlessServerEvents.h"

namespace tavlesrv {

HeadlessServerEvents::HeadlessServerEvents()
    : m_writer([this](std::stop_token stop) { WriteLoop(stop); }) {}

HeadlessServerEvents::~HeadlessServerEvents() {
    m_writer.request_stop();
    m_ready.notify_all();
}

void HeadlessServerEvents::ViewLine(std::string line) { Queue(std::move(line)); }

void HeadlessServerEvents::ViewLines(ViewLineBlock block) {
    // Written as one piece: the lines are already joined by line ends.
    if (block.Lines() > 0) Queue(std::move(block.text));
}

void HeadlessServerEvents::Queue(std::string lines) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(m_mutex);
        // The log file has every line; the console may lose some when nobody reads it.
        if (m_lines.size() >= kMaxQueued) m_lines.pop_front();
        wasEmpty = m_lines.empty();
        m_lines.push_back(std::move(lines));
    }
    // The writer waits only for an empty queue.
    if (wasEmpty) m_ready.notify_one();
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
        // A moment for more lines to come: under load one wake-up and one write per batch,
        // not per line.
        if (!stop.stop_requested())
            m_ready.wait_for(lock, stop, kGather, [] { return false; });
        std::deque<std::string> lines;
        lines.swap(m_lines);
        lock.unlock();
        std::string text;
        for (const std::string& line : lines) {
            text += line;
            text += '\n';
        }
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fflush(stdout);
        lock.lock();
    }
}

}  // namespace tavlesrv
