// The names of the programs a recording runs and what their words ask.
// Pure: nothing is looked for or run here.
#include "record/programs.h"

#include <algorithm>

namespace {

// One row of names for a program; an empty choosing_word means that no word after NAME selects it.
struct ProgramNames {
    Program program;
    std::string_view file;
    std::string_view path_option;
    std::string_view choosing_word;
};

// The rows must stand in the order of the Program enumerators, because names_of uses the
// enumerator's value as the index: bandwidth is 2, the third row.
constexpr ProgramNames program_names[] = {
    {Program::vantrel, "vantrel", "--vantrel", ""},
    {Program::latency, "vantrel-latency", "--vantrel-latency", "--latency"},
    {Program::bandwidth, "vantrel-bandwidth", "--vantrel-bandwidth", "--bandwidth"},
};

const ProgramNames& names_of(Program program)
{
    return program_names[static_cast<std::size_t>(program)];
}

} // namespace

std::string_view program_file_name(Program program)
{
    return names_of(program).file;
}

std::string_view program_path_option(Program program)
{
    return names_of(program).path_option;
}

std::optional<Program> program_chosen_by(std::string_view word)
{
    for (const ProgramNames& names : program_names) {
        // Without the test for empty, an empty word on the command line would match vantrel's
        // empty choosing word.
        if (!names.choosing_word.empty() && word == names.choosing_word) {
            return names.program;
        }
    }
    return std::nullopt;
}

std::string_view program_choosing_word(Program program)
{
    return names_of(program).choosing_word;
}

bool runs_on_several_cpus(Program program, const std::vector<std::string>& words)
{
    // Both "--cores all" and "--cores=all" count, while a longer option that merely begins with
    // --cores does not. The value is not looked at, so "--cores 1" counts as well.
    return program == Program::bandwidth && std::any_of(words.begin(), words.end(), [](const std::string& word) {
               return word == cores_option || std::string_view(word).starts_with(std::string(cores_option) + "=");
           });
}

std::string companion_words_refusal(Program program, const std::vector<std::string>& words)
{
    for (const std::string& word : words) {
        // Words are compared whole and at every position, and the first match is the one named in
        // the refusal.
        if (word == "-h" || word == "--help" || word == "--version") {
            return "the options for " + std::string(program_file_name(program)) + " run no measurement: " + word
                + " prints text instead, which the recording would save as a run";
        }
    }
    return "";
}
