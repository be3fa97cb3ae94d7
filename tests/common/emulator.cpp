// The command that starts a program built here: on a cross build the
// emulator's words come first. Test support only; it never runs anything.
#include "common/emulator.h"

#include <cstdlib>
#include <sstream>

std::vector<std::string> emulator_words()
{
    std::vector<std::string> words;
    const char* text = std::getenv("VANTREL_EMULATOR");
    std::istringstream split(text != nullptr ? text : "");
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    return words;
}

std::vector<std::string> command_for(const std::string& program, const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = emulator_words();
    words.push_back(program);
    words.insert(words.end(), arguments.begin(), arguments.end());
    return words;
}

std::string shell_command_for(const std::string& program, const std::vector<std::string>& arguments)
{
    std::string text;
    for (const std::string& word : command_for(program, arguments)) {
        // Single quotes keep every byte but the single quote itself.
        std::string quoted = "'";
        for (const char c : word) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        text += (text.empty() ? "" : " ") + quoted + "'";
    }
    return text;
}
