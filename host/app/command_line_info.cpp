/*
 * Scans the arguments from left to right and answers the first information option it meets, so
 * "--help --version" prints only the help.
 */
#include "app/command_line_info.h"

#include <cstdio>
#include <cstring>

namespace vantelo {

namespace {

constexpr const char* kHelp =
    "用法：vantelo [--help] [--version]\n"
    "Vantelo：在自己的电脑上跟着视频学舞（练习 · 复盘）。练习库在“文档/vantelo”，不上传任何内容。\n"
    "\n"
    "  --help     显示本说明并退出\n"
    "  --version  显示版本并退出\n"
    "\n"
    "命令行工具：vantelo-cli --help\n";

}  // namespace

std::optional<int> answerInformationOptions(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("Vantelo %s (build %s)\n", VANTELO_VERSION, VANTELO_BUILD);
      return 0;
    }
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  // Reached with no arguments or only unrecognised ones, which are passed over without an error.
  return std::nullopt;
}

}  // namespace vantelo
