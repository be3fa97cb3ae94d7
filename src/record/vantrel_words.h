// What vantrel would make of the option words it is given, told before it
// runs: vantrel only warns about a word it cannot use and runs without it,
// and a saved run with options other than the ones meant is worse than none.
#pragma once

#include <string>
#include <vector>

// Why vantrel would not run `vantrel_words` (its program name not
// included) as written: a letter it does not know, -g or -m without its
// value, or words it would never read (after a word that is not an option,
// a lone "-" or "--"); empty when it reads every word.
std::string vantrel_words_refusal(const std::vector<std::string>& vantrel_words);
