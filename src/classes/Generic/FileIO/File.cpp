/*
 * Holds a file's name, directory and full name, obtained either by splitting a full name or by
 * joining its parts, and fills in message patterns. It works on the strings alone and never
 * touches the file system.
 */
#include "classes/Generic/FileIO/File.h"

#include "utilities/General/Util.h"

namespace Generic {

namespace {
const char* const SOURCE_PATH = "src/classes/Generic/FileIO/File";

const AssertSite EMPTY_NAME{151, "_name.size() > 0"};
const AssertSite EMPTY_NAME_AND_PATH{209, "_nameAndPath.size() > 0"};
const AssertSite ENDS_WITH_SLASH{213, "lastPos != (strgSize-1)"};
}  // namespace

File::File(const std::string& _nameAndPath) {
  if (_nameAndPath.empty()) raiseAssertion(SOURCE_PATH, EMPTY_NAME_AND_PATH.line, EMPTY_NAME_AND_PATH.expression);
  const std::string::size_type lastPos = _nameAndPath.rfind('/');
  if (lastPos == std::string::npos) {
    path = ".";
    name = _nameAndPath;
  } else {
    // A full name such as "a/b/" has nothing after its last slash and is refused.
    if (lastPos == _nameAndPath.size() - 1)
      raiseAssertion(SOURCE_PATH, ENDS_WITH_SLASH.line, ENDS_WITH_SLASH.expression);
    path = _nameAndPath.substr(0, lastPos);
    name = _nameAndPath.substr(lastPos + 1);
  }
  nameAndPath = _nameAndPath;
}

File::File(const std::string& _name, const std::string& _path) : name(_name), path(_path) {
  if (_name.empty()) raiseAssertion(SOURCE_PATH, EMPTY_NAME.line, EMPTY_NAME.expression);
  // The slash is stored in the directory itself, so getPath returns "a/b/" here but "a/b" after
  // the splitting constructor. An empty directory stays empty.
  if (!path.empty() && path.back() != '/') path += '/';
  nameAndPath = path + name;
}

File::~File() {}

const std::string& File::getName() const { return name; }

const std::string& File::getPath() const { return path; }

std::string fillText(const char* pattern, std::initializer_list<std::string> values) {
  std::string text;
  const std::string* value = values.begin();
  for (const char* p = pattern; *p != '\0'; ++p) {
    // Once the values run out, a further "%s" is copied as it stands; surplus values are ignored.
    if (p[0] == '%' && p[1] == 's' && value != values.end()) {
      text += *value++;
      ++p;
    } else {
      text += *p;
    }
  }
  return text;
}

}  // namespace Generic
