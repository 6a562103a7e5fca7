#pragma once

#include <iostream>
#include <ostream>

// Help modes of printUsage.
constexpr int USAGE_SYNTAX = 0;  // the syntax line of every option
constexpr int USAGE_TOPIC = 1;   // one option's help
constexpr int USAGE_FULL = 2;    // introduction, examples and every option's help

// Writes the help in the given mode, to standard output unless told otherwise; topic names the option in
// USAGE_TOPIC (without dashes) and may be null otherwise. A topic that names no option prints the heading alone.
void printUsage(int mode, const char* topic, std::ostream& out = std::cout);
