#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace SysDep {

// Always "localhost": the host is not queried.
std::string getHostName();

// The id of the running process; Generic::SystemAccessException when the system reports -1.
int getProcessId();

// Returns after that many milliseconds; 0 or less returns at once.
void sleep(int milliseconds);

// Seconds since 1970-01-01 00:00:00 UTC; Generic::SystemAccessException (logged) when the file's
// status cannot be read.
std::int64_t getModificationTime(const char* path);

// The names of the directory's entries that match the shell wildcard pattern, in character-code
// order, "." and ".." included where the system lists them. Generic::SystemAccessException (logged)
// when the directory cannot be read. Passes the pattern to patternFilter through a unit-level
// variable: two listings must not run at the same time.
std::vector<std::string> listDirectory(const std::string& directory, const std::string& pattern);

// Non-zero for a name that stays in the listing.
typedef int (*NameFilter)(const char* name);
// Negative, zero or positive, like strcmp.
typedef int (*NameComparator)(const char* first, const char* second);

// Reads the entries in the order the system delivers them, keeps those the filter accepts (all
// without a filter) and sorts them with the comparator (not without one). Returns their number, or -1
// when the directory name is missing or 260 characters long or longer, the directory cannot be read
// or memory runs out; then *names is null.
// owning: caller frees every name and then the list with free().
int scanDirectory(const char* directory, NameFilter filter, NameComparator compare, char*** names);

// 0 when the name matches the shell wildcard pattern, 1 when it does not. Flags: 1 "/" only matches
// "/", 2 backslash is an ordinary character, 4 a leading "." only matches ".". Any other flag bit
// gives -1 with errno EINVAL.
int matchPattern(const char* pattern, const char* name, int flags);

// Non-zero when the name matches the pattern of the listing in progress, without flags.
int patternFilter(const char* name);

// By the collation order of the current locale; the system keeps the default one, which is the
// order of the character codes.
int compareNames(const char* first, const char* second);

// Starts the program of a command line from its words, without a command interpreter. A word that
// starts with a quote runs on to the next quote of the same kind, blanks included; the program gets
// the word without the enclosing quotes. A last word "&" starts the program in the background and
// returns its process id; otherwise waits for it to end and returns 0 whatever its exit status.
// Then sleeps wait seconds. Generic::AssertException for no words or an unclosed quote;
// Generic::SystemAccessException (logged) when the program is no executable file or cannot be
// started.
int execute(const std::string& commandLine, std::uint16_t wait);

// True when the process runs a program of that name: the last path component of the program path it
// was started with. False when the process does not exist or there is no /proc.
bool isRunning(int processId, const std::string& name);

}  // namespace SysDep
