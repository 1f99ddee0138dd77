#pragma once

// Starts the program: the application object, its window and the event loop.
int runApplication(int argc, char** argv);
