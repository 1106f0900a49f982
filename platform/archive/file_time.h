// Entry times as the archive calls hand them out: FILETIME, 100 ns steps since
// 1601-01-01 UTC.
#pragma once

#include <cstdint>
#include <ctime>

namespace tarn::archive {

inline constexpr int64_t kFileTimeTicksPerSecond = 10'000'000;
// Seconds from 1601-01-01 to 1970-01-01.
inline constexpr int64_t kFileTimeEpochOffsetSeconds = 11'644'473'600;

// Seconds since 1601 beyond which a FILETIME overflows.
inline constexpr int64_t kFileTimeLastSecond = static_cast<int64_t>(UINT64_MAX / kFileTimeTicksPerSecond) - 1;

// 0 for times FILETIME cannot hold (before 1601, or past its end).
inline uint64_t fileTimeFromUnix(int64_t seconds, long nanoseconds)
{
    if (seconds < -kFileTimeEpochOffsetSeconds || seconds > kFileTimeLastSecond - kFileTimeEpochOffsetSeconds)
        return 0;
    if (nanoseconds < 0 || nanoseconds >= 1'000'000'000)
        nanoseconds = 0;
    const int64_t sinceFileTimeEpoch = seconds + kFileTimeEpochOffsetSeconds;
    return static_cast<uint64_t>(sinceFileTimeEpoch) * kFileTimeTicksPerSecond
        + static_cast<uint64_t>(nanoseconds / 100);
}

inline int64_t unixSecondsFromFileTime(uint64_t fileTime)
{
    return static_cast<int64_t>(fileTime / kFileTimeTicksPerSecond) - kFileTimeEpochOffsetSeconds;
}

} // namespace tarn::archive
