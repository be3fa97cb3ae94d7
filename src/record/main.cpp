// The entry point of vantrel-record; everything else lives in its library.
#include "record/record.h"

int main(int argc, char* argv[])
{
    return run_record(argc, argv);
}
