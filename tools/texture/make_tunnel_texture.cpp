// Writes the tunnel texture as 4096 bytes and a proof picture of it, 2 x 2
// tiles at 4x in the tunnel palette's colours, so that the seams show.
// usage: make_tunnel_texture OUT.bin OUT.png
#include <cstdio>
#include <string>
#include <vector>

#include "gfx/screen.h"
#include "image/colour.h"
#include "image/png.h"
#include "tools/texture/tunnel_texture_maker.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_tunnel_texture OUT.bin OUT.png\n");
    return 2;
  }
  const texture::Texture t = texture::MakeTunnelTexture();
  FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(t.data(), 1, t.size(), f) != t.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  constexpr int kScale = 4, kTiles = 2, kSide = texture::kSize * kScale * kTiles;
  std::vector<uint8_t> rgb(kSide * kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const int texel =
          t[(y / kScale % texture::kSize) * texture::kSize + x / kScale % texture::kSize];
      for (int k = 0; k < 3; ++k)
        rgb[(y * kSide + x) * 3 + k] = vk::DacTo8(show::TunnelPalette[texel * 3 + k]);
    }
  }
  std::string error;
  if (!vk::WritePng(argv[2], kSide, kSide, rgb, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}
