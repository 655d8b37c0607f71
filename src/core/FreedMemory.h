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
