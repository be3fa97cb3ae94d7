// The record's own facts for the machine file: the cache type as sysfs
// names it and the run's date.
#include <gtest/gtest.h>

#include "record/machine.h"

namespace {

TEST(CacheType, FromTheWordSysfsGives)
{
    EXPECT_EQ(cache_type_from_sysfs("Data"), CacheType::data);
    EXPECT_EQ(cache_type_from_sysfs("Instruction"), CacheType::instruction);
    EXPECT_EQ(cache_type_from_sysfs("Unified"), CacheType::unified);
    for (const char* other : {"", "data", "Data\n", "Trace"}) {
        EXPECT_EQ(cache_type_from_sysfs(other), std::nullopt) << other;
    }
}

TEST(RunDate, IsUtcInIso8601)
{
    EXPECT_EQ(utc_date_text(1797924947), "2026-12-22T07:35:47Z");
}

} // namespace
