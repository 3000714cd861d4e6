// compose_song SONG.txt OUT.mod [--pack OUT.bin]
// Builds the plain module from the song's text and optionally packs it as the
// program carries it. To hear and measure what the program plays, rebuild it
// with the packed module and run tools/song/measure.py.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modpack/module_packer.h"
#include "tools/song/song_source.h"

namespace {

// A failed open needs no test of its own: write does nothing on a failed stream, so the state
// returned at the end reports it too.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// Returns 2 so that main can pass it on as the exit status; failures while reading, building,
// packing or writing give 1 instead.
int Usage() {
  std::fprintf(stderr, "usage: compose_song SONG.txt OUT.mod [--pack OUT.bin]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string pack_path;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    // The path is consumed here, so the loop never takes it for an option. A trailing --pack
    // without a path falls through to the usage text, and a repeated one replaces the earlier
    // path.
    if (a == "--pack" && i + 1 < argc)
      pack_path = argv[++i];
    else
      return Usage();
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "compose_song: cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  song::SongSource source;
  std::vector<uint8_t> module;
  std::string error;
  // BuildModule runs only on a source that parsed, so error holds the message of whichever step
  // failed first.
  if (!song::ParseSong(text.str(), source, error) || !song::BuildModule(source, module, error)) {
    std::fprintf(stderr, "compose_song: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  // Written before packing starts, so a failure further down exits with 1 but leaves the plain
  // module on disk.
  if (!WriteFile(argv[2], module)) {
    std::fprintf(stderr, "compose_song: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[2], module.size());
  if (!pack_path.empty()) {
    modpack::PackResult packed;
    // No decoder is passed, so the coded bodies are checked with DecodeBody.
    if (!modpack::PackModule(module, packed, error)) {
      std::fprintf(stderr, "compose_song: packing: %s\n", error.c_str());
      return 1;
    }
    for (const modpack::PackedSample& s : packed.samples)
      std::printf("sample %2d %-22s %6zu bytes  SNR %5.1f dB (nearest-code %5.1f dB)\n", s.number,
                  s.name.c_str(), s.bytes, s.snr_db, s.nearest_snr_db);
    if (!WriteFile(pack_path, packed.packed)) {
      std::fprintf(stderr, "compose_song: cannot write %s\n", pack_path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes, packed bodies from %zu\n", pack_path.c_str(), packed.packed.size(),
                packed.bodies_offset);
  }
  return 0;
}
