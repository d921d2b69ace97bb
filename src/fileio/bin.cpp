/*
 * Turns an archive's offset table into a list of items, decodes single items into a picture with
 * an optional mask, and walks files of back-to-back TIM images. LoadBINFile builds the index once.
 * ExtractRoomBackground then takes that index with the same path, reopens the file and trusts the
 * recorded length as its bound, so the index must belong to an unchanged file. LoadTIMImages needs
 * no index, since each decoded image tells where the next begins.
 */
#include "fileio/bin.hpp"

#include "base/log.hpp"
#include "fileio/streamreader.hpp"

namespace dh::fileio {

base::Result<std::vector<ImageFile>> LoadBIN(const Window& source, int64_t length) {
  StreamReader reader(source.Sub(0, length));
  const int64_t dataLength = reader.GetWindow().Length();

  uint32_t first = 0;
  DH_TRY(reader.ReadData(first));
  // The first item follows the table directly, so its offset is also the table's size in bytes: a
  // first offset of 16 means 4 entries, 3 of them still to read. A first offset of 0 reads no more
  // and leaves one item covering all the data.
  std::vector<uint32_t> offsets{first};
  // The count comes from the file: the list only grows by entries that are really there.
  const uint32_t count = first / 4;
  for (uint32_t i = 1; i < count; ++i) {
    uint32_t offset = 0;
    DH_TRY(reader.ReadData(offset));
    // Dropping a zero moves later items down, so an item's index can be lower than its slot in the
    // table.
    if (offset != 0) offsets.push_back(offset);
  }

  std::vector<ImageFile> index(offsets.size());
  for (size_t i = 0; i < offsets.size(); ++i) {
    index[i].Offset = offsets[i];
    // With 300 bytes of data, offsets 16, 100, 100 give lengths 84, 0 and 200.
    const uint32_t end = i + 1 < offsets.size() ? offsets[i + 1] : static_cast<uint32_t>(dataLength);
    index[i].Length = end - offsets[i];
  }
  return index;
}

namespace {

// Folds every open failure into null, so each caller can word its own missing-file error.
std::shared_ptr<const ByteSource> openOrNull(const std::string& path) {
  auto f = FileSource::Open(path);
  if (!f) return nullptr;
  return std::move(*f);
}

}  // namespace

base::Result<BinOutput> LoadBINFile(const std::string& path) {
  auto file = openOrNull(path);
  if (!file) return base::MissingFile("Load BIN file failed. BIN file doesn't exist: " + path);
  BinOutput out;
  out.FileLength = file->Size();
  auto index = LoadBIN(Window(file, 0, out.FileLength), out.FileLength);
  if (!index) return index.error().Ending().In(path);
  out.ImagesIndex = std::move(*index);
  return out;
}

base::Result<std::optional<RoomImageOutput>> ExtractRoomBackground(const std::string& path, const BinOutput& bin,
                                                                   int entry) {
  using base::Unrecoverable;
  auto file = openOrNull(path);
  if (!file) return base::MissingFile("Room BIN file doesn't exist: " + path);
  if (entry < 0 || static_cast<size_t>(entry) >= bin.ImagesIndex.size()) {
    return Unrecoverable(
        fmt::format("Room BIN entry {} is out of range: {} holds {} entries", entry, path, bin.ImagesIndex.size()));
  }
  const ImageFile item = bin.ImagesIndex[entry];
  // Tested before the offset: a last item that starts exactly at the archive's end has length 0
  // and counts as empty, not as out of range.
  if (item.Length == 0) {
    base::WarnStdout(base::Channel::Files, "Room has no data");
    return std::optional<RoomImageOutput>();
  }
  // Offsets come from the file and can point anywhere; the window never reaches past the end.
  if (int64_t{item.Offset} >= bin.FileLength) {
    return Unrecoverable(fmt::format("Room BIN entry {} of {} starts at offset {}, past the end of the archive ({} bytes)",
                                 entry, path, item.Offset, bin.FileLength));
  }
  Window archive(file, 0, bin.FileLength);
  auto adt = LoadADTStream(archive.Sub(item.Offset, item.Length));
  // The decoder's read errors are worded here; one it gives up on for good keeps its own words.
  if (!adt) {
    return adt.error().Complete() ? adt.error()
                                  : Unrecoverable(fmt::format("Room BIN entry {} of {} could not be decoded: {}", entry,
                                                          path, adt.error().Describe()));
  }

  RoomImageOutput out;
  out.BackgroundImage = std::move(*adt);
  const auto& raw = out.BackgroundImage.RawData;
  const auto rawSize = static_cast<int64_t>(raw.size());
  // Without a whole picture there is no telling where the mask would begin.
  if (rawSize < kADTPictureBytes) {
    return Unrecoverable(
        fmt::format("Room BIN entry {} of {} decodes to {} bytes, fewer than a 320x240 picture", entry, path, rawSize));
  }
  // Exactly 163,840 bytes is a picture alone; more means a mask follows.
  if (rawSize == kADTPictureBytes) return std::optional<RoomImageOutput>(std::move(out));

  std::vector<uint8_t> tail(raw.begin() + kADTPictureBytes, raw.end());
  // Taken before the bytes are moved into the window, after which tail's size can't be relied on.
  const auto tailSize = static_cast<int64_t>(tail.size());
  auto mask = LoadTIMStream(Window::FromBytes(std::move(tail)), tailSize);
  if (!mask) return mask.error().Ending().In(fmt::format("entry {} mask", entry)).In(path);
  out.ImageMask = std::move(*mask);
  return std::optional<RoomImageOutput>(std::move(out));
}

base::Result<std::vector<TIMOutput>> LoadTIMImages(const std::string& path) {
  auto file = openOrNull(path);
  if (!file) return base::MissingFile("Failed to load TIM images. BIN file doesn't exist" + path);
  const int64_t size = file->Size();
  Window whole(file, 0, size);
  std::vector<TIMOutput> images;
  // Every image is at least 32 bytes long, so the walk always moves on.
  for (int64_t p = 0; p < size;) {
    auto tim = LoadTIMStream(whole.Sub(p, size), size);
    // One bad image fails the whole load; the number reported is the count decoded before it, so
    // it starts from 0.
    if (!tim) return tim.error().Ending().In(fmt::format("image {}", images.size())).In(path);
    p += tim->NumBytes;
    images.push_back(std::move(*tim));
  }
  return images;
}

}  // namespace dh::fileio
