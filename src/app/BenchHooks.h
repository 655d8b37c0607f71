#pragma once

class WindowController;

// Hidden measuring hooks for bench/bench_window, off unless their environment
// variable is set; they print one "qiro-bench:" line each to stderr.
//  QIRO_BENCH_SHEET_CYCLES=N  once the gallery has drawn, opens and closes the
//                             rules, settings and social sheets once to warm
//                             up, then N times, and prints the resident
//                             memory before and after the N cycles (kB);
//                             QIRO_BENCH_SHEETS=rules,settings,social picks
//                             some of the sheets;
//                             QIRO_BENCH_SHEET_SETTLE_MS=MS waits MS after
//                             the first frame before the warm-up;
//                             QIRO_BENCH_SHEET_HOLD=1 then holds the hero's
//                             slide show (as while hovered) for the cycles.
//  QIRO_BENCH_HEARTBEAT=MS    from the start of the event loop on, for MS
//                             milliseconds, a 5 ms timer on the GUI thread;
//                             prints the longest gap between its turns;
//                             QIRO_BENCH_PAUSES=MS also prints each gap of
//                             at least MS with the time it ended.
//  QIRO_BENCH_WHOLE_FRAME=1   prints "whole-frame" once the gallery has drawn
//                             the frame with its first cards (its first frame
//                             comes before them).
namespace BenchHooks {

void start(WindowController &windows);

// VmRSS of this process in kB (0 where /proc cannot tell).
long residentKilobytes();

} // namespace BenchHooks
