// Class files: Config/Vessels/<class>.cfg (or Config/<class>.cfg) of an installation, lines of
// "key = value" with ';' comments, naming the module of the class (Module = ...) or, for a
// module-less class, its make-up. The host and the validator both read them here.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace vk::host {

struct ClassFile {
  struct Entry {
    std::string key, value;
    int line;
  };
  std::filesystem::path path;
  std::string class_name;
  std::string module;                               // empty for a module-less class
  std::vector<Entry> entries;                       // every "key = value" line, in order
  const Entry *find(const std::string &key) const;  // the first with this key (any case)
  std::string value(const std::string &key) const;  // "" if absent
  // The value as a number, fallback if absent; throws InputError (file and line) for a value
  // that is not a finite number.
  double number(const std::string &key, double fallback) const;
};

// A relative path of plain names: no root, no "..", nothing that leaves the installation.
bool safe_relative(const std::string &path);

// The class file of a class among the roots: Config/<class>.cfg in any root, else
// Config/Vessels/<class>.cfg in any root; empty when there is none or the name is not a
// safe relative path.
std::filesystem::path find_class_file(const std::vector<std::filesystem::path> &roots,
                                      const std::string &class_name);

// The lines of a class file, its module among them; class_name is left to the caller. Throws
// InputError naming the file and line of a line that is not "key = value", or of a module
// name that is not a safe relative path.
ClassFile read_class_file(const std::filesystem::path &file);

}  // namespace vk::host
