// The headless host: no window, no pacing; writes what it was asked to.
#pragma once

#include <set>
#include <string>

#include "frontend/cli/options.h"
#include "frontend/hosts/progress.h"
#include "frontend/hosts/start_point.h"
#include "frontend/outputs/capture.h"
#include "frontend/outputs/output_file.h"
#include "platform/host.h"

namespace vk {

class HeadlessHost : public Host {
 public:
  // Opens every output first; throws HostError when one cannot be made.
  explicit HeadlessHost(const Options& options);
  ~HeadlessHost() override;

  void OnPicture(const Picture& picture) override;
  void OnAudio(const int16_t* samples, size_t frames, uint32_t rate_hz) override;
  void OnConsole(uint8_t character) override;
  bool WaitForKey(Machine& machine) override;
  void OnTable(const TableInfo& table) override;
  void OnStartupComplete() override;
  // A device's memory to dump with the tables once the start-up is done.
  void AddDeviceTable(const TableInfo& table) { device_tables_.push_back(table); }
  bool WantsTrace(const char* stream) const override;
  void OnTraceRow(const char* stream, const TraceField* fields, size_t count) override;
  // True when the console's last character did not end a line.
  bool mid_line() const { return mid_line_; }
  // Takes the progress line away, for a message in its place.
  void ClearProgress() { progress_.Clear(); }
  // Completes the files (the WAV header's sizes, the MP4).
  void Finish();

 private:
  void OpenOutputs();
  void WriteTablesIndex();

  Options options_;
  Capture capture_;
  ProgressLine progress_;
  StartPoint start_;
  Part tables_claim_;          // --dump-tables: the folder is this run's
  OutputFile tables_index_;    // open until its first writing
  std::string tables_listed_;  // the index so far; empty without --dump-tables
  OutputFile music_trace_;
  bool music_header_written_ = false;
  std::set<std::string> tables_written_;
  std::vector<TableInfo> device_tables_;
  bool mid_line_ = false;
};

}  // namespace vk
