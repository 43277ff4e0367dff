#include "data_folder.h"

#include <SDL.h>

#include <system_error>

namespace lk {

std::filesystem::path executableFolder() {
  char* base = SDL_GetBasePath();
  if (!base) return {};
  std::filesystem::path folder(base);
  SDL_free(base);
  return folder;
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
