// The names of the files a recording saves, NAME-K.txt and NAME-K.machine,
// and the search for one already taken. It creates and renames nothing.
#pragma once

#include <cstdint>
#include <string>

#include "support/pending_file.h"

std::string saved_output_path(const std::string& name, std::uint32_t run);
std::string saved_machine_path(const std::string& name, std::uint32_t run);

// The first of NAME-1.txt, NAME-1.machine, ... NAME-N.machine that
// exists, or empty.
std::string first_existing_saved_file(const std::string& name, std::uint32_t runs);
