// Writes the morphing part's noise tables as lists of C++ initialisers:
//   make_noise_tables DATA_DIR   (writes noise_hash.inc and noise_values.inc)
#include <cstdio>
#include <string>

#include "tools/noise_tables/noise_tables.h"

namespace {

bool Write(const std::string& path, const char* name, const noise_tables::Table& table) {
  std::FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return false;
  std::fprintf(out, "// %s, made by tools/noise_tables/make_noise_tables. Do not edit.\n", name);
  for (int i = 0; i < 256; ++i) std::fprintf(out, "%d,%s", table[i], i % 16 == 15 ? "\n" : " ");
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_noise_tables DATA_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  const noise_tables::NoiseTables tables =
      noise_tables::MakeNoiseTables(noise_tables::HighlightMap());
  const bool ok = Write(dir + "/noise_hash.inc", "NoiseHash", tables.hash) &&
                  Write(dir + "/noise_values.inc", "NoiseValues", tables.values);
  return ok ? 0 : 1;
}
