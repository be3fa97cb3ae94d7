// The entry point of vantrel-record; everything else lives in its library.
// It alone ends the process, by the signal that stopped a recording if one did.
#include "record/child.h"
#include "record/record.h"

int main(int argc, char* argv[])
{
    const RecordExit end = run_record(argc, argv, SystemRoots{});
    if (end.stop_signal != 0) {
        end_by_signal(end.stop_signal);
    }
    return end.exit_status;
}
