#include "content/watch.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "content/build.hpp"

namespace dh::forge {

namespace fs = std::filesystem;

namespace {

// Every file of the content folder with its time and size, so that a save is seen even when the
// time does not move (two saves within the file system's clock step change the size, mostly).
using Snapshot = std::map<std::string, std::pair<fs::file_time_type, std::uintmax_t>>;

Snapshot snapshot(const fs::path& dir) {
  Snapshot s;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    std::error_code e1, e2;
    const auto time = it->last_write_time(e1);
    const auto size = it->file_size(e2);
    if (!e1 && !e2) s[it->path().string()] = {time, size};
  }
  return s;
}

}  // namespace

int WatchCommand(const WatchOptions& o) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto interval = std::chrono::duration<double>(o.intervalSeconds);
  Snapshot last = snapshot(o.contentDir);
  std::printf("watching %s: building into %s\n", o.contentDir.c_str(), o.outDir.c_str());
  std::fflush(stdout);
  int status = BuildCommand({o.contentDir, o.outDir});
  std::fflush(stdout);
  std::fflush(stderr);
  while (o.timeoutSeconds <= 0 || std::chrono::duration<double>(Clock::now() - start).count() < o.timeoutSeconds) {
    std::this_thread::sleep_for(interval);
    Snapshot now = snapshot(o.contentDir);
    if (now == last) continue;
    for (const auto& [file, stamp] : now)
      if (auto it = last.find(file); it == last.end() || it->second != stamp) std::printf("changed %s\n", file.c_str());
    for (const auto& [file, stamp] : last)
      if (!now.count(file)) std::printf("removed %s\n", file.c_str());
    last = std::move(now);
    // An editor may still be writing: the build reads what is there once the times stand still.
    std::this_thread::sleep_for(interval);
    last = snapshot(o.contentDir);
    status = BuildCommand({o.contentDir, o.outDir});
    std::fflush(stdout);
    std::fflush(stderr);
  }
  return status;
}

}  // namespace dh::forge
