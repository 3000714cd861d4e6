// pack_module IN.mod OUT.bin: writes the program's packed form of a module
// and prints each coded sample's signal-to-noise ratio.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "tools/modpack/module_packer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: pack_module IN.mod OUT.bin\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> module((std::istreambuf_iterator<char>(in)), {});
  // The iterators read the stream buffer directly and leave the stream's state bits alone, so a
  // fail bit seen here comes from the open. An empty file gets past this and is left for
  // PackModule to judge.
  if (!in.eof() && in.fail()) {
    std::fprintf(stderr, "pack_module: cannot read %s\n", argv[1]);
    return 1;
  }
  modpack::PackResult r;
  std::string error;
  if (!modpack::PackModule(module, r, error)) {
    std::fprintf(stderr, "pack_module: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  for (const modpack::PackedSample& s : r.samples)
    std::printf("sample %2d %-22s %6zu bytes  SNR %5.1f dB (nearest-code %5.1f dB)\n", s.number,
                s.name.c_str(), s.bytes, s.snr_db, s.nearest_snr_db);
  // The second figure is the packed size, so the range is half-open; the bytes before the first
  // hold the header, order list and patterns.
  std::printf("packed bodies from %zu to %zu\n", r.bodies_offset, r.packed.size());
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(r.packed.data()), std::streamsize(r.packed.size()));
  if (!out) {
    std::fprintf(stderr, "pack_module: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
