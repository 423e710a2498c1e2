#include "system/options.h"

#include <utility>

namespace labeldesk {

ArgumentReader::ArgumentReader(int argc, char** argv, const std::string& shortOptions,
                               std::vector<option> longOptions)
    : Argc(argc),
      Argv(argv),
      // '-' gives the operands in their places (and holds even where POSIXLY_CORRECT would stop
      // at the first one); ':' tells a missing value from an unknown option, and says nothing.
      ShortOptions("-:" + shortOptions),
      LongOptions(std::move(longOptions)) {
    LongOptions.push_back({nullptr, 0, nullptr, 0});
    opterr = 0;
    optind = 0;  // glibc starts afresh, for a second reader in one process
}

NextArgument ArgumentReader::Next() {
    using Kind = NextArgument::Kind;
    if (Ended) {
        // After "--" the rest are operands, which getopt leaves where they are.
        if (optind >= Argc) return {};
        return {Kind::Operand, 0, Argv[optind++]};
    }
    const int found = getopt_long(Argc, Argv, ShortOptions.c_str(), LongOptions.data(), nullptr);
    if (found == -1) {
        Ended = true;
        return Next();
    }
    if (found == 1) return {Kind::Operand, 0, optarg};
    if (found == '?' || found == ':') {
        // A long option (refused, or a value where it takes none) is the argument just passed
        // over, as typed; a short one is told by its letter, in a cluster such as -xy too.
        const bool isLong = optopt == 0 || optopt >= FirstLongOption;
        return {
            found == '?' ? Kind::Refused : Kind::MissingValue, optopt,
            isLong ? std::string(Argv[optind - 1]) : std::string{'-', static_cast<char>(optopt)}};
    }
    return {Kind::Option, found, optarg ? optarg : ""};
}

}  // namespace labeldesk
