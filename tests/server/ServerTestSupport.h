#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "server/ServerEvents.h"

namespace tavlesrv::test {

// Records what the server hands to its window.
class RecordingEvents : public ServerEvents {
public:
    void ViewLine(std::string line) override {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(std::move(line));
    }
    void ListenerStateChanged(bool active) override {
        std::lock_guard lock(m_mutex);
        m_states.push_back(active);
    }
    void ShowError(std::string text) override {
        std::lock_guard lock(m_mutex);
        m_errors.push_back(std::move(text));
    }
    void ShowDatabaseWaitCursor() override {
        std::lock_guard lock(m_mutex);
        m_cursors += 'W';
    }
    void RestoreCursor() override {
        std::lock_guard lock(m_mutex);
        m_cursors += 'A';
    }

    // The view lines without their "dd.mm.yyyy HH:MM:SS " stamp.
    std::vector<std::string> Lines() const {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        for (const std::string& line : m_lines)
            lines.push_back(line.size() > 20 ? line.substr(20) : line);
        return lines;
    }
    std::vector<bool> States() const {
        std::lock_guard lock(m_mutex);
        return m_states;
    }
    // The cursor changes asked for: W the database-wait cursor, A the arrow.
    std::string Cursors() const {
        std::lock_guard lock(m_mutex);
        return m_cursors;
    }
    std::vector<std::string> Errors() const {
        std::lock_guard lock(m_mutex);
        return m_errors;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
        m_states.clear();
        m_errors.clear();
        m_cursors.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<bool> m_states;
    std::vector<std::string> m_errors;
    std::string m_cursors;
};

}  // namespace tavlesrv::test
