/*
 * Reads a song's text line by line into a SongSource, then lays that out as the bytes of an
 * 8-channel module. Parsing keeps two pieces of context between lines, the sample still taking
 * parameters and the pattern taking rows, and stops at the first bad line with its number in the
 * message. The order list is checked only after the last line, so patterns may come after it in
 * the text. Building relies on those checks, and asks Synthesise for each sample body from the
 * parameters gathered while parsing.
 */
#include "tools/song/song_source.h"

#include <cstring>
#include <sstream>

namespace song {

// Three octaves from C-1 to B-3, indexed by octave * 12 + note. The falling order matters: the
// renderer's note search stops at the first smaller period.
const uint16_t kNotePeriods[36] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453,
                                   428, 404, 381, 360, 339, 320, 302, 285, 269, 254, 240, 226,
                                   214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};

namespace {

const char* const kNoteNames[12] = {"C-", "C#", "D-", "D#", "E-", "F-",
                                    "F#", "G-", "G#", "A-", "A#", "B-"};

// Period 0 stands for no note. "C#2" gives index (2 - 1) * 12 + 1 = 13, period 404.
bool ParseNote(const std::string& t, uint16_t& period) {
  period = 0;
  if (t == "---" || t == "...") return true;
  if (t.size() != 3 || t[2] < '1' || t[2] > '3') return false;
  for (int n = 0; n < 12; ++n)
    if (t.compare(0, 2, kNoteNames[n]) == 0) {
      period = kNotePeriods[(t[2] - '1') * 12 + n];
      return true;
    }
  return false;
}

bool ParseCell(const std::string& text, Cell& cell) {
  std::stringstream s(text);
  std::string note, sample, effect, extra;
  // A cell is exactly three words; the attempt to read a fourth rejects trailing text.
  if (!(s >> note >> sample >> effect) || (s >> extra)) return false;
  if (!ParseNote(note, cell.period)) return false;
  if (sample != "..") {
    if (sample.size() != 2 || !isdigit(sample[0]) || !isdigit(sample[1])) return false;
    const int n = std::stoi(sample);
    if (n < 1 || n > 31) return false;
    cell.sample = static_cast<uint8_t>(n);
  }
  if (effect != "...") {
    if (effect.size() != 3) return false;
    char* end = nullptr;
    const long v = std::strtol(effect.c_str(), &end, 16);
    if (*end != 0) return false;
    // The first hex digit is the effect and the other two its parameter: "C28" gives effect 12 and
    // param 0x28, since the cast drops the higher bits.
    cell.effect = static_cast<uint8_t>(v >> 8);
    cell.param = static_cast<uint8_t>(v);
  }
  return true;
}

std::string Trim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r");
  // A blank string has no last character to find either, so it must leave before the substr.
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t\r") - a + 1);
}

// '#' begins a comment at the start of a line or after a space (notes such
// as C#2 hold one too).
std::string StripComment(const std::string& raw) {
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] == '#' && (i == 0 || raw[i - 1] == ' ' || raw[i - 1] == '\t'))
      return raw.substr(0, i);
  return raw;
}

// The reader's state as it goes through the source, one line at a time.
struct SourceReader {
  // Both refer to the caller's objects, so after a failure the song holds whatever was read up to
  // that line.
  SongSource& song;
  std::string& error;
  int line_no = 0;
  Instrument* instrument = nullptr;  // the sample whose parameters continue
  int pattern = -1;                  // the pattern rows go to; none yet

  // Returns false so that a caller can report and leave in one statement.
  bool Fail(const std::string& why) {
    error = "line " + std::to_string(line_no) + ": " + why;
    return false;
  }

