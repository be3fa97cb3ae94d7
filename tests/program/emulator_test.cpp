// That the tests run the built vantrel where it is meant to run: natively,
// or on a cross build inside the emulator. Never skipped.
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "program/run_program.h"

namespace {

// The ELF machine number of an executable (62 x86-64, 183 aarch64), or -1.
int elf_machine(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char header[20] = {};
    if (!file.read(reinterpret_cast<char*>(header), sizeof header) || header[0] != 0x7f || header[1] != 'E') return -1;
    return header[5] == 1 ? header[18] | header[19] << 8 : header[18] << 8 | header[19];
}

std::string real_path(const std::string& path)
{
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? resolved : path;
}

TEST(Emulator, TheProgramRunsInsideTheEmulatorOfACrossBuild)
{
    // A cross build's tests are given its emulator; a native build's none.
    EXPECT_EQ(!emulator_words().empty(), VANTREL_CROSS_BUILD != 0);
    // The program is built for the machine this test runs as (under the
    // emulator, /proc/self/exe is the emulated test itself).
    const std::string program = program_command({}).back();
    const int machine = elf_machine(program);
    EXPECT_EQ(machine, elf_machine("/proc/self/exe"));

    // While the program runs, the process the kernel sees is the emulator on
    // a cross build, the program itself natively.
    const std::vector<std::string> command = program_command({"-i", "-m1", "-g4095"});
    RunSetup console;
    console.output = Sink::terminal;
    Child child = start_child(command, console);
    read_output(child, std::chrono::seconds(60), "Gb per pass mode");
    const std::string running = real_path("/proc/" + std::to_string(child.pid) + "/exe");
    kill(child.pid, SIGKILL);
    const std::string screen = finish_child(child).out;
    ASSERT_NE(screen.find("4095Gb per pass mode"), std::string::npos) << screen;
    EXPECT_EQ(running, real_path(command.front()));
    std::cout << program << " (ELF machine " << machine << ") ran as " << running << "\n";
}

} // namespace
