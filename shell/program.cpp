#include "shell/program.h"

#include <cstdio>

#include "commands/commands.h"
#include "console/cp437.h"
#include "screens/main_screen.h"
#include "system/failure.h"
#include "system/signals.h"
#include "terminal/terminal.h"

namespace labeldesk {

std::string ChooseDataFileName(int argc, const char* const* argv) {
    std::string name = DefaultDataFileName;
    for (int arg = 1; arg < argc; ++arg) name = std::string(argv[arg]).substr(0, MaxFileNameLength);
    return name;
}

void StartUp(Session& session) {
    ScreenModel& screen = session.Screen();
    ClearAllSlots(session.Store);
    // The notice keeps the colours the console had: no colour is set before it.
    screen.ClearScreen();
    screen.WriteText("Opening DataFile ---> ");
    // File names on Linux are mostly UTF-8: shown by their glyphs, not as the bytes' glyphs.
    const std::string& name = session.File.DataFileName;
    screen.WriteLine(IsUtf8(name) ? Utf8ToCp437(name) : name);
    session.TheConsole.Delay(StartUpNoticePause);
    DrawMainScreen(screen);
    LoadDatabase(session.Store, session.File,
                 [&screen](const LabelRecord& record) { ShowRecord(screen, record); });
}

void CommandLoop(Session& session) {
    ScreenModel& screen = session.Screen();
    const ScreenPlace at = CommandKeyPlace;
    std::uint8_t key = ' ';
    while (!IsQuitKey(key)) {
        screen.GoToXY(at.Column - 1, at.Row);
        screen.WriteText("<");
        screen.GoToXY(at.Column + 1, at.Row);
        screen.WriteText(">");
        screen.GoToXY(at.Column, at.Row);
        key = session.TheConsole.ReadKey();
        screen.GoToXY(at.Column, at.Row);
        screen.WriteText(std::string(1, static_cast<char>(key)));
        RunCommandFor(session, key);
    }
}

int RunProgram(int argc, const char* const* argv) {
    TerminalGuard guard;
    std::unique_ptr<Printer> printer = OpenPrinter();
    CatchBreakSignals();
    // Every way out gives the terminal back before it says anything, so what it says stays on the
    // user's screen.
    try {
        std::unique_ptr<TerminalPort> terminal = StartTerminal(guard);
        Console console(*terminal);
        Session session{console, *printer, {}, {}};
        session.File.DataFileName = ChooseDataFileName(argc, argv);

        StartUp(session);
        CommandLoop(session);
        // There is no question before quitting: the table is written back even when nothing
        // changed.
        SaveDatabase(session.Store, session.File);
        guard.GiveBack();
        return 0;
    } catch (const RuntimeError& failure) {
        guard.GiveBack();
        return RuntimeErrorReport(failure);
    } catch (const BreakRequest&) {
        guard.GiveBack();
        return BreakReport();
    } catch (const TerminalRefusal& refusal) {
        guard.GiveBack();
        std::fprintf(stderr, "labeldesk: %s\n", refusal.Reason.c_str());
        return TerminalRefusedStatus;
    } catch (...) {
        guard.GiveBack();
        throw;
    }
}

}  // namespace labeldesk
