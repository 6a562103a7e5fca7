#pragma once

#include <ostream>
#include <string>
#include <vector>

// The words of one batch-file line: blanks, tabs and carriage returns separate them; a part in double
// quotes belongs to its word, blanks included, and the quotes are dropped; a backslash before a blank
// puts the blank into the word. Nothing else is interpreted.
std::vector<std::string> splitBatchLine(const std::string& line);

// True for a word that the option parser would take as the batch option (-b, -batch, -batchfile, their
// prefixes and "=" forms, and -b with its file attached).
bool isBatchOption(const std::string& word);

// Runs the program once per command line of the batch file, one run after the other, each through
// /proc/self/exe with programName as its first word and without a command interpreter. Returns the exit
// status of batch mode: 0, or EXIT_USAGE when the file cannot be opened or read.
// SIGINT, SIGTERM and SIGHUP, unless the caller ignores them, end batch mode instead: the signal is passed on
// to the running line's run, which ends by it, no further line starts, and the process ends by the same
// signal (status 128 + N) without returning.
int runBatchFile(const std::string& fileName, const char* programName, std::ostream& out);
