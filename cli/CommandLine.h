#pragma once
// linkveil-cli: the Update run from the command line, for scripts and servers.

namespace linkveil {

// Exit status of the command line.
enum CliExit {
    kExitCompleted = 0, // the run completed and printed its summary
    kExitFailed = 1, // the run ended on a reported failure
    kExitUsage = 2, // missing or extra argument, unknown or conflicting option
};

int RunCommandLine(int argc, char** argv);

} // namespace linkveil
