#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "fileio/source.hpp"

namespace dh::fileio {
namespace {

// The file source's read-ahead must hand out exactly what the file holds, wherever a read starts
// and ends relative to the bytes it holds: inside, across its end, past the end of the file.
TEST(fileio_FileSource, ReadsMatchTheFileAcrossTheReadAheadBuffer) {
  std::vector<uint8_t> bytes(200 * 1024 + 37);
  std::mt19937 random(7);
  for (auto& b : bytes) b = static_cast<uint8_t>(random());
  const auto path = std::filesystem::temp_directory_path() / ("dh_source_test_" + std::to_string(::getpid()));
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());

  auto file = FileSource::Open(path.string());
  ASSERT_TRUE(file);
  MemorySource memory(bytes);
  struct Read {
    int64_t offset;
    size_t n;
  };
  const int64_t size = static_cast<int64_t>(bytes.size());
  std::vector<Read> reads = {{0, 4},          {2, 8},          {65530, 12},     {65536, 1},  {3, 65536},
                             {size - 5, 16},  {size - 1, 1},   {size, 4},       {size + 9, 4}, {100, 150000},
                             {131070, 70000}, {65535, 65535},  {1000, 0},       {-1, 4}};
  for (int i = 0; i < 2000; ++i) reads.push_back({static_cast<int64_t>(random() % (size + 10)), random() % 300});
  for (const Read& r : reads) {
    std::vector<uint8_t> got(r.n + 1, 0xAA), want(r.n + 1, 0xAA);
    const size_t gotN = (*file)->ReadAt(got.data(), r.n, r.offset);
    const size_t wantN = memory.ReadAt(want.data(), r.n, r.offset);
    ASSERT_EQ(gotN, wantN) << "offset " << r.offset << " n " << r.n;
    ASSERT_EQ(got, want) << "offset " << r.offset << " n " << r.n;
  }
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace dh::fileio