  // key=value pairs of the current sample: its header's numbers, or
  // parameters for its synthesis.
  bool Parameters(std::stringstream& s) {
    std::string token;
    while (s >> token) {
      const size_t eq = token.find('=');
      if (eq == std::string::npos) return Fail("expected key=value, got " + token);
      const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
      modpack::SampleHeader& h = instrument->header;
      char* end = nullptr;
      const long n = std::strtol(value.c_str(), &end, 10);
      // An empty value also leaves end at the terminator, so it has to be ruled out separately.
      const bool number = *end == 0 && !value.empty();
      if (key == "words" || key == "volume" || key == "finetune" || key == "loop_start" ||
          key == "loop_length") {
        if (!number) return Fail("bad number for " + key);
        if (key == "words") h.words = static_cast<uint16_t>(n);
        if (key == "volume") h.volume = static_cast<uint8_t>(n);
        if (key == "finetune") h.finetune = static_cast<uint8_t>(n);
        if (key == "loop_start") h.loop_start_words = static_cast<uint16_t>(n);
        if (key == "loop_length") h.loop_length_words = static_cast<uint16_t>(n);
      } else {
        // Other keys are kept as text for the synthesis, without a check here; a key given again
        // replaces the earlier value.
        instrument->params[key] = value;
      }
    }
    return true;
  }

  // sample N "name" key=value ...; indented lines after it add parameters.
  bool Sample(std::stringstream& s) {
    int n;
    if (!(s >> n) || n < 1 || n > 31) return Fail("sample needs a number 1..31");
    // Set before the name is checked, because Parameters writes through this pointer, both for the
    // rest of this line and for the indented lines after it.
    instrument = &song.instruments[n - 1];
    std::string rest;
    std::getline(s, rest);
    rest = Trim(rest);
    if (rest.size() < 2 || rest[0] != '"') return Fail("sample needs a quoted name");
    const size_t close = rest.find('"', 1);
    if (close == std::string::npos) return Fail("unterminated name");
    instrument->header.name = rest.substr(1, close - 1);
    // 22 bytes is the width of the name field in a module's sample header.
    if (instrument->header.name.size() > 22) return Fail("name longer than 22 characters");
    std::stringstream params(rest.substr(close + 1));
    return Parameters(params);
  }

  bool Pattern(std::stringstream& s) {
    if (!(s >> pattern) || pattern < 0 || pattern > 63) return Fail("pattern needs 0..63");
    // Only ever grows the list, so patterns may come in any order, and naming one again goes on
    // filling it. Numbers skipped on the way become patterns of default cells.
    if (song.patterns.size() <= size_t(pattern)) song.patterns.resize(pattern + 1);
    return true;
  }

  // A row of the current pattern: its number, then cells separated by '|'.
  bool Row(const std::string& number, std::stringstream& s) {
    if (pattern < 0) return Fail("row outside a pattern");
    const int row = std::stoi(number);
    if (row < 0 || row >= kRows) return Fail("row number out of range");
    std::string rest;
    std::getline(s, rest);
    std::stringstream cells(rest);
    std::string cell_text;
    int c = 0;
    while (std::getline(cells, cell_text, '|')) {
      // Blank text between bars does not use up a channel, so a silent channel must be written out
      // as "--- .. ..." to keep the later cells in place. A row may have fewer than 8 cells.
      if (Trim(cell_text).empty()) continue;
      if (c >= kChannels) return Fail("more than 8 cells");
      if (!ParseCell(cell_text, song.patterns[pattern][row][c]))
        return Fail("bad cell '" + Trim(cell_text) + "'");
      ++c;
    }
    return true;
  }

  bool Line(const std::string& raw) {
    const std::string line = Trim(StripComment(raw));
    if (line.empty()) return true;
    // Read from the raw line, as trimming has removed the indent. raw has a first character here
    // because the trimmed line is not empty.
    const bool indented = raw[0] == ' ' || raw[0] == '\t';
    std::stringstream s(line);
    // Without a current sample, an indented line is read like any other, so pattern rows may be
    // indented.
    if (indented && instrument) return Parameters(s);
    // Ends the sample's parameter lines; a later indented line can no longer add to it.
    instrument = nullptr;
    std::string word;
    s >> word;
    if (word == "title") {
      std::getline(s, song.title);
      song.title = Trim(song.title);
      return true;
    }
    if (word == "restart") {
      int v;
      if (!(s >> v)) return Fail("restart needs a number");
      song.restart = static_cast<uint8_t>(v);
      return true;
    }
    if (word == "order") {
      // Appends, so a long order list can be split over several order lines.
      int v;
      while (s >> v) song.order.push_back(static_cast<uint8_t>(v));
      return true;
    }
    if (word == "sample") return Sample(s);
    if (word == "pattern") return Pattern(s);
    if (isdigit(word[0])) return Row(word, s);
    return Fail("unknown line '" + word + "'");
  }

