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
int runBatchFile(const std::string& fileName, const char* programName, std::ostream& out);
