// What a program offers the people who study it, through the machine to its
// host: finished tables and rows of named values. Neither costs the machine
// anything or changes what the program sees.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vk {

// A table the program has finished building.
struct TableInfo {
  const char* name;  // as the code names it
  const void* data;  // little-endian, exactly as in memory
  size_t bytes;
  const char* element_type;  // u8, i8, u16, i16, u32, i32, f32, or a record's name
  size_t count;              // elements
  const char* description;   // one line
};

// One named value in a row the program reports as it runs.
struct TraceField {
  const char* name;
  int64_t value;
};

}  // namespace vk
