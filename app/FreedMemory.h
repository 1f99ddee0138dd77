#pragma once

// Hands the pages of freed heap blocks back to the system. The allocator returns only the free top of
// its heap by itself; what a read or a space frees in between stays resident until blocks of the same
// size are asked for again. Call it when a burst of work has ended and its memory is freed. The
// allocator walks its whole heap to do so: that runs on a thread of its own, never the caller's, and a
// call while one is under way is folded into it.
void returnFreedMemory();
