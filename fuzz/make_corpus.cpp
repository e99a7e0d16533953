// Writes the seed corpus of the fuzz targets: `kelmor_fuzz_corpus FOLDER` fills
// FOLDER/decoder, FOLDER/archive and FOLDER/roundtrip. Bodies come from compress_body and
// archives from the engine itself, plus the hand-made shapes that the engine never
// writes (older "(ab7)" members, damaged tails, two live members of one name, a damaged
// body). Deterministic: running it again gives the same files.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/exit.h"
#include "storage/archive.h"
#include "storage/archive_header.h"
#include "storage/codec.h"
#include "storage/storage_state.h"

using namespace kelmor;
namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

uint32_t g_seed = 1;
uint32_t next_random() {
  g_seed = g_seed * 1103515245u + 12345u;
  return g_seed >> 8;
}

Bytes random_bytes(size_t n, unsigned alphabet = 256, uint8_t base = 0) {
  Bytes b(n);
  for (uint8_t& x : b) x = static_cast<uint8_t>(base + next_random() % alphabet);
  return b;
}

// An event record: a few lines of words in 80-column rows, the rest blanks.
Bytes event_text(size_t n, int id) {
  Bytes b(n, ' ');
  const char* words[] = {"dentist", "at", "10:30", "bring", "the", "forms", "call", "Mrs.", "Hale",
                         "about", "the", "invoice", "lunch", "with", "Tom"};
  size_t pos = 160;
  for (int line = 0; line < 4 && pos < n; ++line) {
    size_t col = 0;
    std::string text = "Event " + std::to_string(id) + ":";
    for (int w = 0; w < 6; ++w) text += std::string(" ") + words[next_random() % 15];
    for (char c : text)
      if (pos + col < n) b[pos + col++] = static_cast<uint8_t>(c);
    pos += 80;
  }
  return b;
}

// Symbol i of 18 appears fib(i) times: skewed enough for the longest codes.
Bytes fibonacci_text() {
  Bytes b;
  uint32_t a = 1, c = 1;
  for (int i = 0; i < 18; ++i) {
    for (uint32_t k = 0; k < a; ++k) b.push_back(static_cast<uint8_t>(0x20 + 5 * i));
    uint32_t t = a + c;
    a = c;
    c = t;
  }
  for (size_t i = b.size(); i > 1; --i) std::swap(b[i - 1], b[next_random() % i]);
  return b;
}

Bytes tiled(const std::string& seed, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed[i % seed.size()]);
  return b;
}

Bytes tiled_bytes(const Bytes& seed, size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = seed[i % seed.size()];
  return b;
}

