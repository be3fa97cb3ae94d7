// Making a NAME's directories. It creates directories only, with the mode
// mkdir gives them under the user's umask, and never removes one.
#include "record/directories.h"

#include <filesystem>

Outcome make_directories_for(const std::string& name)
{
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos || slash == 0) {
        return std::nullopt;
    }
    const std::string directory = name.substr(0, slash);
    std::error_code error;
    std::filesystem::create_directories(directory, error);
    if (error) {
        return Failure{"cannot make the directory " + directory + " for " + name + ": " + error.message()};
    }
    return std::nullopt;
}
