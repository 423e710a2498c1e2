/*
 * Settles, before anything else is opened, whether a run or only a text is wanted. RunProgram
 * calls ParseCommandLine first: for help or version it writes the matching text to standard output
 * and returns 0, otherwise the name found goes on to the printer choice and the data file. Nothing
 * here opens a file or keeps state between calls.
 */
#include "shell/command_line.h"

#include "store/data_file.h"

namespace labeldesk {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    std::string name = DefaultDataFileName;
    bool namesOnly = false;
    for (int arg = 1; arg < argc; ++arg) {
        const std::string_view word = argv[arg];
        if (!namesOnly) {
            if (word == "--") {
                // From here the option tests are skipped, so a second "--" is itself a file name.
                namesOnly = true;
                continue;
            }
            if (word == "--help" || word == "-h") return {CommandLineAction::ShowHelp, {}};
            if (word == "--version") return {CommandLineAction::ShowVersion, {}};
        }
        // A mistyped option lands here too and becomes the data file's name. An empty argument
        // replaces the default with an empty name.
        name = word;
    }
    return {CommandLineAction::Run, name};
}

// The view is of a string literal, so it stays valid for the whole run. The default file name and
// exit statuses are spelled out by hand and must be changed along with the code that sets them.
std::string_view HelpText() {
    return "Usage: labeldesk [--] [FILE]...\n"
           "       labeldesk --help | --version\n"
           "Keeps a file of printable labels and prints them, one label at a time on a\n"
           "full-screen form.\n"
           "\n"
           "FILE is the data file; with several names the last one is used. Without one it\n"
           "is QEVA.DAT in the current directory, created when it is missing. After \"--\"\n"
           "every argument is a file name.\n"
           "\n"
           "  -h, --help      show this text and exit\n"
           "      --version   show the version and exit\n"
           "\n"
           "Environment:\n"
           "  LABELDESK_PRINTER  where labels print: unset for the file LPT1.PRN, cups:QUEUE\n"
           "                     or cups: for a CUPS queue, or a device or file path;\n"
           "                     pdf:PATH for a PDF file of label sheets\n"
           "  LABELDESK_SHEET    print on label sheets or rolls of this layout (a4-3x7,\n"
           "                     letter-3x10, roll-62x29, ...: see labeldesk-sheet --help)\n"
           "  LABELDESK_PRINTER_WAIT\n"
           "                     seconds a printer that takes nothing is waited for (10)\n"
           "  LABELDESK_ENCODING utf-8: new files are UTF-8, and a code page 437 file is\n"
           "                     made UTF-8 at its first write; cp437: every file is read\n"
           "                     as code page 437 (unset: as each file's bytes tell)\n"
           "  ESCDELAY           milliseconds to wait for the rest of a key sequence (100)\n"
           "\n"
           "Keys:\n"
           "  A or F7           add a label at the end\n"
           "  E                 edit the current label\n"
           "  D or F10          delete the current label\n"
           "  P or Down arrow   previous label\n"
           "  N                 next label\n"
           "  S or Delete       search for a label code\n"
           "  L                 print the current label a number of times\n"
           "  K or Left arrow   print every label with a sort key\n"
           "  Q or Page Down    save the data file and quit\n"
           "\n"
           "Exit status: 0 after Q; the system error number when a data file call failed\n"
           "(2, 13, 21, ...); 11 the file is in use; 22 not a regular file; 101 disk full;\n"
           "120 label sheet settings refused; 121 printer wait refused; 122 encoding\n"
           "refused; 255 interrupted; 1 no usable terminal.\n"
           "\n"
           "See labeldesk(1).\n";
}

// The line feed is part of the text because RunProgram writes it with fwrite, which adds none.
std::string VersionText() { return std::string("labeldesk ") + LABELDESK_VERSION + "\n"; }

}  // namespace labeldesk
