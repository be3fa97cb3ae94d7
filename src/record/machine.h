// The record's own facts for the machine file (its form is
// format/machine_file.h): the cache type and the run's date. Pure.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "format/machine_file.h"

// The type of a cache as its sysfs directory names it: "Data",
// "Instruction" or "Unified"; nothing for another word.
std::optional<CacheType> cache_type_from_sysfs(const std::string& text);

// A time as UTC in ISO 8601: 2026-12-22T07:35:47Z.
std::string utc_date_text(std::int64_t seconds_since_epoch);
