// The record's own facts for the machine file: the cache type as sysfs
// names it and the run's date. Pure: nothing is opened or asked for.
#include "record/machine.h"

#include <ctime>
#include <string_view>
#include <utility>

std::optional<CacheType> cache_type_from_sysfs(const std::string& text)
{
    const std::pair<std::string_view, CacheType> types[]
        = {{"Data", CacheType::data}, {"Instruction", CacheType::instruction}, {"Unified", CacheType::unified}};
    for (const auto& [word, type] : types) {
        if (text == word) {
            return type;
        }
    }
    return std::nullopt;
}

std::string utc_date_text(std::int64_t seconds_since_epoch)
{
    const auto seconds = static_cast<std::time_t>(seconds_since_epoch);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) == nullptr) {
        return "";
    }
    char text[64];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text, length);
}
