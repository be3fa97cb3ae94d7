// The host's name and Slurm's names for a run. The environment is handed
// in, so that a test can give the variables of a job it is not in.
#include "system/origin.h"

#include <string_view>
#include <sys/utsname.h>

std::string host_name()
{
    utsname names{};
    return uname(&names) == 0 ? names.nodename : "";
}

SlurmNames read_slurm_names(const char* const* environment)
{
    SlurmNames names;
    const std::pair<std::string_view, std::string*> variables[] = {
        {"SLURM_JOB_ID=", &names.job_id},
        {"SLURM_JOB_NAME=", &names.job_name},
        {"SLURMD_NODENAME=", &names.node_name},
    };
    for (const char* const* word = environment; word != nullptr && *word != nullptr; ++word) {
        const std::string_view entry = *word;
        for (const auto& [prefix, field] : variables) {
            if (entry.starts_with(prefix)) {
                *field = entry.substr(prefix.size());
            }
        }
    }
    return names;
}
