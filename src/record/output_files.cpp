// Naming the saved files and finding one already taken. It only looks at
// the directory; it creates, renames and removes nothing.
#include "record/output_files.h"

#include <sys/stat.h>

std::string saved_output_path(const std::string& name, std::uint32_t run)
{
    return name + "-" + std::to_string(run) + ".txt";
}

std::string saved_machine_path(const std::string& name, std::uint32_t run)
{
    return name + "-" + std::to_string(run) + ".machine";
}

std::string first_existing_saved_file(const std::string& name, std::uint32_t runs)
{
    for (std::uint32_t run = 1; run <= runs; ++run) {
        for (const std::string& path : {saved_output_path(name, run), saved_machine_path(name, run)}) {
            struct stat facts { };
            if (lstat(path.c_str(), &facts) == 0) {
                return path;
            }
        }
    }
    return "";
}
