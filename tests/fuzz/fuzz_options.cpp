// Fuzz target for command-line reading and value conversion, checked against
// a plain model of the rules; the model must never call the code it checks.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include <sanitizer/asan_interface.h>

#include "format/options.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VANTREL_FUZZ_POISONS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VANTREL_FUZZ_POISONS 1
#endif
#ifndef VANTREL_FUZZ_POISONS
#error "fuzz_options proves that words past the stop are never read by poisoning them: build it with -fsanitize=address"
#endif

namespace {

struct ModelReading {
    Options options;
    std::vector<std::string> diagnostics;
    int next_word = 1;
    int first_unseen = 1; // this word and all after it must never be read
    int help_word = 0; // the word whose h stopped reading, or 0
    std::size_t help_letter = 0; // the position of that h in its word
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// The conversion rules, counted out on the digits: past ten significant
// digits the value is out of range whatever they are, and up to ten fit in
// 64 bits, so no arithmetic can overflow.
std::int32_t model_value(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && std::string_view(" \t\n\v\f\r").find(text[at]) != std::string_view::npos) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    while (at < text.size() && text[at] == '0') {
        ++at;
    }
    std::size_t end = at;
    while (end < text.size() && is_digit(text[end])) {
        ++end;
    }
    const std::int64_t low = std::numeric_limits<std::int32_t>::min();
    const std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (end - at > 10) {
        return static_cast<std::int32_t>(negative ? low : high);
    }
    std::int64_t magnitude = 0;
    for (std::size_t k = at; k < end; ++k) {
        magnitude = magnitude * 10 + (text[k] - '0');
    }
    std::int64_t value = negative ? -magnitude : magnitude;
    value = value < low ? low : value > high ? high : value;
    return static_cast<std::int32_t>(value);
}

std::string model_diagnostic(const char* what, char letter)
{
    std::string line = what;
    line += " -- '";
    line += letter;
    line += "'";
    return line;
}

// The reading rules, word by word; words[0] is the program name.
ModelReading model_reading(const std::vector<std::string>& words)
{
    ModelReading model;
    const int count = static_cast<int>(words.size());
    int word = 1;
    while (word < count) {
        const std::string& text = words[static_cast<std::size_t>(word)];
        if (text.empty() || text[0] != '-' || text == "-") {
            // Looked at to decide that reading stops; nothing after it is.
            model.next_word = word;
            model.first_unseen = word + 1;
            return model;
        }
        ++word;
        if (text == "--") {
            model.next_word = word;
            model.first_unseen = word;
            return model;
        }
        for (std::size_t k = 1; k < text.size(); ++k) {
            const char letter = text[k];
            if (letter == 'h') {
                model.options.help = true;
                model.next_word = word;
                model.first_unseen = word;
                model.help_word = word - 1;
                model.help_letter = k;
                return model;
            }
            if (letter == 'g' || letter == 'm') {
                std::int32_t& value
                    = letter == 'g' ? model.options.gigabytes_per_pass : model.options.megabytes_per_array;
                if (k + 1 < text.size()) {
                    value = model_value(std::string_view(text).substr(k + 1));
                } else if (word < count) {
                    value = model_value(words[static_cast<std::size_t>(word)]);
                    ++word;
                } else {
                    model.diagnostics.push_back(model_diagnostic("option requires an argument", letter));
                    model.next_word = word;
                    model.first_unseen = word;
                    return model;
                }
                break; // the value took the rest of the word
            }
            if (letter == 'i') {
                model.options.fix_sweep = true;
            } else if (letter == 'f') {
                model.options.real_sweep = true;
            } else if (letter == 'e') {
                model.options.fix_flow = true;
            } else if (letter == 'p') {
                model.options.real_flow = true;
            } else {
                model.diagnostics.push_back(model_diagnostic("invalid option", letter));
            }
        }
    }
    model.next_word = word;
    model.first_unseen = word;
    return model;
}

std::vector<std::string> split_words(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> words{"vantrel"};
    std::size_t start = 0;
    for (std::size_t k = 0; k < size; ++k) {
        if (data[k] == 0) {
            words.emplace_back(reinterpret_cast<const char*>(data + start), k - start);
            start = k + 1;
        }
    }
    if (start < size) {
        words.emplace_back(reinterpret_cast<const char*>(data + start), size - start);
    }
    return words;
}

std::string shown(std::string_view text)
{
    std::string out;
    const std::size_t most = 40;
    for (std::size_t k = 0; k < text.size() && k < most; ++k) {
        const auto byte = static_cast<unsigned char>(text[k]);
        if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
            out += static_cast<char>(byte);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    if (text.size() > most) {
        out += "...(" + std::to_string(text.size()) + " bytes)";
    }
    return out;
}

[[noreturn]] void fail_with(const std::vector<std::string>& words, const std::string& message)
{
    std::fprintf(stderr, "fuzz_options: %s\nwords:", message.c_str());
    for (const std::string& word : words) {
        std::fprintf(stderr, " [%s]", shown(word).c_str());
    }
    std::fprintf(stderr, "\n");
    std::abort();
}

[[noreturn]] void fail(const std::vector<std::string>& words, const char* what, long long got, long long want)
{
    fail_with(words, std::string(what) + ": got " + std::to_string(got) + ", the rules give " + std::to_string(want));
}

void check_value(const std::vector<std::string>& words, const char* text)
{
    const std::int32_t got = convert_value(text);
    const std::int32_t want = model_value(text);
    if (got != want) {
        fail(words, ("convert_value of [" + shown(text) + "]").c_str(), got, want);
    }
}

void check_reading(const std::vector<std::string>& words, const OptionReading& got, const ModelReading& want)
{
    const Options& a = got.options;
    const Options& b = want.options;
    if (a.gigabytes_per_pass != b.gigabytes_per_pass) {
        fail(words, "gigabytes per pass", a.gigabytes_per_pass, b.gigabytes_per_pass);
    }
    if (a.megabytes_per_array != b.megabytes_per_array) {
        fail(words, "megabytes per array", a.megabytes_per_array, b.megabytes_per_array);
    }
    if (a.fix_sweep != b.fix_sweep) {
        fail(words, "-i chosen", a.fix_sweep, b.fix_sweep);
    }
    if (a.real_sweep != b.real_sweep) {
        fail(words, "-f chosen", a.real_sweep, b.real_sweep);
    }
    if (a.fix_flow != b.fix_flow) {
        fail(words, "-e chosen", a.fix_flow, b.fix_flow);
    }
    if (a.real_flow != b.real_flow) {
        fail(words, "-p chosen", a.real_flow, b.real_flow);
    }
    if (a.help != b.help) {
        fail(words, "help", a.help, b.help);
    }
    if (got.next_word != want.next_word) {
        fail(words, "next word", got.next_word, want.next_word);
    }
    if (got.diagnostics.size() != want.diagnostics.size()) {
        fail(words, "number of diagnostics", static_cast<long long>(got.diagnostics.size()),
             static_cast<long long>(want.diagnostics.size()));
    }
    for (std::size_t k = 0; k < got.diagnostics.size(); ++k) {
        if (got.diagnostics[k] != want.diagnostics[k]) {
            fail_with(words,
                      "diagnostic " + std::to_string(k + 1) + ": got [" + shown(got.diagnostics[k])
                          + "], the rules give [" + shown(want.diagnostics[k]) + "]");
        }
    }
}

} // namespace

// The input is a list of words, each ended by a NUL byte (a last word may
// lack its NUL), placed after the program name. Every word gets its own heap
// block of exactly its length plus the terminator, so a read past a word's
// end is an AddressSanitizer finding. Before reading, the model's stop point
// decides what must never be looked at, and that memory is poisoned: the
// program name, every word after the stop, their slots in the word array
// (the closing null slot included) and the letters after an h.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<std::string> words = split_words(data, size);
    const std::size_t count = words.size();

