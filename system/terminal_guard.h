// What must be undone to the user's terminal before the program ends, held in one place. The
// shell owns the one guard; every way out (a quit, a runtime error, a break, a terminal that
// cannot be used, an exception nobody caught) goes through it.
#pragma once

#include <functional>
#include <vector>

namespace labeldesk {

class TerminalGuard {
  public:
    // While it lives, an exception that ends the program uncaught gives the terminal back too.
    TerminalGuard();
    ~TerminalGuard();
    TerminalGuard(const TerminalGuard&) = delete;
    TerminalGuard& operator=(const TerminalGuard&) = delete;

    // Records how to undo a change just made to the terminal.
    void Push(std::function<void()> undo);
    // Undoes every change, the latest first, each once; later calls do nothing more. Each undo
    // ends within a moment whatever the terminal does, for every way out waits on it.
    void GiveBack();

  private:
    std::vector<std::function<void()>> Undo;
};

}  // namespace labeldesk
