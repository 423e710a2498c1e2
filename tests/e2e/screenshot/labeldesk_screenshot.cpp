// Draws the main screen for the README: the real program, started on a few sample labels in an
// 80 x 25 terminal, and its screen once the form shows the last of them, written as SVG.
//   labeldesk_screenshot OUTPUT.svg
#include <array>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.h"
#include "e2e/screen_svg.h"
#include "support/terminal_session.h"

namespace labeldesk::e2e {
namespace {

using Label = std::array<std::string_view, 7>;  // code, sort key, lines 1 to 5

// Written as the data file holds them, in code page 437; the last one is on the form at start.
const Label SampleLabels[] = {
    {"HARBOUR-0001", "HARBOUR", "Harbour Books Ltd", "14 Quay Street", "Bristol", "BS1 4DJ",
     "United Kingdom"},
    {"NORDLICHT-0117", "NORDLICHT", "Nordlicht Verlag", "Postfach 2210", "20095 Hamburg", "Germany",
     ""},
    {"CAFE-0042", "MULLER", "Café Müller", "Attn. Jürgen Müller", "Königstraße 12",
     "70173 Stuttgart", "Germany"},
};

std::string SampleDataFile() {
    std::string bytes;
    for (const Label& label : SampleLabels)
        for (std::string_view field : label) bytes += Utf8ToCp437(field) + "\r\n";
    return bytes;
}

int Fail(const std::string& what) {
    std::fprintf(stderr, "labeldesk_screenshot: %s\n", what.c_str());
    return 1;
}

int Run(const std::filesystem::path& output) {
    TempDir dir;
    WriteFileBytes(dir / "QEVA.DAT", SampleDataFile());
    TerminalSession session;
    if (auto started =
            session.Start({}, {{"LABELDESK_PRINTER", (dir / "printer.out").string()}}, dir.Path());
        !started)
        return Fail(started.message());
    const Label& shown = SampleLabels[std::size(SampleLabels) - 1];
    const std::string code = std::string(shown[0]) + std::string(15 - shown[0].size(), '.');
    // The form holds the last label, and the command loop waits with the cursor between its marks.
    auto ready = session.WaitFor(
        [&] {
            return session.TextAt(30, 10, 15) == code && session.Cell(39, 21).Text == "<" &&
                   session.Cell(41, 21).Text == ">" && session.Cursor() == std::pair{40, 21};
        },
        "the form to show the label coded " + std::string(shown[0]));
    if (!ready) return Fail(ready.message());
    const std::string svg = ScreenSvg(CellsOf(session));
    session.Type("q");
    if (int status = session.WaitExit(); status != 0)
        return Fail("the program quit with status " + std::to_string(status) + "\n" +
                    session.Dump());
    try {
        WriteFileBytes(output, svg);
    } catch (const std::exception& failure) {
        return Fail(failure.what());
    }
    return 0;
}

}  // namespace
}  // namespace labeldesk::e2e

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: labeldesk_screenshot OUTPUT.svg\n");
        return 2;
    }
    return labeldesk::e2e::Run(argv[1]);
}
