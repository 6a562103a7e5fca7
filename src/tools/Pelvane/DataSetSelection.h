#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The data sets a level-1c file may hold, in the order the writer copies them, each with the id a user
// types after -ds and whether it is written.
class DataSetSelection {
 public:
  struct Entry {
    std::int32_t l1bIndex;  // of its descriptor in the level-1b list
    std::int32_t l1cIndex;  // of its descriptor in the level-1c list
    bool hasL1bIndex;
    bool hasL1cIndex;
    bool selected;
    std::string id;
    std::string dsdName;  // blank-padded to 28 characters, as in a descriptor
  };
  typedef std::vector<Entry>::iterator Iterator;
  typedef std::vector<Entry>::const_iterator ConstIterator;

  // The 47 entries with their default selection.
  DataSetSelection();

  std::size_t size() const { return entries.size(); }
  const std::vector<Entry>& getEntries() const { return entries; }
  Iterator end() { return entries.end(); }
  ConstIterator end() const { return entries.end(); }

  void unselectAll();
  // Lookups compare whole strings: a name must carry its trailing blanks.
  Iterator findById(const std::string& id);
  ConstIterator findById(const std::string& id) const;
  Iterator findByName(const std::string& name);
  ConstIterator findByName(const std::string& name) const;
  // The empty string when no entry has that name.
  const std::string& idOfName(const std::string& name) const;
  Iterator findByNameViaId(const std::string& name);

  // False when there is no such entry.
  bool isSelected(const std::string& name) const;
  bool isSelectedById(const std::string& id) const;
  // The setters return false when there is no such entry.
  bool setSelected(const std::string& name, bool flag);
  // An id, or a word whose capitals A to D name groups of entries.
  bool select(const std::string& word, bool flag);
  bool setL1bIndex(const std::string& name, std::int32_t index);
  bool setL1cIndex(const std::string& name, std::int32_t index);
  bool setL1bIndexById(const std::string& id, std::int32_t index);
  bool setL1cIndexById(const std::string& id, std::int32_t index);

  // The same for an entry found by a lookup; each returns whether an entry was touched.
  bool setL1bIndex(Iterator entry, std::int32_t index);
  bool setL1cIndex(Iterator entry, std::int32_t index);
  bool setSelected(Iterator entry, bool flag);
  bool isSelected(ConstIterator entry) const;
  bool isValid(ConstIterator entry) const;

 private:
  void fill();

  std::vector<Entry> entries;
  std::string emptyString;  // what idOfName returns for an unknown name
};
