#pragma once
// What the plug-in tests share.
#include <filesystem>
#include <fstream>
#include <sstream>

namespace Testing {

// Whether a library of that path is mapped into this process.
inline bool Mapped(const std::filesystem::path& path)
{
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find(path.string()) != std::string::npos;
}

}  // namespace Testing