    // The word array as a program receives it: one block per word and a
    // closing null slot.
    auto* const slots = static_cast<const char**>(std::malloc((count + 1) * sizeof(const char*)));
    std::vector<char*> blocks(count);
    for (std::size_t k = 0; k < count; ++k) {
        blocks[k] = static_cast<char*>(std::malloc(words[k].size() + 1));
        std::memcpy(blocks[k], words[k].c_str(), words[k].size() + 1);
        slots[k] = blocks[k];
    }
    slots[count] = nullptr;

    for (std::size_t k = 0; k < count; ++k) {
        check_value(words, blocks[k]);
    }

    const ModelReading model = model_reading(words);
    const auto first_unseen = static_cast<std::size_t>(model.first_unseen);
    ASAN_POISON_MEMORY_REGION(blocks[0], words[0].size() + 1);
    ASAN_POISON_MEMORY_REGION(&slots[0], sizeof(const char*));
    for (std::size_t k = first_unseen; k < count; ++k) {
        ASAN_POISON_MEMORY_REGION(blocks[k], words[k].size() + 1);
    }
    ASAN_POISON_MEMORY_REGION(&slots[first_unseen], (count + 1 - first_unseen) * sizeof(const char*));
    const auto help_word = static_cast<std::size_t>(model.help_word);
    if (help_word != 0) {
        const std::size_t after_h = model.help_letter + 1;
        ASAN_POISON_MEMORY_REGION(blocks[help_word] + after_h, words[help_word].size() + 1 - after_h);
    }

    const OptionReading reading = read_options(static_cast<int>(count), slots);

    ASAN_UNPOISON_MEMORY_REGION(slots, (count + 1) * sizeof(const char*));
    for (std::size_t k = 0; k < count; ++k) {
        ASAN_UNPOISON_MEMORY_REGION(blocks[k], words[k].size() + 1);
        std::free(blocks[k]);
    }
    std::free(static_cast<void*>(slots));

    check_reading(words, reading, model);
    return 0;
}
