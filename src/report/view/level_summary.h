// The per-level summary of every program among the inputs side by side:
// vantrel's scalar stores and loads, the wide bandwidth and the latency of
// each level, each named by what it measures. Pure: returns text only.
#pragma once

#include <string>
#include <vector>

#include "report/model/companion_comparison.h"
#include "report/model/comparison.h"

// For each series position ([1], [2], ...) and each level of its machine, a
// row per figure any program gives there. `vantrel` may be null; empty text
// when fewer than two programs have levels.
std::string family_levels_text(const Comparison* vantrel, const std::vector<CompanionComparison>& companions);
