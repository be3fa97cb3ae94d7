// vantrel-bandwidth's entry point: the words of its command line handed to
// run_bandwidth, whose status it exits with. Nothing else.
#include <string>
#include <vector>

#include "bandwidth/run.h"

int main(int count, char** words)
{
    return run_bandwidth(std::vector<std::string>(words + 1, words + count));
}
