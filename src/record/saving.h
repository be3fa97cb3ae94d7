// Putting a finished run's files in place without replacing anything that
// is not ours, and finding what an earlier recording left behind or what
// stands in the way of this one. Only the recorder's own files are removed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "record/output_files.h"
#include "support/result.h"

// Where a run was saved.
struct SavedPlace {
    std::uint32_t number = 0; // K of NAME-K.txt
    std::string output_path;
    std::string machine_path;
    Outcome machine_failure; // why NAME-K.machine could not be written; the run is saved without it
};

// Saves `output`, a finished run's pending file, as NAME-K.txt with
// `machine_text` as NAME-K.machine, K the first number from `first_number`
// whose two names are both free at the moment they are taken: a file that
// appeared there during the run (a second recorder's, the user's) is kept.
// With `replace`, K is `first_number` and what stands there is replaced.
// The machine file goes in place first, so a NAME-K.txt never stands
// without it, unless it could not be written at all: then the run is still
// saved, and machine_failure says why. A failure leaves no file of the run.
Result<SavedPlace> save_run(const std::string& name, std::uint32_t first_number, PendingFile& output,
                            const std::string& machine_text, bool replace);

// The first of the saved names of runs 1 to `runs` that no saved run can
// replace (a directory), or empty.
std::string first_unreplaceable_saved_file(const std::string& name, std::uint32_t runs);

// Removes the pending files of NAME (regular files named exactly
// NAME-K.txt.PID.partial and NAME-K.machine.PID.partial) that a recording
// left when it was killed: its process is gone, or is this one, and no
// process holds the file's lock any more. A finished output whose machine
// file was already in place (killed between the two renames) is put in
// place as NAME-K.txt instead. Gives the names of those removed, of the runs
// recovered, and of those it could not remove.
struct Leftovers {
    std::vector<std::string> removed;
    std::vector<std::string> recovered; // NAME-K.txt, beside its machine file
    std::vector<std::string> kept; // with the reason they could not be removed
};
Leftovers remove_leftovers(const std::string& name);
