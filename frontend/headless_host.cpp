/*
 * Runs a session without a window: pictures and sound go to capture_, console text to standard
 * output, and keys come from standard input. The pictures decide when keeping begins: OnPicture
 * asks start_ whether the machine has got there, and OnAudio only reads that answer, so sound
 * before that picture is dropped. Table dumps and the music trace do not wait for the start.
 * Finish has to be called while the machine is still current; the destructor only closes this
 * class's own two files.
 */
#include "frontend/headless_host.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "frontend/session.h"
#include "platform/machine.h"

namespace vk {

HeadlessHost::HeadlessHost(const Options& options)
    : options_(options), capture_(options), start_(options.start_entry) {
  try {
    OpenOutputs();
  } catch (const HostError&) {
    // A constructor that throws gets no destructor call, so the index is closed and removed here.
    // music_trace_ needs nothing: it is opened last, and its failure leaves it null.
    if (tables_tsv_) {
      std::fclose(tables_tsv_);
      tables_tsv_ = nullptr;
      std::remove((options_.dump_tables_dir + "/tables.tsv").c_str());
    }
    capture_.Discard();
    throw;
  }
}

void HeadlessHost::OpenOutputs() {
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
}

HeadlessHost::~HeadlessHost() {
  if (tables_tsv_) std::fclose(tables_tsv_);
  if (music_trace_) std::fclose(music_trace_);
}

void HeadlessHost::OnPicture(const Picture& picture) {
  if (InterruptRequested()) throw Interrupted{};
  const Machine& m = CurrentMachine();
  if (start_.Reached(m)) capture_.OnPicture(picture, m);
}

void HeadlessHost::OnAudio(const int16_t* samples, size_t frames, uint32_t /*rate_hz*/) {
  if (start_.reached()) capture_.OnAudio(samples, frames);
}

void HeadlessHost::OnConsole(uint8_t character) {
  std::fputc(character, stdout);
  mid_line_ = character != '\n';
  // Flushed per line only; a prompt without a line end stays buffered until WaitForKey flushes it.
  if (character == '\n') std::fflush(stdout);
}

bool HeadlessHost::WaitForKey(Machine& machine) {
  std::fflush(stdout);
  const int c = std::fgetc(stdin);
  // Tested before EOF, so that an interrupt during the read is not taken for the end of input.
  if (InterruptRequested()) throw Interrupted{};
  if (c == EOF) return false;
  machine.TypeKeys(std::string(1, static_cast<char>(c)));
  return true;
}

void HeadlessHost::OnTable(const TableInfo& table) {
  // The insert both tests and marks the name, so a later call with the same name writes neither a
  // file nor a second index row.
  if (!tables_tsv_ || !tables_written_.insert(table.name).second)
    return;  // once, when first complete
  const std::string file = std::string(table.name) + ".bin";
  const std::string path = options_.dump_tables_dir + "/" + file;
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool ok = f && std::fwrite(table.data, 1, table.bytes, f) == table.bytes;
  // Closing writes out what is still buffered, so a full disk may show only here, after fwrite has
  // reported every byte.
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
  // The first row's field names become the header; later rows print values alone, so they must
  // keep the same fields in the same order.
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

void HeadlessHost::OnStartupComplete() {
  for (const TableInfo& t : device_tables_) OnTable(t);
}

void HeadlessHost::Finish() {
  std::fflush(stdout);
  // Write errors still held in the buffer surface here; the destructor ignores what fclose
  // returns.
  if (music_trace_ && std::fflush(music_trace_) != 0)
    throw HostError{"cannot write " + options_.music_trace_path + ": " + std::strerror(errno)};
  capture_.Finish(CurrentMachine());
  if (!start_.reached())
    std::fprintf(stderr, "vornalisk: running-order entry %d never began; nothing was kept\n",
                 start_.entry());
}

}  // namespace vk
