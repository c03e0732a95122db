#pragma once
// Runs a shell command line and collects what it prints, for tests of the programs themselves.
#include <string>

namespace fl::testing {

struct CommandResult {
    int status = -1;     // the exit status, -1 when the command did not exit normally
    std::string output;  // standard output and standard error together
};

// `command` is run by the shell with standard error joined to standard output.
CommandResult run_command(const std::string& command);

}  // namespace fl::testing
