// The programs a recording runs: vantrel and its companions that measure
// latency and wide bandwidth, as the recorder's command line names them.
// Pure: it looks at words only.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Program { vantrel, latency, bandwidth };

// The program's file, found beside vantrel-record or on PATH: "vantrel",
// "vantrel-latency", "vantrel-bandwidth".
std::string_view program_file_name(Program program);

// The option that names the program's path: "--vantrel", "--vantrel-latency",
// "--vantrel-bandwidth".
std::string_view program_path_option(Program program);

// The word after NAME that makes the rest of the words the program's own:
// "--latency" or "--bandwidth"; vantrel's words need none.
std::optional<Program> program_chosen_by(std::string_view word);
std::string_view program_choosing_word(Program program);

// The option of vantrel-bandwidth that runs it on many CPUs at once.
inline constexpr std::string_view cores_option = "--cores";

// Whether the words run the program on several CPUs at once
// (vantrel-bandwidth --cores): it is then started on every CPU the
// recording may use, each of its threads pinning itself.
bool runs_on_several_cpus(Program program, const std::vector<std::string>& words);

// Why a companion's words cannot be recorded, or empty: -h, --help and
// --version make it print text instead of results.
std::string companion_words_refusal(Program program, const std::vector<std::string>& words);
