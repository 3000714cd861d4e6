#include "frontend/hosts/headless_host.h"

#include <unistd.h>

#include <chrono>
#include <cinttypes>
#include <cstring>
#include <filesystem>

#include "frontend/hosts/parts.h"
#include "frontend/hosts/session.h"
#include "platform/machine.h"

namespace vk {

namespace {

// Whether standard error is a person's terminal. Under node (the web build's
// command-line program) every standard stream reports itself a terminal, so
// there the progress line is never drawn: its output is a script's.
bool ErrorsToTerminal() {
#ifdef __EMSCRIPTEN__
  return false;
#else
  return isatty(STDERR_FILENO) != 0;
#endif
}

}  // namespace

HeadlessHost::HeadlessHost(const Options& options)
    : options_(options),
      capture_(options),
      progress_(WantsProgress(options, ErrorsToTerminal())),
      start_(StartOf(options)) {
  try {
    OpenOutputs();
  } catch (const HostError&) {
    tables_index_.Discard();
    music_trace_.Discard();
    capture_.Discard();
    throw;
  }
}

void HeadlessHost::OpenOutputs() {
  if (!options_.dump_tables_dir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options_.dump_tables_dir, ec);
    if (ec)
      throw HostError{"cannot make the table dump directory " + options_.dump_tables_dir + ": " +
                      ec.message()};
    // Held for the run: one run at a time dumps its tables here.
    tables_claim_ = Part(options_.dump_tables_dir + "/tables.tsv", Part::Form::kFile);
    tables_index_ = OutputFile(options_.dump_tables_dir + "/tables.tsv", OutputFile::Kind::kWhole);
    tables_listed_ = "file\ttype\tcount\tdescription\n";
  }
  if (!options_.music_trace_path.empty())
    music_trace_ = OutputFile(options_.music_trace_path, OutputFile::Kind::kStream);
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::OnPicture(const Picture& picture) {
  if (InterruptRequested()) throw Interrupted{};
  const Machine& m = CurrentMachine();
  if (!start_.Reached(m)) return;
  capture_.OnPicture(picture, m);
  int64_t entry = 0, part_row = 0;
  for (const Machine::Watch& w : m.watches()) {
    if (w.name == "entry") entry = Machine::ReadWatch(w);
    if (w.name == "PartClock") part_row = Machine::ReadWatch(w);
  }
  const double fraction = BarFraction(static_cast<int>(entry), static_cast<int>(part_row));
  const Nanos now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
  FlushConsole();  // what the console said stays above the line
  progress_.Update(fraction, picture.time, now, mid_line_ && isatty(STDOUT_FILENO));
}

void HeadlessHost::OnAudio(const int16_t* samples, size_t frames, uint32_t /*rate_hz*/) {
  if (start_.reached()) capture_.OnAudio(samples, frames);
}

void HeadlessHost::OnConsole(uint8_t character) {
  progress_.Clear();
  PutConsole(static_cast<char>(character));
  mid_line_ = character != '\n';
}

bool HeadlessHost::WaitForKey(Machine& machine) {
  FlushConsole();
  const int c = std::fgetc(stdin);
  if (InterruptRequested()) throw Interrupted{};
  if (c == EOF) return false;
  machine.TypeKeys(std::string(1, static_cast<char>(c)));
  return true;
}

// Each table, and the index after it, complete or not at all: the index is
// made anew beside itself and takes the old one's place.
void HeadlessHost::OnTable(const TableInfo& table) {
  if (tables_listed_.empty() || !tables_written_.insert(table.name).second)
    return;  // once, when first complete
  const std::string file = std::string(table.name) + ".bin";
  OutputFile bin(options_.dump_tables_dir + "/" + file, OutputFile::Kind::kWhole);
  bin.Append(table.data, table.bytes);
  bin.Commit();
  char line[512];
  std::snprintf(line, sizeof line, "%s\t%s\t%zu\t%s\n", file.c_str(), table.element_type,
                table.count, table.description);
  tables_listed_ += line;
  WriteTablesIndex();
}

void HeadlessHost::WriteTablesIndex() {
  if (!tables_index_.is_open())
    tables_index_ = OutputFile(options_.dump_tables_dir + "/tables.tsv", OutputFile::Kind::kWhole);
  tables_index_.Append(tables_listed_);
  tables_index_.Commit();
}

bool HeadlessHost::WantsTrace(const char* stream) const {
  return music_trace_.is_open() && std::strcmp(stream, "music") == 0;
}

// Rows come from the first module tick on; kept from where the other outputs begin.
void HeadlessHost::OnTraceRow(const char* stream, const TraceField* fields, size_t count) {
  if (!WantsTrace(stream) || !start_.reached()) return;
  if (!music_header_written_) {
    for (size_t i = 0; i < count; ++i) music_trace_.Printf("%s%s", i ? "\t" : "", fields[i].name);
    music_trace_.Append("\n");
    music_trace_.EndHeader();
    music_header_written_ = true;
  }
  for (size_t i = 0; i < count; ++i)
    music_trace_.Printf("%s%" PRId64, i ? "\t" : "", fields[i].value);
  music_trace_.Append("\n");
  music_trace_.EndUnit();
}

void HeadlessHost::OnStartupComplete() {
  for (const TableInfo& t : device_tables_) OnTable(t);
}

void HeadlessHost::Finish() {
  FlushConsole();
  music_trace_.Commit();
  if (tables_index_.is_open()) WriteTablesIndex();  // no table came: the index of none
  if (!options_.video_path.empty()) progress_.Say("finishing " + options_.video_path);
  try {
    capture_.Finish(CurrentMachine());
  } catch (const HostError&) {
    progress_.Clear();
    throw;
  }
  progress_.Clear();
  if (!start_.reached())
    std::fprintf(stderr, "vornalisk: %s never came; nothing was kept\n",
                 (start_.by_time() ? "the show's time " + start_.Describe()
                                   : "running-order entry " + std::to_string(start_.entry()))
                     .c_str());
}

}  // namespace vk
