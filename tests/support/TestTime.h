#pragma once

// Time limits of the tests' waits for other processes. A sanitized build runs
// several times slower, so tests/CMakeLists.txt sets QIRO_TEST_TIME_SCALE above
// 1 there; in a plain build the limits stay as written.
#ifndef QIRO_TEST_TIME_SCALE
#define QIRO_TEST_TIME_SCALE 1
#endif

inline constexpr int kTestTimeScale = QIRO_TEST_TIME_SCALE;

// A limit of `ms` milliseconds, scaled for the build.
constexpr int scaledMs(int ms)
{
    return ms * kTestTimeScale;
}
