#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "ui/tools/LineStore.h"

namespace tavlesrv {

// The undo and redo steps of a LineStore. A step keeps only the text that is not in the
// store (what an edit removed, or after its undo what it had put in), so a step that
// replaced the whole text costs one copy of the other text, never two. The steps together
// keep at most kBudgetBytes; the newest step is kept whatever its size, so the last command
// can always be undone, and older ones go first.
class EditHistory {
public:
    static constexpr std::size_t kBudgetBytes = std::size_t{64} << 20;

    // Where an edit left the caret, and where its undo puts it back.
    struct Step {
        std::size_t from = 0;
        std::size_t length = 0;  // of the step's text now in the store
        std::string other;       // the text it replaced (after an undo: the one it put in)
        std::uint64_t before = 0;  // the state the undo returns to
        std::uint64_t after = 0;   // the state the step makes
        bool typing = false;       // typed text the next key may join
    };

    // Replaces [from, to) of the store by text as one step; typing joins the step before
    // when that was typing that ended at from.
    void Edit(LineStore& store, std::size_t from, std::size_t to, std::string_view text,
              bool typing);
    // The whole text replaced by a new one (a command's result) as one step.
    void ReplaceAll(LineStore& store, LineStore&& next);
    // Typing after this starts a step of its own (the caret moved).
    void StopJoining();
    // Drops the oldest steps so that a step of bytes fits the budget with the rest: run
    // before a command makes its result, so the old steps are gone before the new text is.
    void MakeRoom(std::size_t bytes);
    void Clear();

    // Both give where the caret goes: the end of the text put back, or kWhole when the step
    // was the whole text; false when there is nothing to undo or redo.
    static constexpr std::size_t kWhole = ~std::size_t{0};
    bool Undo(LineStore& store, std::size_t& caret);
    bool Redo(LineStore& store, std::size_t& caret);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }

    // The text is unmodified when it is in the state it was last marked clean in.
    bool IsModified() const { return m_state != m_clean; }
    void SetModified(bool modified) { m_clean = modified ? ~std::uint64_t{0} : m_state; }
    std::size_t Bytes() const { return m_bytes; }

private:
    void Push(Step&& step);
    void Trim(std::size_t keepFree);
    static bool Swap(LineStore& store, Step& step);
    static bool Move(std::deque<Step>& from, std::deque<Step>& to, LineStore& store,
                     std::size_t& caret);

    std::deque<Step> m_undo;
    std::deque<Step> m_redo;
    std::size_t m_bytes = 0;  // of every step's text, undo and redo
    std::uint64_t m_state = 0;
    std::uint64_t m_clean = 0;
    std::uint64_t m_nextState = 1;
};

}  // namespace tavlesrv
