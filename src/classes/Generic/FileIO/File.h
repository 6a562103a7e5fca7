#pragma once

#include <initializer_list>
#include <string>

namespace Generic {

// Name and directory of a product file; the base of the input and output files, which are deleted
// through it.
class File {
 public:
  // Splits at the last "/": "a/b/c.dat" gives directory "a/b", "c.dat" gives ".", "/c.dat" gives "".
  explicit File(const std::string& _nameAndPath);
  // Joins: a non-empty directory gets a trailing "/"; the full name is directory + name.
  File(const std::string& _name, const std::string& _path);
  virtual ~File();

  virtual const std::string& getName() const;
  virtual const std::string& getPath() const;

 protected:
  std::string name;
  std::string path;
  std::string nameAndPath;
};

// The pattern with each "%s" replaced by the next value, in order; the values themselves are not scanned,
// so a file name holding "%s" comes out unchanged. Builds the failure texts of the file units.
std::string fillText(const char* pattern, std::initializer_list<std::string> values);

}  // namespace Generic
