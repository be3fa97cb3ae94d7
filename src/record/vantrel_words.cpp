// Reading vantrel's words as vantrel reads them, to refuse what it would
// only warn about or pass over. Pure: it never starts vantrel.
#include "record/vantrel_words.h"

#include "format/options.h"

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
