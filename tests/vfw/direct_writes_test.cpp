// A capture file's writes past the page cache: whatever order the muxer and the header's patches
// write in, the file holds exactly what was written, and its frames never pass the page cache.
#include "vfw/files/direct_writes.h"
#include "vfw/support/capture_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <linux/magic.h>
#include <random>
#include <sys/mman.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace glimra::vfw::testing {
namespace {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The file and what it must hold, written side by side.
class Model {
  public:
    Model(DirectWrites& file) : file_(file) {}
    void Write(std::int64_t at, std::vector<std::uint8_t> bytes, std::size_t pieces = 1) {
        std::vector<iovec> parts;
        const std::size_t step = bytes.size() / pieces + 1;
        for (std::size_t i = 0; i < bytes.size(); i += step)
            parts.push_back({bytes.data() + i, std::min(step, bytes.size() - i)});
        ASSERT_EQ(file_.Write(at, parts.data(), parts.size()), std::int64_t(bytes.size()));
        if (bytes_.size() < at + bytes.size()) bytes_.resize(at + bytes.size());
        std::memcpy(bytes_.data() + at, bytes.data(), bytes.size());
    }
    void Put(std::int64_t at, std::uint32_t value) {
        std::uint8_t field[4];
        for (int i = 0; i < 4; ++i) field[i] = std::uint8_t(value >> (8 * i));
        ASSERT_TRUE(file_.Patch(at, field, sizeof field));
        std::memcpy(bytes_.data() + at, field, sizeof field);
    }
    void ExpectRead(std::int64_t at, std::size_t n) const {
        std::vector<std::uint8_t> got(n);
        ASSERT_TRUE(file_.ReadAt(at, got.data(), n)) << "at " << at;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), bytes_.begin() + at)) << "at " << at;
    }
    const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

  private:
    DirectWrites& file_;
    std::vector<std::uint8_t> bytes_;
};

std::vector<std::uint8_t> Noise(std::mt19937& random, std::size_t n) {
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes) b = std::uint8_t(random());
    return bytes;
}

bool OnPageCacheFileSystem(const std::string& path) {
    struct statfs fs {};
    return ::statfs(path.c_str(), &fs) == 0 && fs.f_type == TMPFS_MAGIC;
}

TEST(DirectWrites, TheFileHoldsWhatWasWrittenInAnyOrder) {
    ScratchDir dir;
    const std::string path = dir.File("body.bin");
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    std::mt19937 random(7);
    {
        DirectWrites file(fd);
        Model model(file);
        model.Write(0, Noise(random, 5678), 9); // a header, before the direct region
        ASSERT_TRUE(file.Begin(5678));
        EXPECT_TRUE(file.Direct());
        std::int64_t end = 5678;
        auto append = [&](std::size_t n, std::size_t pieces = 1) {
            model.Write(end, Noise(random, n), pieces);
            end += std::int64_t(n);
        };
        // Cases a capture meets: frames of any size across the header's last block, a flush
        // leaving a partial block gathered, a field patched in it and then written over by the
        // next whole block, a patch in the header and one far back, more than the gathering
        // holds at once, a jump ahead.
        append(3000, 3);
        append(70001);
        ASSERT_TRUE(file.Flush());
        model.Put(end - 6, 0x11223344);
        append(5000);
        model.Put(4, 0xaabbccdd);
        model.Write(9000, Noise(random, 10));
        append(DirectWrites::kGatherBytes + 12345, 40);
        model.ExpectRead(end - 100, 100);
        model.Write(end + 9999, Noise(random, 77));
        end += 9999 + 77;
        // Then at random, as a muxer and the header's thread might mix them.
        for (int i = 0; i < 300; ++i) {
            switch (random() % 6) {
            case 0:
            case 1: append(std::size_t(random() % 300000) + 1, std::size_t(random() % 4) + 1); break;
            case 2: model.Write(std::int64_t(random() % std::uint32_t(end - 16)), Noise(random, 16)); break;
            case 3: model.Put(std::int64_t(random() % std::uint32_t(end - 4)), std::uint32_t(random())); break;
            case 4: ASSERT_TRUE(file.Flush()); break;
            default: model.ExpectRead(std::int64_t(random() % std::uint32_t(end - 64)), 64); break;
            }
        }
        ASSERT_TRUE(file.End());
        EXPECT_FALSE(file.Direct());
        append(333); // after the end, through the page cache
        EXPECT_EQ(file.InFile(), end);
        const auto bytes = FileBytes(path);
        ASSERT_EQ(bytes.size(), model.Bytes().size());
        EXPECT_TRUE(bytes == model.Bytes()) << "the file differs from what was written";
    }
    ::close(fd);
}

