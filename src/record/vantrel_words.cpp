// Reading vantrel's words as vantrel reads them, to refuse what it would
// only warn about or pass over. Pure: it never starts vantrel.
#include "record/vantrel_words.h"

#include <tuple>

#include "format/options.h"

namespace {

// Digits and nothing else, as vantrel reads a value typed as meant.
bool is_whole_number(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::string vantrel_words_refusal(const std::vector<std::string>& vantrel_words)
{
    std::vector<std::string> words{"vantrel"};
    words.insert(words.end(), vantrel_words.begin(), vantrel_words.end());
    const OptionReading reading = read_option_words(words);
    const std::string not_asked_for = ", and the run would not be the one asked for";
    if (!reading.diagnostics.empty()) {
        // vantrel's own words, which its error reporter puts after its
        // name: "invalid option -- 'x'".
        std::string said;
        for (const std::string& diagnostic : reading.diagnostics) {
            said += (said.empty() ? "" : "; ") + diagnostic;
        }
        return "vantrel would only warn (" + said + ") and run without it" + not_asked_for;
    }
    // vantrel reads "-g O", "-m x" or "-g ''" as 0, and "-m 8x" as 8, without
    // a word: the run would move nothing, or not what was typed.
    for (const auto& [letter, given, text] :
         {std::tuple{'g', reading.options.gigabytes_given, reading.options.gigabytes_text},
          std::tuple{'m', reading.options.megabytes_given, reading.options.megabytes_text}}) {
        if (given && !is_whole_number(text)) {
            return std::string("vantrel would read \"-") + letter + " " + text + "\" as -" + letter + " "
                + std::to_string(convert_value(text.c_str())) + ": give -" + letter + " a whole number";
        }
    }
    const auto next = static_cast<std::size_t>(reading.next_word);
    if (reading.options.help || next >= words.size()) {
        return "";
    }
    const std::string unread = words[next];
    const std::string end = std::string(words[next - 1]) == "--" ? "at \"--\""
        : unread == "-"                                          ? "at a lone \"-\""
                                                                 : "at the first word that is not an option";
    return "vantrel would pass over \"" + unread + "\" and every word after it (its options end " + end + ")"
        + not_asked_for;
}
