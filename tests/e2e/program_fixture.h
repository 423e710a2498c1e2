// What every end-to-end test starts from: a fresh directory as the program's working directory,
// a printer file inside it, and the program on an 80x25 terminal.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/labels.h"
#include "support/terminal_session.h"

namespace labeldesk::e2e {

// Standard output as the program wrote it: the pty sends each LF on as CR LF, so a CR LF the
// program wrote arrives as CR CR LF; each run of CRs is folded back to one.
inline std::string FoldedLineEnds(std::string_view output) {
    std::string folded;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] == '\r' && i + 1 < output.size() && output[i + 1] == '\r') continue;
        folded += output[i];
    }
    return folded;
}

// The names of the files in a directory, to tell what the program left there.
inline std::set<std::string> FileNames(const std::filesystem::path& dir) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error))
        names.insert(entry.path().filename().string());
    return names;
}

// Every cell of the screen, to tell what a key changed.
using ScreenSnapshot = std::vector<CellView>;

// Ends the session with q and says whether the program quit with status 0.
inline ::testing::AssertionResult QuitWithQ(TerminalSession& session) {
    session.Type("q");
    int status = session.WaitExit();
    if (status == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "quitting with q gave status " << status << "\n"
                                         << session.Dump();
}

class ProgramTest : public ::testing::Test {
  protected:
    std::filesystem::path DataFile() const { return Dir / "QEVA.DAT"; }
    std::filesystem::path PrinterFile() const { return Dir / "printer.out"; }

    // Starts the program in the test's directory; the printer is PrinterFile() unless `env`
    // names another.
    ::testing::AssertionResult Start(const std::vector<std::string>& args = {},
                                     std::map<std::string, std::string> env = {}) {
        return StartCopy(Session, args, std::move(env));
    }

    // Starts another copy of the program in the same directory, on a session of its own.
    ::testing::AssertionResult StartCopy(TerminalSession& copy,
                                         const std::vector<std::string>& args = {},
                                         std::map<std::string, std::string> env = {}) {
        env.try_emplace("LABELDESK_PRINTER", PrinterFile().string());
        return copy.Start(args, env, Dir.Path());
    }

    // The main screen is up and the command loop waits for a key: its marks stand on row 21
    // and the cursor between them.
    ::testing::AssertionResult WaitForCommandKey() { return WaitForCommandKeyIn(Session); }

    static ::testing::AssertionResult WaitForCommandKeyIn(TerminalSession& session,
                                                          milliseconds timeout = DefaultTimeout) {
        return session.WaitFor(
            [&] {
                return session.RowText(23).find("Press <P>revious or <N>ext") !=
                           std::string::npos &&
                       session.Cell(39, 21).Text == "<" && session.Cell(41, 21).Text == ">" &&
                       session.Cursor() == std::pair{40, 21};
            },
            "the command loop to wait for a key", timeout);
    }

    // The key echo in column 40 of row 21 shows `echo` and the loop waits again.
    ::testing::AssertionResult WaitForEcho(std::string_view echo) {
        return Session.WaitFor(
            [&] {
                return Session.Cell(40, 21).Text == echo && Session.Cell(39, 21).Text == "<" &&
                       Session.Cursor() == std::pair{40, 21};
            },
            "the echo \"" + std::string(echo) + "\" between the marks");
    }

    // The form shows a label with this code (and, when given, this first line), and the command
    // loop waits for a key.
    ::testing::AssertionResult WaitForLabel(const std::string& code,
                                            const std::string& line1 = {}) {
        return WaitForLabelIn(Session, code, line1);
    }

    static ::testing::AssertionResult WaitForLabelIn(TerminalSession& session,
                                                     const std::string& code,
                                                     const std::string& line1 = {},
                                                     milliseconds timeout = DefaultTimeout) {
        std::string codeField = code + std::string(15 - code.size(), '.');
        std::string lineField = line1 + std::string(30 - line1.size(), '.');
        return session.WaitFor(
            [&] {
                return session.TextAt(30, 10, 15) == codeField &&
                       (line1.empty() || session.TextAt(30, 11, 30) == lineField) &&
                       session.Cell(39, 21).Text == "<" && session.Cell(41, 21).Text == ">" &&
                       session.Cursor() == std::pair{40, 21};
            },
            "the label coded \"" + code + "\" shown and the command loop waiting", timeout);
    }

    // Adds a label with 'a', typing its seven fields, and waits until it is shown.
    ::testing::AssertionResult AddLabel(const std::array<std::string, 7>& fields) {
        Session.Type("a");
        if (auto typed = TypeFields(fields); !typed) return typed;
        return WaitForLabel(fields[0], fields[2]);
    }

    // Edits the current label with 'e', typing its seven fields anew; `fields[6]` must not be
    // empty, for the form is not redrawn and the last field typed is what tells the edit is done.
    ::testing::AssertionResult EditLabel(const std::array<std::string, 7>& fields) {
        Session.Type("e");
        if (auto typed = TypeFields(fields); !typed) return typed;
        const std::string& last = fields[6];
        return Session.WaitFor(
            [&] {
                return Session.TextAt(30, 15, static_cast<int>(last.size())) == last &&
                       Session.Cursor() == std::pair{40, 21};
            },
            "the edit typed and the command loop waiting");
    }

    // Types a line of entry and ends it with Enter.
    void TypeLine(std::string_view text) {
        Session.Type(text);
        Session.Press(Key::Enter);
    }

    // Waits for the cursor in the code field, then types the seven fields.
    ::testing::AssertionResult TypeFields(const std::array<std::string, 7>& fields) {
        auto ready = Session.WaitFor(
            [&] {
                return Session.Cursor() == std::pair{30, 10};
            },
            "the cursor in the code field");
        if (!ready) return ready;
        for (const std::string& field : fields) TypeLine(field);
        return ::testing::AssertionSuccess();
    }

    ScreenSnapshot Snapshot() const {
        ScreenSnapshot cells;
        for (int row = 1; row <= Session.Rows(); ++row)
            for (int col = 1; col <= Session.Columns(); ++col)
                cells.push_back(Session.Cell(col, row));
        return cells;
    }

    // The cells that differ from `before`, as "column,row" names.
    std::vector<std::string> ChangedCells(const ScreenSnapshot& before) const {
        std::vector<std::string> changed;
        ScreenSnapshot now = Snapshot();
        for (std::size_t i = 0; i < now.size() && i < before.size(); ++i) {
            if (now[i] == before[i]) continue;
            int col = static_cast<int>(i) % Session.Columns() + 1;
            int row = static_cast<int>(i) / Session.Columns() + 1;
            changed.push_back(std::to_string(col) + "," + std::to_string(row));
        }
        return changed;
    }

    ::testing::AssertionResult Quit() { return QuitWithQ(Session); }

    TempDir Dir;
    TerminalSession Session;
};

}  // namespace labeldesk::e2e
