#pragma once

// The options the program answers before any window or display exists: "--version" and "--help"
// print to standard output and end the process; everything else is left to the program.

#include <optional>

namespace vantelo {

// The exit status when an information option was given (its text is printed), else nothing.
std::optional<int> answerInformationOptions(int argc, char** argv);

}  // namespace vantelo
