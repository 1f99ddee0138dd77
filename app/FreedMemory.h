#pragma once

// Hands the pages of freed heap blocks back to the system. The allocator returns only the free top of
// its heap by itself; what a read or a space frees in between stays resident until blocks of the same
// size are asked for again. Call it when a burst of work has ended and its memory is freed.
void returnFreedMemory();
