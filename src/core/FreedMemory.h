#pragma once

// Gives the free pages of the C heaps back to the system. The allocator
// keeps what a large piece of work freed (a decoded catalog, pictures let go,
// a closed window's render thread) for the rest of the run otherwise; each
// thread that allocates much grows a heap of its own, and every heap is
// trimmed. It walks all the heaps, so it takes a moment: call it on a worker
// thread, or `releaseFreedMemorySoon` from the interface's thread.
void releaseFreedMemory();

// The same on a thread of the global pool.
void releaseFreedMemorySoon();

// Blocks of at least kSeparateBlockBytes (a decoded picture of a hero's
// size, and what decoding and scaling it passes through) are given mappings
// of their own, which go back to the system the moment they are freed;
// smaller ones keep coming from the heaps. Without it the allocator raises
// that bound by itself after the first large block is freed, and from then
// on every picture is carved out of the decoding threads' heaps, whose free
// space stays with the process. Call it once, first thing in main.
void mapLargeBlocksApart();
constexpr int kSeparateBlockBytes = 1024 * 1024;
