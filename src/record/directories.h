// Making the directory a recording's NAME lies in, as mkdir -p does, so
// that "vantrel-record runs/box" works where runs/ does not exist yet.
#pragma once

#include <string>

#include "support/result.h"

// Makes every missing directory of the path before NAME's last slash; a
// NAME without one is in the current directory, which exists.
Outcome make_directories_for(const std::string& name);
