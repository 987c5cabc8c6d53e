/*
 * Hands the process arguments to RunCommandLine and exits with its result.
 */
#include "cli/CommandLine.h"

int main(int argc, char** argv)
{
    return linkveil::RunCommandLine(argc, argv);
}