// Which pages of the file's first `size` bytes are in the page cache.
std::vector<bool> CachedPages(int fd, std::int64_t size) {
    std::vector<bool> cached;
    void* map = ::mmap(nullptr, std::size_t(size), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return cached;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(std::size_t((size + page - 1) / page));
    if (::mincore(map, std::size_t(size), resident.data()) == 0)
        for (unsigned char r : resident) cached.push_back(r & 1);
    ::munmap(map, std::size_t(size));
    return cached;
}

// A file of a header written the usual way and then `body` bytes of frames, in pieces of 20000
// as a capture writes them, through `file`.
struct FramedFile {
    static constexpr std::int64_t kHeader = 3 * DirectWrites::kBlock;
    ScratchDir dir;
    std::string path = dir.File("body.bin");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::uint8_t> bytes;
    ~FramedFile() { ::close(fd); }

    // False when direct writes cannot be had here.
    bool Write(DirectWrites& file, std::int64_t body) {
        std::mt19937 random(3);
        bytes = Noise(random, std::size_t(kHeader + body));
        const iovec head{bytes.data(), std::size_t(kHeader)};
        if (file.Write(0, &head, 1) != kHeader || !file.Begin(kHeader)) return false;
        for (std::int64_t at = kHeader; at < kHeader + body; at += 20000) {
            const iovec part{bytes.data() + at, std::size_t(std::min<std::int64_t>(20000, kHeader + body - at))};
            if (file.Write(at, &part, 1) != std::int64_t(part.iov_len)) return false;
        }
        return file.End();
    }
    // Read last: reading fills the page cache.
    bool Holds() const { return FileBytes(path) == bytes; }
    // How many of the frames' pages from byte `from` to `to` are in the page cache.
    int Cached(std::int64_t from, std::int64_t to) const {
        const auto cached = CachedPages(fd, std::int64_t(bytes.size()));
        const long page = ::sysconf(_SC_PAGESIZE);
        int n = 0;
        for (std::int64_t i = from / page; i < to / page && i < std::int64_t(cached.size()); ++i)
            n += cached[std::size_t(i)];
        return n;
    }
};

// The frames reach the disk without passing the page cache: once flushed, none of their whole
// blocks is in memory, while the header written the usual way is.
TEST(DirectWrites, FramesLeaveNoPagesInTheCache) {
    FramedFile f;
    if (OnPageCacheFileSystem(f.dir.Path())) GTEST_SKIP() << "the scratch folder is in memory";
    ASSERT_GE(f.fd, 0);
    DirectWrites file(f.fd, std::chrono::hours(1)); // however slow the disk is meanwhile
    const std::int64_t body = 300 * DirectWrites::kBlock + 100;
    if (!f.Write(file, body)) GTEST_SKIP() << "this file system takes no direct writes";
    const std::int64_t end = FramedFile::kHeader + body;
    EXPECT_EQ(f.Cached(0, FramedFile::kHeader), int(FramedFile::kHeader / ::sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(f.Cached(FramedFile::kHeader, end), 0); // the partial last block is cached
    EXPECT_TRUE(f.Holds());
}

// A direct write slower than the bound sends the rest of the file through the page cache.
TEST(DirectWrites, ASlowWriteSendsTheRestThroughThePageCache) {
    FramedFile f;
    if (OnPageCacheFileSystem(f.dir.Path())) GTEST_SKIP() << "the scratch folder is in memory";
    ASSERT_GE(f.fd, 0);
    DirectWrites file(f.fd, std::chrono::nanoseconds(0)); // every write is too slow
    const std::int64_t body = 3 * DirectWrites::kFirstGather;
    ASSERT_TRUE(f.Write(file, body));
    EXPECT_FALSE(file.Direct());
    const std::int64_t first = FramedFile::kHeader + DirectWrites::kFirstGather;
    const long page = ::sysconf(_SC_PAGESIZE);
    EXPECT_EQ(f.Cached(FramedFile::kHeader, first), 0) << "the first write went past the cache";
    EXPECT_EQ(f.Cached(first, FramedFile::kHeader + body), int((FramedFile::kHeader + body - first) / page));
    EXPECT_TRUE(f.Holds());
}

} // namespace
} // namespace glimra::vfw::testing
