// The entry point of vantrel-latency; everything else lives in its library.
#include "latency/latency.h"

int main(int argc, char* argv[])
{
    return run_latency(argc, argv);
}