  // Once every line is read: the order list is whole.
  bool Finish() {
    // 128 is the room for the list in the module header, so the copy in BuildModule stays within
    // it. The pattern check below likewise keeps its indexing in range.
    if (song.order.empty() || song.order.size() > 128) return Fail("order needs 1..128 entries");
    for (uint8_t p : song.order)
      if (p >= song.patterns.size()) return Fail("order names a missing pattern");
    return true;
  }
};

}  // namespace

bool ParseSong(const std::string& text, SongSource& song, std::string& error) {
  song = {};
  SourceReader reader{song, error};
  std::stringstream in(text);
  std::string raw;
  while (std::getline(in, raw)) {
    ++reader.line_no;
    if (!reader.Line(raw)) return false;
  }
  return reader.Finish();
}

bool BuildModule(const SongSource& song, std::vector<uint8_t>& module, std::string& error) {
  // 20 bytes of title, 31 sample headers of 30, the song length and restart bytes, 128 order
  // entries and a 4-byte tag: 20 + 930 + 2 + 128 + 4 = 1084. Zero fill pads a short title and
  // order list.
  module.assign(1084, 0);
  std::memcpy(module.data(), song.title.data(), std::min<size_t>(song.title.size(), 20));
  for (int i = 0; i < 31; ++i)
    modpack::WriteSampleHeader(song.instruments[i].header, &module[20 + 30 * i]);
  module[950] = static_cast<uint8_t>(song.order.size());
  module[951] = song.restart;
  std::memcpy(&module[952], song.order.data(), song.order.size());
  std::memcpy(&module[1080], "8CHN", 4);
  size_t pattern_count = 0;
  // The highest pattern named in the order list sets how many are written; later ones are left
  // out, while unused ones below it stay so that the numbers still match.
  for (uint8_t p : song.order) pattern_count = std::max<size_t>(pattern_count, p + 1u);
  for (size_t p = 0; p < pattern_count; ++p)
    for (int row = 0; row < kRows; ++row)
      for (int c = 0; c < kChannels; ++c) {
        const Cell& cell = song.patterns[p][row][c];
        // The sample number is split around the 12-bit period. Sample 18 (0x12), period 428
        // (0x1AC) and effect C28 become 11 AC 2C 28 in hex.
        module.push_back(static_cast<uint8_t>((cell.sample & 0xF0) | (cell.period >> 8)));
        module.push_back(static_cast<uint8_t>(cell.period));
        module.push_back(static_cast<uint8_t>((cell.sample & 0x0F) << 4 | cell.effect));
        module.push_back(cell.param);
      }
  for (int i = 0; i < 31; ++i) {
    const Instrument& in = song.instruments[i];
    const size_t bytes = size_t(in.header.words) * 2;
    if (bytes == 0) continue;
    SampleRecipe recipe;
    recipe.bytes = bytes;
    recipe.params = in.params;
    // A loop length of 0 or 1 words means no loop, and the recipe's loop fields keep their
    // defaults.
    if (in.header.loop_length_words > 1) {
      recipe.loop_start = size_t(in.header.loop_start_words) * 2;
      recipe.loop_length = size_t(in.header.loop_length_words) * 2;
    }
    std::vector<int8_t> body;
    if (!Synthesise(recipe, body, error)) {
      error = "sample " + std::to_string(i + 1) + ": " + error;
      return false;
    }
    // Bodies follow in sample order with nothing between them, because a reader such as
    // RenderModule finds each one by adding up the lengths in the headers.
    module.insert(module.end(), body.begin(), body.end());
  }
  return true;
}

}  // namespace song
