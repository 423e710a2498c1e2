// Every label of a data file, the labels past the 300th too, read as the form reads them but
// without the file's lock: for the programs beside the form (labeldesk-csv, labeldesk-sheet),
// which read a file that a running labeldesk holds, or one that starts meanwhile.
#pragma once

#include <functional>
#include <string>

#include "store/data_file.h"

namespace labeldesk {

struct EveryLabelSource {
    std::string DataFileName;
    // A name of "-" stands for standard input, which is read whole first.
    bool DashIsStandardInput = false;
};

struct EveryLabelRead {
    // What failed on which file, in a sentence; empty once every label was read.
    std::string Failure;
    // The file holds text the form does not read (a line longer than its field, text after a
    // Ctrl-Z, line ends of the other kind): the labels visited are as the form reads them.
    bool LeftOut = false;
    // The encoding of the labels' bytes: the file's.
    TextEncoding Encoding = TextEncoding::Cp437;
};

// Told the file's encoding once it is known, before the first label is visited.
using EncodingKnown = std::function<void(TextEncoding)>;

// Visits each label of the file in turn. A file that is not a regular file is refused: a pipe or
// a device could keep the reading waiting, or never end. A break signal ends a long read.
EveryLabelRead ReadEveryLabel(const EveryLabelSource& source, const PaintRecord& visit,
                              const EncodingKnown& known = {});

}  // namespace labeldesk
