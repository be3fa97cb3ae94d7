// Reading long options word by word. It never looks past the word after
// the option, and never at a word it does not take.
#include "support/long_options.h"

LongOption long_option(std::string_view word, std::string_view name)
{
    if (word == name) {
        return {true, std::nullopt, 1};
    }
    if (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=') {
        return {true, std::string(word.substr(name.size() + 1)), 1};
    }
    return {};
}

LongOption long_option_with_value(std::string_view word, const std::string_view* next, std::string_view name)
{
    LongOption option = long_option(word, name);
    if (option.matched && !option.value && next != nullptr) {
        option.value = std::string(*next);
        option.words = 2;
    }
    return option;
}
