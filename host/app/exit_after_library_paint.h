#pragma once

// For the start-up benchmark only: ends the program once the library screen has painted its
// first cards (or its first-use panel), so that a whole-process timing measures the start up to
// the first useful frame. Switched on by the environment variable
// VANTELO_EXIT_AFTER_LIBRARY_PAINT=1; without it nothing is installed.

namespace vantelo {

// Installs the watcher on the application when the environment asks for it; answers whether it did.
bool installExitAfterLibraryPaintIfAsked();

}  // namespace vantelo
