#include "shell/program.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "commands/commands.h"
#include "console/cp437.h"
#include "printer/printer.h"
#include "printer/printer_wait.h"
#include "screens/main_screen.h"
#include "shell/command_line.h"
#include "system/failure.h"
#include "system/signals.h"
#include "terminal/terminal.h"

namespace labeldesk {

void StartUp(Session& session) {
    ScreenModel& screen = session.Screen();
    // The notice keeps the colours the console had: no colour is set before it.
    screen.ClearScreen();
    screen.WriteText("Opening DataFile ---> ");
    // File names on Linux are mostly UTF-8: shown by their glyphs, not as the bytes' glyphs.
    const std::string& name = session.File.DataFileName;
    screen.WriteLine(IsUtf8(name) ? Utf8ToCp437(name) : name);
    session.TheConsole.Delay(StartUpNoticePause);
    DrawMainScreen(screen);
    // The load paints each label in turn, with no frame shown until the last is painted: each
    // one is painted over by the next.
    const LabelRecord* last = nullptr;
    LoadDatabase(session.Store, session.File, [&](const LabelRecord& record) {
        if (last) ShowRecordPaintedOver(screen, *last, session.Store.Encoding);
        last = &record;
    });
    if (last) ShowRecord(screen, *last, session.Store.Encoding);
    // The slots the labels left empty get their placeholders once the labels are in: cleared
    // before, each label's lines would be read into the placeholders' room, short lines too.
    ClearSlotsPastLabels(session.Store);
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

namespace {

// Said on standard error once the terminal is given back; the save itself is made before, so
// that a terminal slow to take its restore, and the kill that follows a terminate signal at a
// shutdown, cannot come between the labels and their file.
void SayWhereTheLabelsAre(const EmergencySaveResult& saved, const DataFile& file) {
    if (saved.NothingToSave)
        SayOnStandardError("no label was changed: the data file holds every label");
    else if (!saved.Name.empty() && saved.DataFileDamaged)
        SayOnStandardError("data file \"" + file.DataFileName +
                           "\" is damaged: it holds part of the new text; every label is in \"" +
                           saved.Name + "\"");
    else if (!saved.Name.empty())
        SayOnStandardError("the labels were saved in \"" + saved.Name + "\"");
    else
        SayOnStandardError("the labels could not be saved anywhere: " +
                           std::string(std::strerror(saved.Error)));
    if (saved.TailLeftOut)
        SayOnStandardError(
            "the labels past the 300th could no longer be read whole from the "
            "data file and are not in the saved file");
}

// A quit that changed nothing leaves a file another program changed as that program made it.
void SayLeftAsFound(const DataFile& file) {
    if (!file.ChangedElsewhere.empty())
        SayOnStandardError("data file \"" + file.DataFileName + "\" " + file.ChangedElsewhere +
                           " while labeldesk had it open; nothing was left to write, so it is "
                           "left as the other program made it");
}

void SayBackup(const DataFile& file) {
    if (file.MadeUtf8)
        SayOnStandardError("data file \"" + file.DataFileName +
                           "\" was made UTF-8, as LABELDESK_ENCODING asks");
    if (const FileEncoding next = NextStartReading(file); next.HasByteOrderMark)
        SayOnStandardError("data file \"" + file.DataFileName +
                           "\" was written in code page 437, but it begins with the bytes of a "
                           "UTF-8 byte-order mark and the rest of its bytes form UTF-8 too, so "
                           "the next start reads it as UTF-8 and takes those three bytes for the "
                           "mark; LABELDESK_ENCODING=cp437 reads it as code page 437");
    else if (next.Encoding == TextEncoding::Utf8)
        SayOnStandardError("data file \"" + file.DataFileName +
                           "\" was written in code page 437, but its bytes also form UTF-8, so "
                           "the next start reads it as UTF-8; LABELDESK_ENCODING=cp437 reads it "
                           "as code page 437");
    if (!file.BackupName.empty())
        SayOnStandardError("the data file as it was is kept in \"" + file.BackupName + "\"");
}

// The form on the terminal, from the data file's opening to the save at the quit; `loaded` is
// set once the labels are in the table.
void RunForm(Printer& printer, LabelStore& store, DataFile& file, TerminalGuard& guard,
             bool& loaded) {
    // A second copy on the file, or a file that is no file, is refused before the terminal is
    // taken.
    OpenDatabase(file);
    std::unique_ptr<TerminalPort> terminal = StartTerminal(guard);
    Console console(*terminal);
    // Escape stops a printer that keeps the program waiting.
    printer.WatchForCancel([&console] { return console.TakeEscape(); });
    Session session{console, printer, store, file};
    StartUp(session);
    loaded = true;
    CommandLoop(session);
    // There is no question before quitting: the table is written back even when nothing
    // changed, unless the file already holds it just as it would be written.
    SaveDatabase(store, file);
    guard.GiveBack();
    SayLeftAsFound(file);
}

// The status a runtime error ends the program with, its report said once the terminal is given
// back and the labels, once loaded, saved.
int EndOnRuntimeError(const RuntimeError& failure, bool loaded, const LabelStore& store,
                      const DataFile& file, TerminalGuard& guard) {
    std::optional<EmergencySaveResult> saved;
    if (loaded) saved = EmergencySave(store, file);
    guard.GiveBack();
    const int status = RuntimeErrorReport(failure);
    if (saved) SayWhereTheLabelsAre(*saved, file);
    return status;
}

// The status a signal ends the program with. Ctrl-Break is the user's own way out without
// saving; a closed window or a terminate signal is not.
int EndOnBreak(const BreakRequest& request, bool loaded, const LabelStore& store,
               const DataFile& file, TerminalGuard& guard) {
    std::optional<EmergencySaveResult> saved;
    if (loaded && request.Signal != SIGINT) saved = EmergencySave(store, file);
    guard.GiveBack();
    // The break signals end as Ctrl-Break does; the others as they would have without the
    // program, once the terminal is the user's again.
    const bool breakSignal =
        request.Signal == SIGINT || request.Signal == SIGTERM || request.Signal == SIGHUP;
    int status = 0;
    if (breakSignal) status = BreakReport();
    if (saved) SayWhereTheLabelsAre(*saved, file);
    if (!breakSignal) {
        SayBackup(file);
        EndAsSignalWould(request.Signal);
    }
    return status;
}

// The program once its settings are taken: the form on the terminal, and every way out of it.
int RunOnTerminal(const std::string& dataFileName, EncodingSetting setting, Printer& printer,
                  TerminalGuard& guard) {
    LabelStore store;
    DataFile file;
    file.DataFileName = dataFileName;
    file.Setting = setting;
    // Once the labels are loaded, an end other than a quit or Ctrl-Break saves them beside the
    // data file, so that unsaved edits are not lost with the window or a failed save.
    bool loaded = false;
    int status = 0;
    // Every way out gives the terminal back before it says anything, so what it says stays on the
    // user's screen; the labels are saved before that.
    try {
        RunForm(printer, store, file, guard, loaded);
    } catch (const RuntimeError& failure) {
        status = EndOnRuntimeError(failure, loaded, store, file, guard);
    } catch (const BreakRequest& request) {
        status = EndOnBreak(request, loaded, store, file, guard);
    } catch (const TerminalRefusal& refusal) {
        guard.GiveBack();
        ForgetMadeDatabase(file);
        SayOnStandardError(refusal.Reason);
        status = TerminalRefusedStatus;
    } catch (...) {
        guard.GiveBack();
        throw;
    }
    // The console it looked at is gone.
    printer.WatchForCancel(nullptr);
    SayBackup(file);
    return status;
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
    // The usage and the version are asked for where there may be no terminal (a script, a
    // package check): they touch neither the printer, the data file nor the terminal.
    const CommandLine line = ParseCommandLine(argc, argv);
    if (line.Action != CommandLineAction::Run) {
        const std::string text =
            line.Action == CommandLineAction::ShowHelp ? std::string(HelpText()) : VersionText();
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    // A printer wait that is no number of seconds, a sheet that cannot be printed on, or a
    // printer that cannot take one, is said while the terminal is still the user's.
    if (const PrinterWaitChoice wait = PrinterWaitFromEnvironment(); !wait.Refusal.empty()) {
        SayOnStandardError(wait.Refusal);
        return PrinterWaitRefusedStatus;
    }
    const EncodingChoice encoding = EncodingFromEnvironment();
    if (!encoding.Refusal.empty()) {
        SayOnStandardError(encoding.Refusal);
        return EncodingRefusedStatus;
    }
    const SettingsChoice sheet = SettingsFromEnvironment();
    if (!sheet.Refusal.empty()) {
        SayOnStandardError(sheet.Refusal);
        return SheetRefusedStatus;
    }
    PrinterChoice chosen = OpenPrinter(PrinterFromEnvironment(), sheet.Settings, line.DataFileName);
    if (!chosen.ThePrinter) {
        SayOnStandardError(chosen.Refusal);
        return SheetRefusedStatus;
    }
    TerminalGuard guard;
    std::unique_ptr<Printer> printer = std::move(chosen.ThePrinter);
    CatchBreakSignals();
    return RunOnTerminal(line.DataFileName, encoding.Setting, *printer, guard);
}

}  // namespace labeldesk
