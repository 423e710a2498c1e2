/*
 * Keeps a stack of undo steps, run by the destructor or, when an exception goes uncaught, by a
 * terminate handler that reaches the guard through a file-wide pointer.
 */
#include "system/terminal_guard.h"

#include <cstdlib>
#include <exception>
#include <utility>

namespace labeldesk {

namespace {
// The guard the terminate handler gives the terminal back through.
TerminalGuard* ActiveGuard = nullptr;
std::terminate_handler PreviousHandler = nullptr;

[[noreturn]] void GiveBackAndAbort() {
    if (ActiveGuard) ActiveGuard->GiveBack();
    std::abort();
}
}  // namespace

TerminalGuard::TerminalGuard() {
    ActiveGuard = this;
    PreviousHandler = std::set_terminate(GiveBackAndAbort);
}

TerminalGuard::~TerminalGuard() {
    // Comes first, while the handler is still set: should an undo throw here, the handler runs
    // those left.
    GiveBack();
    std::set_terminate(PreviousHandler);
    ActiveGuard = nullptr;
}

void TerminalGuard::Push(std::function<void()> undo) { Undo.push_back(std::move(undo)); }

void TerminalGuard::GiveBack() {
    while (!Undo.empty()) {
        // Off the stack before it runs, so a nested GiveBack cannot repeat it.
        std::function<void()> undo = std::move(Undo.back());
        Undo.pop_back();
        undo();
    }
}

}  // namespace labeldesk
