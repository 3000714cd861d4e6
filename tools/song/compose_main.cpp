// compose_song SONG.txt OUT.mod [--pack OUT.bin] [--render OUT.wav [ROWS]]
// Builds the plain module from the song's text, optionally packs it as the
// program carries it, and optionally renders it for listening (with --pack,
// with the bodies the program will unpack).
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/modpack/module_file.h"
#include "tools/modpack/module_packer.h"
#include "tools/song/render.h"
#include "tools/song/song_source.h"

namespace {

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

int Usage() {
  std::fprintf(stderr,
               "usage: compose_song SONG.txt OUT.mod [--pack OUT.bin] [--render OUT.wav [ROWS]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  std::string pack_path, wav_path;
  int rows = 1080;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--pack" && i + 1 < argc)
      pack_path = argv[++i];
    else if (a == "--render" && i + 1 < argc) {
      wav_path = argv[++i];
      if (i + 1 < argc && argv[i + 1][0] != '-') rows = std::stoi(argv[++i]);
    } else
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
  if (!song::ParseSong(text.str(), source, error) || !song::BuildModule(source, module, error)) {
    std::fprintf(stderr, "compose_song: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  if (!WriteFile(argv[2], module)) {
    std::fprintf(stderr, "compose_song: cannot write %s\n", argv[2]);
    return 1;
  }
  std::printf("%s: %zu bytes\n", argv[2], module.size());
  // What the program will play: the module with the packed bodies decoded.
  std::vector<uint8_t> heard = module;
  if (!pack_path.empty()) {
    modpack::PackResult packed;
    if (!modpack::PackModule(module, packed, error)) {
      std::fprintf(stderr, "compose_song: packing: %s\n", error.c_str());
      return 1;
    }
    for (const modpack::PackedSample& s : packed.samples)
      std::printf("sample %2d %-22s %6zu bytes  SNR %5.1f dB (nearest-code %5.1f dB)\n", s.number,
                  s.name.c_str(), s.bytes, s.snr_db, s.nearest_snr_db);
    modpack::ModuleLayout layout;
    modpack::ReadLayout(module, layout, error);
    std::vector<size_t> body_at(32, 0);
    for (size_t i = 0, at = layout.bodies_offset; i < layout.samples.size(); ++i) {
      body_at[i + 1] = at;
      at += size_t(layout.samples[i].words) * 2;
    }
    for (const modpack::PackedSample& s : packed.samples)
      std::memcpy(&heard[body_at[size_t(s.number)]], s.predicted.data(), s.bytes);
    if (!WriteFile(pack_path, packed.packed)) {
      std::fprintf(stderr, "compose_song: cannot write %s\n", pack_path.c_str());
      return 1;
    }
    std::printf("%s: %zu bytes, packed bodies from %zu\n", pack_path.c_str(), packed.packed.size(),
                packed.bodies_offset);
  }
  if (!wav_path.empty()) {
    const song::RenderResult r = song::RenderModule(heard, rows);
    for (size_t p = 0; p < r.position_rows.size(); ++p) {
      const int row = r.position_rows[p];
      std::printf("position %2zu (pattern %2d) from row %4d at %6.2f s\n", p,
                  module[952 + p % module[950]], row, r.row_seconds[size_t(row)]);
    }
    std::printf("%d rows in %.2f s, %d clipped samples\n", rows,
                double(r.stereo.size()) / 2 / 44100, r.clipped);
    if (!song::WriteWav(wav_path.c_str(), r.stereo)) {
      std::fprintf(stderr, "compose_song: cannot write %s\n", wav_path.c_str());
      return 1;
    }
  }
  return 0;
}
