#pragma once

// Runs the program: refuses to start beside another running copy, opens the first window (which opens
// the journal store) and runs the event loop. Returns the process's exit code.
int runApplication(int argc, char** argv);
