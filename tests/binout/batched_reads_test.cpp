// Batched reads against the file's bytes, each way they can go to the system.
#include "binout/batched_reads.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "binout/diskfile.h"
#include "binout/lsda_error.h"
#include "binout/read_ring.h"
#include "tests/temp_dir.h"

namespace sm::lsda {
namespace {

std::string write_noise(const std::string& path, std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  std::ofstream(path, std::ios::binary) << bytes;
  return bytes;
}

// Each way the pieces can go to the system; one it refuses reads them one by one.
constexpr BatchedReads::Calls kEveryWay[] = {BatchedReads::Calls::best, BatchedReads::Calls::ring,
                                             BatchedReads::Calls::asynchronous,
                                             BatchedReads::Calls::one_by_one};

TEST(BatchedReads, PiecesHoldTheFilesBytes) {
  test::TempDir dir;
  const std::string a = write_noise(dir.file("a"), 300000, 1);
  const std::string b = write_noise(dir.file("b"), 5000, 2);
  const Diskfile fa(dir.file("a"), "r");
  const Diskfile fb(dir.file("b"), "r");
  std::mt19937 random(3);
  for (const BatchedReads::Calls calls : kEveryWay) {
    // Around the batch's limit, and several batches.
    for (const std::size_t count : {0, 1, 31, 32, 33, 70}) {
      SCOPED_TRACE(testing::Message()
                   << "way " << static_cast<int>(calls) << ", " << count << " pieces");
      BatchedReads reads(calls);
      struct Want {
        std::size_t at;
        const std::string* bytes;
        std::size_t pos, size;
      };
      std::vector<Want> wants;
      std::size_t total = 0;
      for (std::size_t k = 0; k < count; ++k) {
        const bool in_a = k % 3 != 0;
        const std::string& bytes = in_a ? a : b;
        // Empty pieces, and pieces that end at the file's end.
        const std::size_t size = k == 5 ? 0 : random() % std::min<std::size_t>(bytes.size(), 20000);
        const std::size_t pos =
            k % 7 == 0 ? bytes.size() - size : random() % (bytes.size() - size + 1);
        wants.push_back({total, &bytes, pos, size});
        total += size;
      }
      std::vector<unsigned char> out(total + 1, 0xa5);
      for (std::size_t k = 0; k < count; ++k) {
        reads.add(k % 3 != 0 ? fa : fb, wants[k].pos, out.data() + wants[k].at, wants[k].size);
      }
      reads.run();
      for (const Want& w : wants) {
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(out.data() + w.at), w.size),
                  w.bytes->substr(w.pos, w.size));
      }
      EXPECT_EQ(out.back(), 0xa5);
      // Run forgets the pieces it read.
      std::fill(out.begin(), out.end(), 0xa5);
      reads.run();
      EXPECT_EQ(out.front(), 0xa5);
    }
  }
}

TEST(BatchedReads, AFileCutAfterOpeningFailsThePiecesPastItsEnd) {
  for (const BatchedReads::Calls calls : kEveryWay) {
    SCOPED_TRACE(static_cast<int>(calls));
    test::TempDir dir;
    const std::string bytes = write_noise(dir.file("job.binout"), 100000, 4);
    const Diskfile file(dir.file("job.binout"), "r");
    std::filesystem::resize_file(dir.file("job.binout"), 60000);
    std::vector<unsigned char> out(3 * 1000);
    BatchedReads reads(calls);
    reads.add(file, 1000, out.data(), 1000);
    reads.add(file, 59500, out.data() + 1000, 1000);  // cut in its middle
    reads.add(file, 2000, out.data() + 2000, 1000);
    try {
      reads.run();
      ADD_FAILURE() << "no error";
    } catch (const LsdaError& e) {
      EXPECT_NE(std::string(e.what()).find("job.binout: short read at offset 60000"),
                std::string::npos)
          << e.what();
    }
    // What lies before the cut was read.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 1000),
              bytes.substr(1000, 1000));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 1000), 500),
              bytes.substr(59500, 500));
  }
}

// The ring itself, where the system has one: what each read put in place,
// short at a file's end and nothing for a descriptor that reads nothing.
TEST(ReadRing, TellsWhatEachReadPutInPlace) {
  const std::unique_ptr<ReadRing> ring = ReadRing::create();
  if (!ring) GTEST_SKIP() << "the system refuses rings here";
  test::TempDir dir;
  const std::string bytes = write_noise(dir.file("f"), 10000, 5);
  const Diskfile file(dir.file("f"), "r");
  std::vector<unsigned char> out(4 * 1000, 0xa5);
  const ReadRing::Read reads[] = {{file.descriptor(), 0, out.data(), 1000},
                                  {file.descriptor(), 9500, out.data() + 1000, 1000},
                                  {-1, 0, out.data() + 2000, 1000},
                                  {file.descriptor(), 20000, out.data() + 3000, 1000}};
  std::size_t got[4] = {7, 7, 7, 7};
  for (int round = 0; round < 40; ++round) {  // more rounds than the ring has entries
    ring->run(reads, 4, got);
    ASSERT_EQ(got[0], 1000u);
    ASSERT_EQ(got[1], 500u);
    ASSERT_EQ(got[2], 0u);
    ASSERT_EQ(got[3], 0u);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), 1000), bytes.substr(0, 1000));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data() + 1000), 500),
            bytes.substr(9500, 500));
  EXPECT_EQ(out[2000], 0xa5);
}

}  // namespace
}  // namespace sm::lsda
