// Process entry of the agent: start-up, options and the run loop.
#ifndef STRIKEL_MAIN_H_
#define STRIKEL_MAIN_H_

#include <string>

namespace kelvane {
class Kelvane;
}

/// Team name and uniform number from the command line ("--teamname",
/// "--unum"); "Vantrel" and 0 by default.
extern std::string teamName;
extern int teamUnum;

/// Writes `text` unchanged to standard output, then flushes every open
/// output stream.
void Log(const char* text);
/// Prints the usage text.
void printHelp();
/// Applies the options to teamName and teamUnum; "--help" prints the usage
/// and ends the process with status 0.
void ReadOptions(int argc, char** argv);
/// Registers the class objects, runs the init script, reads the options and
/// finds the link, world model and behaviour nodes. 0 on success, 1 when a
/// node is missing.
int Init(int argc, char** argv, kelvane::Kelvane& root);
/// Reads, echoes, parses and dispatches messages until the link fails.
int Run();

#endif  // STRIKEL_MAIN_H_
