#include "ui/tools/EditHistory.h"

#include <utility>

namespace tavlesrv {

void EditHistory::Edit(LineStore& store, std::size_t from, std::size_t to, std::string_view text,
                       bool typing) {
    if (from == to && text.empty())
        return;
    std::string removed = store.Text().substr(from, to - from);
    store.Replace(from, to, text);
    if (typing && removed.empty() && m_redo.empty() && !m_undo.empty()) {
        Step& last = m_undo.back();
        if (last.typing && last.from + last.length == from) {
            last.length += text.size();
            m_state = last.after = m_nextState++;
            return;
        }
    }
    Step step;
    step.from = from;
    step.length = text.size();
    step.other = std::move(removed);
    step.typing = typing;
    Push(std::move(step));
}

void EditHistory::ReplaceAll(LineStore& store, LineStore&& next) {
    Step step;
    step.length = next.Size();
    step.other = store.TakeText();
    store = std::move(next);
    Push(std::move(step));
}

void EditHistory::Push(Step&& step) {
    m_bytes += step.other.size();
    for (const Step& dropped : m_redo)
        m_bytes -= dropped.other.size();
    m_redo.clear();
    step.before = m_state;
    m_state = step.after = m_nextState++;
    m_undo.push_back(std::move(step));
    Trim(0);
}

void EditHistory::StopJoining() {
    if (!m_undo.empty())
        m_undo.back().typing = false;
}

void EditHistory::MakeRoom(std::size_t bytes) { Trim(bytes); }

void EditHistory::Trim(std::size_t keepFree) {
    // Redo steps go first (a new command drops them anyway), then the oldest undo steps.
    while (!m_redo.empty() && m_bytes + keepFree > kBudgetBytes) {
        m_bytes -= m_redo.front().other.size();
        m_redo.pop_front();
    }
    const std::size_t keep = keepFree > 0 ? 0 : 1;
    while (m_undo.size() > keep && m_bytes + keepFree > kBudgetBytes) {
        m_bytes -= m_undo.front().other.size();
        m_undo.pop_front();
    }
}

void EditHistory::Clear() {
    m_undo.clear();
    m_redo.clear();
    m_bytes = 0;
}

// Puts the step's text in place of its range; the range's text becomes the step's.
bool EditHistory::Swap(LineStore& store, Step& step) {
    if (step.from == 0 && step.length == store.Size()) {
        // The whole text: the two strings change places, nothing is copied.
        std::string current = store.TakeText();
        store.SetText(std::move(step.other));
        step.other = std::move(current);
        return true;
    }
    std::string current = store.Text().substr(step.from, step.length);
    store.Replace(step.from, step.from + step.length, step.other);
    step.other = std::move(current);
    return false;
}

bool EditHistory::Undo(LineStore& store, std::size_t& caret) {
    if (!Move(m_undo, m_redo, store, caret))
        return false;
    m_state = m_redo.back().before;
    StopJoining();  // typing after an undo is a step of its own
    return true;
}

bool EditHistory::Redo(LineStore& store, std::size_t& caret) {
    if (!Move(m_redo, m_undo, store, caret))
        return false;
    m_state = m_undo.back().after;
    return true;
}

// Takes the newest step of from, puts it into the text and keeps it, turned round, on to.
bool EditHistory::Move(std::deque<Step>& from, std::deque<Step>& to, LineStore& store,
                       std::size_t& caret) {
    if (from.empty())
        return false;
    Step step = std::move(from.back());
    from.pop_back();
    const std::size_t length = step.other.size();
    const bool whole = Swap(store, step);
    step.length = length;
    step.typing = false;
    caret = whole ? kWhole : step.from + length;
    to.push_back(std::move(step));
    return true;
}

}  // namespace tavlesrv
