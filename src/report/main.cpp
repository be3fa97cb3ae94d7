// The entry point of vantrel-report; everything else lives in its library.
// It only hands the command line over.
#include "report/command.h"

int main(int argc, char* argv[])
{
    return run_report(argc, argv);
}
