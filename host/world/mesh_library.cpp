#include "host/world/mesh_library.h"

#include <mutex>
#include <system_error>

#include "host/world/world_impl.h"

namespace vk::host {

namespace {

// The mesh files parsed in this process, by path, while each is unchanged (its size and time
// of modification): the worlds made one after another by the demo, the validator and the
// tests share what the first of them read.
struct ParsedFile {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type modified;
  std::shared_ptr<const std::vector<MeshGroup>> groups;
  std::string error;
};

std::mutex parsed_lock;

std::unordered_map<std::string, ParsedFile> &parsed_files() {
  static std::unordered_map<std::string, ParsedFile> files;
  return files;
}

// The groups of a mesh file, or null with the error.
std::shared_ptr<const std::vector<MeshGroup>> parse(const std::filesystem::path &file,
                                                    std::string &error) {
  auto read = [&] {
    auto groups = std::make_shared<std::vector<MeshGroup>>();
    if (!read_mesh_file(file, *groups, error)) groups.reset();
    return groups;
  };
  std::error_code size_error, time_error;
  const std::uintmax_t size = std::filesystem::file_size(file, size_error);
  const auto modified = std::filesystem::last_write_time(file, time_error);
  if (size_error || time_error) return read();  // the reader names what is wrong
  std::lock_guard lock(parsed_lock);
  auto [it, added] = parsed_files().try_emplace(file.string());
  ParsedFile &p = it->second;
  if (added || p.size != size || p.modified != modified) {
    p.groups = read();
    p.error = error;
    p.size = size;
    p.modified = modified;
  }
  error = p.error;
  return p.groups;
}

}  // namespace

const MeshLibrary::Entry &MeshLibrary::get(const std::string &name, const World &world) {
  auto [it, added] = entries_.try_emplace(name);
  Entry &e = it->second;
  if (!added) return e;
  std::filesystem::path file = world.find_file("Meshes/" + name + ".msh");
  if (file.empty()) {
    e.error = "mesh file \"Meshes/" + name + ".msh\" not found";
  } else if (auto groups = parse(file, e.error)) {
    e.groups = MeshGroups(std::move(groups));
  }
  return e;
}

}  // namespace vk::host
