#pragma once

// Error texts of the local library that more than one place raises or matches (repositories,
// the command-line tool). UTF-8; make a QString with QString::fromUtf8.

namespace vantelo {

// + the pack's id
inline constexpr char kPackNotFound[] = "找不到舞段：";
// + the path of the source video
inline constexpr char kSourceVideoMissing[] = "源视频不存在：";
// The index file is there but cannot be read: every write is refused until a read succeeds.
inline constexpr char kLibraryUnreadable[] = "练习库读取失败，禁止覆盖原索引";

}  // namespace vantelo
