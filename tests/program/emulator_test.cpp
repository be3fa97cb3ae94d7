// That the tests run the built vantrel where it is meant to run: natively,
// or on a cross build inside the emulator. Never skipped.
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "common/emulator.h"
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
    int terminal = -1;
    const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
    ASSERT_GE(child, 0);
    if (child == 0) {
        exec_command(command);
    }
    std::string screen;
    for (int tries = 0; tries < 600 && screen.find("Gb per pass mode") == std::string::npos; ++tries) {
        pollfd ready{terminal, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t count = read(terminal, buffer, sizeof buffer);
        if (count <= 0) break;
        screen.append(buffer, static_cast<std::size_t>(count));
    }
    const std::string running = real_path("/proc/" + std::to_string(child) + "/exe");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(terminal);
    ASSERT_NE(screen.find("4095Gb per pass mode"), std::string::npos) << screen;
    EXPECT_EQ(running, real_path(command.front()));
    std::cout << program << " (ELF machine " << machine << ") ran as " << running << "\n";
}

} // namespace
