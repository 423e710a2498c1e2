// The form in a pane of tmux, on a session's terminal: tmux takes what the program writes as the
// terminal the pane's TERM names (xterm-256color, as many set it) and draws that on the session's
// own terminal, and takes the keys that terminal sends and hands them on in its own forms. Each
// test's tmux has a server of its own, on a socket in the test's folder, ended with the test.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/terminal_session.h"
#include "support/test_folder.h"

namespace labeldesk::e2e {

constexpr const char* TmuxProgram = "/usr/bin/tmux";

class TmuxServer {
  public:
    explicit TmuxServer(const std::filesystem::path& dir)
        : Socket((dir / "tmux.socket").string()), Config((dir / "tmux.conf").string()) {
        // No status line, so that the pane has all 25 rows; a key's bytes handed on as they come.
        WriteFileBytes(Config, "set -g status off\nset -s escape-time 0\n");
    }
    ~TmuxServer() { End(); }
    TmuxServer(const TmuxServer&) = delete;
    TmuxServer& operator=(const TmuxServer&) = delete;

    // Starts tmux on `session` in `cwd`, its pane running the form with `args` and, over the
    // session's environment, `env` (TERM, the locale).
    ::testing::AssertionResult Start(TerminalSession& session, const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     const std::filesystem::path& cwd) const {
        if (::access(TmuxProgram, X_OK) != 0)
            return ::testing::AssertionFailure()
                   << TmuxProgram
                   << " is not there (scripts/install-deps.sh --tests installs tmux)";
        std::vector<std::string> command{"-S", Socket, "-f", Config, "new-session", "/usr/bin/env"};
        for (const auto& [name, value] : env) command.push_back(name + "=" + value);
        command.push_back(LABELDESK_BINARY);
        command.insert(command.end(), args.begin(), args.end());
        return session.Start(command, {}, cwd, 25, 80, TmuxProgram);
    }

    // Ends the server and whatever runs in its pane: tmux's server leaves the session's
    // processes, so the test's end does not end it.
    void End() const {
        const std::string command =
            std::string(TmuxProgram) + " -S '" + Socket + "' kill-server >/dev/null 2>&1";
        [[maybe_unused]] const int status = std::system(command.c_str());
    }

  private:
    std::string Socket;
    std::string Config;
};

}  // namespace labeldesk::e2e
