// The files a recording saves: NAME-K.txt and NAME-K.machine, their names,
// and the temporary file each is written under until saving puts it in
// place, so a saved name never holds a file still being written.
#pragma once

#include <cstdint>
#include <string>

#include "support/failure.h"

std::string saved_output_path(const std::string& name, std::uint32_t run);
std::string saved_machine_path(const std::string& name, std::uint32_t run);

// The first of NAME-1.txt, NAME-1.machine, ... NAME-N.machine that
// exists, or empty.
std::string first_existing_saved_file(const std::string& name, std::uint32_t runs);

// A file being written, under a temporary name beside its final one.
struct PendingFile {
    int fd = -1;
    std::string temporary_path;
    std::string final_path;
};

// Creates the temporary file for `final_path` (only this process can have
// chosen its name); the failure names `final_path` and the reason.
Result<PendingFile> create_pending(const std::string& final_path);

// Closes and removes the temporary file.
void discard_pending(PendingFile& file);
