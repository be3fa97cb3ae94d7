// Filling a message of the table with what varies. Pure: it never writes
// the message anywhere.
#include "record/messages.h"

#include <cstddef>

std::string say(Said said, const std::vector<std::string>& slots)
{
    const std::string_view words = message_table[static_cast<std::size_t>(said)].words;
    std::string text;
    for (std::size_t at = 0; at < words.size(); ++at) {
        // A slot is one digit between braces: no message has ten.
        if (words[at] == '{' && at + 2 < words.size() && words[at + 2] == '}' && words[at + 1] >= '1'
            && words[at + 1] <= '9') {
            const auto slot = static_cast<std::size_t>(words[at + 1] - '1');
            if (slot < slots.size()) {
                text += slots[slot];
            }
            at += 2;
        } else {
            text += words[at];
        }
    }
    return text;
}
