#include "frontend/headless_host.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "frontend/png_writer.h"
#include "frontend/render.h"
#include "frontend/session.h"
#include "frontend/wav_writer.h"
#include "platform/machine.h"

namespace vk {

HeadlessHost::HeadlessHost(const Options& options) : options_(options) {
  if (!options_.trace_path.empty()) {
    trace_ = std::fopen(options_.trace_path.c_str(), "w");
    if (!trace_)
      throw HostError{"cannot write " + options_.trace_path + ": " + std::strerror(errno)};
  }
  if (!options_.frames_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.frames_dir, ec);
    if (ec || !std::filesystem::is_directory(options_.frames_dir))
      throw HostError{"cannot make the frames directory " + options_.frames_dir};
  }
  if (!options_.dump_tables_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.dump_tables_dir, ec);
    const std::string tsv = options_.dump_tables_dir + "/tables.tsv";
    if (ec || !(tables_tsv_ = std::fopen(tsv.c_str(), "w")))
      throw HostError{"cannot make the table dump directory " + options_.dump_tables_dir};
    std::fputs("file\ttype\tcount\tdescription\n", tables_tsv_);
  }
  if (!options_.music_trace_path.empty()) {
    music_trace_ = std::fopen(options_.music_trace_path.c_str(), "w");
    if (!music_trace_)
      throw HostError{"cannot write " + options_.music_trace_path + ": " + std::strerror(errno)};
  }
  if (!options_.wav_path.empty()) {
    wav_ = std::fopen(options_.wav_path.c_str(), "wb");
    if (!wav_) throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
    WriteWavHeader(wav_, 0, kWavRateHz);
  }
}

HeadlessHost::~HeadlessHost() {
  if (tables_tsv_) std::fclose(tables_tsv_);
  if (music_trace_) std::fclose(music_trace_);
  if (trace_) std::fclose(trace_);
  if (wav_) std::fclose(wav_);
}

void HeadlessHost::WriteTraceHeader(const Machine& machine) {
  std::fputs("frame\ttime\tmode\thash", trace_);
  for (const Machine::Watch& w : machine.watches()) std::fprintf(trace_, "\t%s", w.name.c_str());
  std::fputc('\n', trace_);
  trace_header_written_ = true;
}

void HeadlessHost::OnPicture(const Picture& picture) {
  if (trace_) {
    const Machine& m = CurrentMachine();
    if (!trace_header_written_) WriteTraceHeader(m);
    std::fprintf(trace_, "%" PRIu64 "\t%" PRId64 ".%06" PRId64 "\t%02X\t%016" PRIx64,
                 picture.number, picture.time / kNanosPerSecond,
                 picture.time % kNanosPerSecond / 1000, static_cast<unsigned>(picture.mode),
                 PictureHash(picture));
    for (const Machine::Watch& w : m.watches())
      std::fprintf(trace_, "\t%" PRId64, Machine::ReadWatch(w));
    std::fputc('\n', trace_);
  }
  if (!options_.frames_dir.empty()) {
    RenderRgb(picture, rgb_);
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06" PRIu64 ".png", picture.number);
    std::string error;
    if (!WritePng(options_.frames_dir + name, PictureWidth(picture), PictureHeight(picture), rgb_,
                  error))
      throw HostError{error};
  }
}

void HeadlessHost::OnAudio(const int16_t* samples, size_t frames, uint32_t /*rate_hz*/) {
  if (!wav_) return;
  if (!WriteWavSamples(wav_, samples, frames))
    throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
  wav_frames_ += frames;
}

void HeadlessHost::OnConsole(uint8_t character) {
  std::fputc(character, stdout);
  mid_line_ = character != '\n';
  if (character == '\n') std::fflush(stdout);
}

bool HeadlessHost::WaitForKey(Machine& machine) {
  std::fflush(stdout);
  const int c = std::fgetc(stdin);
  if (c == EOF) return false;
  machine.TypeKeys(std::string(1, static_cast<char>(c)));
  return true;
}

void HeadlessHost::OnTable(const TableInfo& table) {
  if (!tables_tsv_ || !tables_written_.insert(table.name).second)
    return;  // once, when first complete
  const std::string file = std::string(table.name) + ".bin";
  const std::string path = options_.dump_tables_dir + "/" + file;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(table.data, 1, table.bytes, f) == table.bytes;
  if (f && std::fclose(f) != 0) throw HostError{"cannot write " + path};
  if (!ok) throw HostError{"cannot write " + path};
  std::fprintf(tables_tsv_, "%s\t%s\t%zu\t%s\n", file.c_str(), table.element_type, table.count,
               table.description);
}

bool HeadlessHost::WantsTrace(const char* stream) const {
  return music_trace_ && std::strcmp(stream, "music") == 0;
}

void HeadlessHost::OnTraceRow(const char* stream, const TraceField* fields, size_t count) {
  if (!WantsTrace(stream)) return;
  if (!music_header_written_) {
    for (size_t i = 0; i < count; ++i)
      std::fprintf(music_trace_, "%s%s", i ? "\t" : "", fields[i].name);
    std::fputc('\n', music_trace_);
    music_header_written_ = true;
  }
  for (size_t i = 0; i < count; ++i)
    std::fprintf(music_trace_, "%s%" PRId64, i ? "\t" : "", fields[i].value);
  std::fputc('\n', music_trace_);
}

void HeadlessHost::Finish() {
  std::fflush(stdout);
  if (trace_ && !trace_header_written_) WriteTraceHeader(CurrentMachine());
  if (music_trace_ && std::fflush(music_trace_) != 0)
    throw HostError{"cannot write " + options_.music_trace_path + ": " + std::strerror(errno)};
  if (trace_ && std::fflush(trace_) != 0)
    throw HostError{"cannot write " + options_.trace_path + ": " + std::strerror(errno)};
  if (wav_) {
    if (!FinishWav(wav_, wav_frames_, kWavRateHz))
      throw HostError{"cannot write " + options_.wav_path + ": " + std::strerror(errno)};
    std::fclose(wav_);
    wav_ = nullptr;
  }
}

}  // namespace vk
