// Pictures written by the one PNG writer (base) and read back by the forge's reader.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/png.hpp"
#include "formats/png_io.hpp"

namespace dh::forge {
namespace {

namespace fs = std::filesystem;

class forge_Png : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::path(DH_BINARY_DIR) / "png_io_test";
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(forge_Png, RgbaAndRgbPicturesComeBackPixelForPixel) {
  // 3 x 2, every channel value different, one pixel half transparent.
  RGBAImage rgba{3, 2, {}};
  for (int i = 0; i < 3 * 2 * 4; ++i) rgba.Pixels.push_back(static_cast<uint8_t>(11 * i + 3));
  rgba.Pixels[7] = 128;
  const std::string rgbaPath = (dir_ / "rgba.png").string();
  ASSERT_TRUE(WritePNG(rgbaPath, rgba).ok());
  auto back = LoadPNG(rgbaPath);
  ASSERT_TRUE(back.ok()) << back.error().message;
  EXPECT_EQ(back->Width, 3);
  EXPECT_EQ(back->Height, 2);
  EXPECT_EQ(back->Pixels, rgba.Pixels);

  // Three bytes a pixel, as the screenshots are written: read back opaque.
  std::vector<uint8_t> rgb;
  for (int i = 0; i < 3 * 2 * 3; ++i) rgb.push_back(static_cast<uint8_t>(255 - 7 * i));
  const std::string rgbPath = (dir_ / "rgb.png").string();
  ASSERT_TRUE(base::WritePNG(rgbPath, 3, 2, 3, rgb).ok());
  back = LoadPNG(rgbPath);
  ASSERT_TRUE(back.ok()) << back.error().message;
  ASSERT_EQ(back->Pixels.size(), size_t{3 * 2 * 4});
  for (size_t p = 0; p < 6; ++p) {
    for (size_t c = 0; c < 3; ++c) EXPECT_EQ(back->Pixels[4 * p + c], rgb[3 * p + c]) << p << "," << c;
    EXPECT_EQ(back->Pixels[4 * p + 3], 255) << p;
  }
}

TEST_F(forge_Png, FailuresSayWhy) {
  const std::string missing = (dir_ / "no-such-folder" / "x.png").string();
  const std::vector<uint8_t> pixel = {1, 2, 3};
  const base::Status st = base::WritePNG(missing, 1, 1, 3, pixel);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.error().message, "No such file or directory");
  EXPECT_FALSE(fs::exists(missing));

  const base::Status forged = WritePNG(missing, RGBAImage{1, 1, {1, 2, 3, 4}});
  ASSERT_FALSE(forged.ok());
  EXPECT_EQ(forged.error().message, missing + ": cannot write PNG");

  // Fewer bytes than the size says: refused before anything is read past the end.
  EXPECT_FALSE(base::WritePNG((dir_ / "short.png").string(), 2, 2, 3, pixel).ok());
  EXPECT_FALSE(fs::exists(dir_ / "short.png"));
}

}  // namespace
}  // namespace dh::forge
