// The entry point of vantrel-record; everything else lives in its library.
// It alone ends the process, by the signal that stopped a recording if one did.
#include <string>
#include <vector>

#include "record/check.h"
#include "record/check_options.h"
#include "record/child.h"
#include "record/record.h"

int main(int argc, char* argv[])
{
    // The node check is a command of its own, with options of its own.
    if (const std::vector<std::string> words(argv, argv + argc); is_check_command(words)) {
        return run_check(words);
    }
    const RecordExit end = run_record(argc, argv, SystemRoots{});
    if (end.stop_signal != 0) {
        end_by_signal(end.stop_signal);
    }
    return end.exit_status;
}
