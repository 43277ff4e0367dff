// Where a game finds its data when no --assets is given: beside the executable as installed, else the
// folder compiled in (the source tree's, for a game run from its build folder); never the current folder,
// so that a launcher entry starts the game from anywhere.
#pragma once

#include <filesystem>
#include <string>

namespace lk {

// The folder that holds the running executable, or empty when the system does not say.
std::filesystem::path executableFolder();

// exeFolder / besideExecutable when that folder holds clips/, else builtIn.
std::string findDataFolder(const std::filesystem::path& exeFolder, const std::string& besideExecutable,
                           const std::string& builtIn);

// The same for the running executable.
std::string findDataFolder(const std::string& besideExecutable, const std::string& builtIn);

}  // namespace lk
