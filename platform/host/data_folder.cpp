#include "data_folder.h"

#include <system_error>

namespace lk {

std::filesystem::path executableFolder() {
  // Linux names the running executable here (what SDL's base path reads too), without loading SDL
  // into a headless run.
  std::error_code ec;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::filesystem::path{} : exe.parent_path();
}

std::string findDataFolder(const std::filesystem::path& exeFolder, const std::string& besideExecutable,
                           const std::string& builtIn) {
  if (!exeFolder.empty() && !besideExecutable.empty()) {
    std::filesystem::path installed = (exeFolder / besideExecutable).lexically_normal();
    std::error_code ec;
    if (std::filesystem::is_directory(installed / "clips", ec)) return installed.string();
  }
  return builtIn;
}

std::string findDataFolder(const std::string& besideExecutable, const std::string& builtIn) {
  return findDataFolder(executableFolder(), besideExecutable, builtIn);
}

}  // namespace lk
