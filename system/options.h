// The command lines of labeldesk-csv and labeldesk-sheet, read with getopt_long. The form reads
// its own: there every name is a data file, even one that starts with '-'.
#pragma once

#include <getopt.h>

#include <string>
#include <vector>

namespace labeldesk {

// The values of the long options start here, above every character, so that getopt's word on a
// refused option tells a long one from a short one.
constexpr int FirstLongOption = 256;

// What getopt_long found next: an option's value, an operand, or the end.
struct NextArgument {
    enum class Kind { Option, Operand, Refused, MissingValue, End } What = Kind::End;
    int Option = 0;    // the option's value, for an option
    std::string Text;  // an operand; an option's value; the refused option as typed
};

// Reads `argv` a step at a time, in the order typed, options and operands mixed; "-" is an
// operand, and after "--" every argument is one. Short options are those of `shortOptions`
// (getopt's letters, ':' after one that takes a value).
class ArgumentReader {
  public:
    ArgumentReader(int argc, char** argv, const std::string& shortOptions,
                   std::vector<option> longOptions);
    NextArgument Next();

  private:
    int Argc;
    char** Argv;
    std::string ShortOptions;
    std::vector<option> LongOptions;
    bool Ended = false;
};

}  // namespace labeldesk
