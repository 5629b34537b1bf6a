#pragma once

namespace vantelo {

// Before the QApplication exists: where players render with OpenGL (a GPU is there, or OpenGL
// is forced), lets them render into textures that all views can show (shared OpenGL contexts).
// Needs nothing of the player itself, so the program calls it before the player is loaded.
void prepareVideoPlayerApplication();

}  // namespace vantelo
