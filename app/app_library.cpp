// The application library's own translation unit: its areas are linked in whole.
namespace vantelo {
const char* appLibraryName() { return "vantelo_app"; }
}  // namespace vantelo
