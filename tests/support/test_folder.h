// A test's own folder, and a file's bytes read and written whole.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace labeldesk {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return Dir; }
    std::filesystem::path operator/(const std::string& name) const { return Dir / name; }

  private:
    std::filesystem::path Dir;
};

// A file's bytes, or nothing when it cannot be read (a /proc file of a process that has just
// ended among them: its read fails, where a stream's would throw).
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path);
// Throws when the file cannot be written whole.
void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace labeldesk
