// vantrel-latency's run: options, machine facts, the header, then every
// block of every chosen page mode, one result line each.
#pragma once

// The whole program; gives its exit status.
int run_latency(int count, const char* const words[]);