void save(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "kelmor_fuzz_corpus: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

Bytes load(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Bytes body_of(const Bytes& content) {
  return compress_body(content.data(), static_cast<uint32_t>(content.size())).body;
}

void put16(Bytes& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(Bytes& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A member as bytes; `older` gives the 31-byte "(ab7)" form.
Bytes member(const char* name6, const Bytes& content, uint16_t start, uint16_t frequency, bool older = false) {
  const Bytes body = body_of(content);
  Bytes b(older ? kOlderHeaderSize : kHeaderSize, 0);
  std::memcpy(b.data(), older ? "(ab7)" : "(a15)", 5);
  put32(b, 5, static_cast<uint32_t>(body.size()));
  put32(b, 9, static_cast<uint32_t>(content.size()));
  put16(b, 13, start);
  put16(b, 15, frequency);
  b[17] = static_cast<uint8_t>(start % 7);
  put16(b, 18, static_cast<uint16_t>(start + 30));
  std::memcpy(b.data() + 20, name6, 6);
  if (!older) std::memset(b.data() + 36, ' ', 14);
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Archives written by the engine: each step adds (or, with an empty content, deletes)
// one member of an archive in a scratch folder; the result is the file's bytes.
struct Step {
  const char* name;  // twelve-character member name
  Bytes content;
  uint16_t start, frequency;
  bool remove = false;
};

Bytes engine_archive(const fs::path& scratch, const std::vector<Step>& steps) {
  fs::remove_all(scratch);
  fs::create_directories(scratch);
  const std::string archive = (scratch / "CSEED001.CDB").string();
  g_storage = StorageState{};
  for (const Step& s : steps) {
    g_schedule = Schedule{};
    g_schedule.start_day = s.start;
    g_schedule.frequency = s.frequency;
    g_schedule.start_weekday = static_cast<uint8_t>(s.start % 7);
    g_schedule.end_day = static_cast<uint16_t>(s.start + 365);
    g_schedule.intervals[0] = 7;
    try {
      const int status = s.remove ? archive_delete(archive, s.name, g_schedule).status
                                  : archive_add(archive, s.name, s.content, g_schedule).status;
      if (status != kArchiveOk) {
        std::fprintf(stderr, "kelmor_fuzz_corpus: %s of %s gave %d\n", s.remove ? "D" : "A", s.name, status);
        std::exit(1);
      }
    } catch (const ExitRequest& stop) {
      std::fprintf(stderr, "kelmor_fuzz_corpus: the engine stopped with %d: %s\n", stop.code,
                   take_stop_texts().c_str());
      std::exit(1);
    }
  }
  Bytes out = load(archive);
  fs::remove_all(scratch);
  return out;
}

void write_decoder_seeds(const fs::path& dir) {
  struct Seed {
    const char* file;
    Bytes content;
    uint8_t chunk;
  };
  const Seed seeds[] = {
      {"empty", {}, 0},
      {"one_byte", {'x'}, 0},
      {"blanks_1848", Bytes(1848, ' '), 0},
      {"event_1848", event_text(1848, 1), 0},
      {"event_chunk_100", event_text(1848, 2), 100},
      {"address_620_chunk_1", event_text(620, 3), 1},
      {"random_700", random_bytes(700), 0},
      {"letters4_5000_chunk_13", random_bytes(5000, 4, 'a'), 13},
      {"fibonacci_symbols", fibonacci_text(), 0},
      {"tiled_20000_chunk_255", tiled("the quick brown fox ", 20000), 255},
      // A period just under the window: copies whose source lies a few bytes ahead of
      // their destination in the ring.
      {"period_2045_6000", tiled_bytes(random_bytes(2045), 6000), 0},
      // More items than one block buffer holds: several blocks in one body.
      {"random_30000_blocks", random_bytes(30000, 200, 20), 0},
  };
  for (const Seed& s : seeds) {
    Bytes input = {static_cast<uint8_t>(s.content.size()), static_cast<uint8_t>(s.content.size() >> 8), s.chunk};
    const Bytes body = body_of(s.content);
    input.insert(input.end(), body.begin(), body.end());
    save(dir / s.file, input);
  }
}

void write_roundtrip_seeds(const fs::path& dir) {
  auto seed = [&](const char* file, uint8_t chunk, uint8_t shape, uint16_t length, const Bytes& bytes) {
    Bytes input = {chunk, shape, static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8)};
    input.insert(input.end(), bytes.begin(), bytes.end());
    save(dir / file, input);
  };
  seed("event_as_is", 0, 0, 0, event_text(1848, 4));
  seed("event_chunk_7", 7, 0, 0, event_text(1848, 5));
  seed("random_3000", 0, 0, 0, random_bytes(3000));
  seed("one_letter_tiled_1848", 0, 1, 1848, {' '});
  seed("two_letters_tiled_20000", 0, 1, 20000, {'a', 'b'});
  seed("folded_3_letters_tiled", 33, 3 | (2 << 2), 9000, random_bytes(40));
  seed("folded_12_letters", 0, 2 | (11 << 2), 0, random_bytes(6000));
  seed("period_2045_tiled_6000", 0, 1, 6000, random_bytes(2045));
  seed("empty", 0, 0, 0, {});
}

void write_archive_seeds(const fs::path& dir, const fs::path& scratch) {
  save(dir / "empty", {});
  const Bytes single = engine_archive(scratch, {{"C00001KA.MNU", event_text(1848, 10), 45000, 1}});
  save(dir / "one_event", single);
  // A replace leaves a "Z" member; an address member; a delete.
  save(dir / "replace_delete_address",
       engine_archive(scratch, {{"C00001KA.MNU", event_text(1848, 11), 45000, 1},
                                {"C00002KA.MNU", event_text(1848, 12), 45010, 3},
                                {"G00001KA.ADB", event_text(620, 13), 45020, kAddressFrequency},
                                {"C00001KA.MNU", event_text(1848, 14), 45000, 1},
                                {"C00002KA.MNU", {}, 0, 0, true}}));
  std::vector<Step> many;
  static char names[40][13];
  for (int i = 0; i < 40; ++i) {
    std::snprintf(names[i], sizeof names[i], "C%05dKA.MNU", i % 30 + 1);
    many.push_back({names[i], event_text(1848, 100 + i), static_cast<uint16_t>(44000 + 3 * i),
                    static_cast<uint16_t>(1 + i % 10)});
  }
  const Bytes forty = engine_archive(scratch, many);
  save(dir / "forty_events", forty);
  // The third header's compressed size set to FFFFFFFFh and the last write torn: the walk
  // goes on at the fourth member and ends in the tail; an add is refused.
  Bytes middle = forty;
  size_t third = 0;
  for (int k = 0; k < 2; ++k) third += kHeaderSize + (middle[third + 5] | (middle[third + 6] << 8));
  put32(middle, third + 5, 0xFFFFFFFFu);
  middle.resize(middle.size() - 40);
  save(dir / "damaged_size_middle", middle);

  // Shapes the engine never writes.
  save(dir / "older_members",
       join({member("C00003", event_text(1848, 20), 40000, 0, true), member("C00004", event_text(1848, 21), 40100, 5, true),
             member("C00005", event_text(1848, 22), 40200, 1)}));
  // A last older member with a body shorter than the 19 bytes a new header would need.
  save(dir / "older_last_short", join({member("C00006", event_text(1848, 23), 41000, 1),
                                       member("C00007", {'h', 'i'}, 41001, 0, true)}));
  Bytes tail = single;
  const Bytes stray = random_bytes(17);
  tail.insert(tail.end(), stray.begin(), stray.end());
  save(dir / "stray_tail_17", tail);
  Bytes cut = join({single, member("C00008", event_text(1848, 24), 42000, 1)});
  cut.resize(cut.size() - 40);
  save(dir / "body_past_end", cut);
  save(dir / "two_live_copies", join({member("C00009", event_text(1848, 25), 42100, 1),
                                      member("C00010", event_text(1848, 26), 42200, 2),
                                      member("C00009", event_text(1848, 27), 42100, 1)}));
  Bytes damaged = join({member("C00011", event_text(1848, 28), 42300, 1), member("C00012", event_text(1848, 29), 42400, 1)});
  for (size_t i = kHeaderSize + 2; i < kHeaderSize + 12; ++i) damaged[i] ^= 0x5A;
  save(dir / "damaged_body", damaged);
  save(dir / "wildcard_names", join({member("C0?0*1", event_text(100, 30), 42500, 1), member("C00101", event_text(100, 31), 42600, 1),
                                     member("A00001", event_text(100, 32), 42700, 1), member("G\0\0\0\0\0", {}, 0, kAddressFrequency)}));
  // A body longer than the 4096-byte reads of a hinted extract.
  save(dir / "random_body_5000", engine_archive(scratch, {{"C00014KA.MNU", random_bytes(5000), 43100, 1},
                                                          {"C00015KA.MNU", event_text(1848, 33), 43200, 4}}));
  Bytes big = member("C00013", Bytes(70000, ' '), 43000, 1);  // larger than one extract buffer
  save(dir / "large_member", big);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: kelmor_fuzz_corpus FOLDER\n");
    return 2;
  }
  const fs::path root = argv[1];
  for (const char* sub : {"decoder", "archive", "roundtrip"}) fs::create_directories(root / sub);
  write_decoder_seeds(root / "decoder");
  write_roundtrip_seeds(root / "roundtrip");
  write_archive_seeds(root / "archive", fs::temp_directory_path() / ("kelmor-corpus-" + std::to_string(::getpid())));
  std::printf("seed corpus written to %s\n", root.c_str());
  return 0;
}
