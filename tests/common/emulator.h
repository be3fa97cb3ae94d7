// The command that starts a program built here: on a cross build the
// emulator's words come first. Test support only; it never runs anything.
#pragma once

#include <string>
#include <vector>

// The emulator that runs the built programs, from the environment variable
// VANTREL_EMULATOR that CTest sets for every test: its words separated by
// spaces (e.g. "qemu-aarch64 -L /usr/aarch64-linux-gnu"), empty or unset on
// a native build.
std::vector<std::string> emulator_words();

// The words that start the built `program` with `arguments` on this machine.
// Every test that starts a built program starts it with these words.
std::vector<std::string> command_for(const std::string& program, const std::vector<std::string>& arguments = {});

// The same command as shell text, for tests that need a shell's redirection;
// the words are quoted.
std::string shell_command_for(const std::string& program, const std::vector<std::string>& arguments = {});
