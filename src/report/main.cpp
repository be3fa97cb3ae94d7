// The entry point of vantrel-report; everything else lives in its library.
// It only hands the command line over.
#include <string>
#include <vector>

#include "report/baseline_command.h"
#include "report/command.h"

int main(int argc, char* argv[])
{
    if (const std::vector<std::string> words(argv, argv + argc); is_baseline_command(words)) {
        return run_baseline(words);
    }
    return run_report(argc, argv);
}
