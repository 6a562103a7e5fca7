/*
 * Checks how a file object divides its full name into directory and file name, and how it is built
 * from the two given separately. No file is created or opened; only the strings are examined.
 */
#include <gtest/gtest.h>

#include <string>

#include "classes/Generic/FileIO/File.h"
#include "classes/Generic/GenericException.h"

TEST(File, SplitsAFullNameAtTheLastSlash) {
  struct Case {
    const char* nameAndPath;
    const char* path;
    const char* name;
  };
  // A name without a slash belongs to the current directory ".", while a slash in first place
  // leaves an empty path, so the two cases stay distinct.
  const Case cases[] = {
      {"a/b/c.dat", "a/b", "c.dat"},   {"c.dat", ".", "c.dat"},       {"/c.dat", "", "c.dat"},
      {"/data/in/x", "/data/in", "x"}, {"a\\b.dat", ".", "a\\b.dat"},  // only "/" separates
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nameAndPath);
    Generic::File file(c.nameAndPath);
    EXPECT_EQ(c.path, file.getPath());
    EXPECT_EQ(c.name, file.getName());
  }
}

TEST(File, JoinsNameAndDirectory) {
  struct Case {
    const char* name;
    const char* path;
    const char* expectedPath;
  };
  // A missing trailing slash is added and an existing one is not doubled. An empty directory stays
  // empty, since a slash would turn it into the root.
  const Case cases[] = {
      {"c.dat", "a", "a/"},
      {"c.dat", "a/", "a/"},
      {"c.dat", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("directory '") + c.path + "'");
    Generic::File file(c.name, c.path);
    EXPECT_EQ(c.expectedPath, file.getPath());
    EXPECT_EQ("c.dat", file.getName());
  }
}

TEST(File, RefusesEmptyNamesAndATrailingSlash) {
  struct Case {
    const char* label;
    const char* nameAndPath;  // nullptr: the joining constructor with an empty name
    const char* failure;
  };
  const Case cases[] = {
      {"empty full name", "", "src/classes/Generic/FileIO/File_209: failed assertion `_nameAndPath.size() > 0'"},
      {"directory only", "a/", "src/classes/Generic/FileIO/File_213: failed assertion `lastPos != (strgSize-1)'"},
      {"empty name", nullptr, "src/classes/Generic/FileIO/File_151: failed assertion `_name.size() > 0'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      if (c.nameAndPath != nullptr) {
        Generic::File file(c.nameAndPath);
      } else {
        Generic::File file("", "a");
      }
      // Reached only if neither constructor threw.
      ADD_FAILURE() << "expected AssertException";
    } catch (const Generic::AssertException& e) {
      EXPECT_EQ(c.failure, e.getDescription());
    }
  }
}
