// The seam's other half: what the show offers the people who study it,
// through the machine to its host (finished tables, rows of named values,
// named variables). None of these costs the machine anything or changes
// anything the program sees; the show's files that publish something
// include this beside platform/pc.h.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/study.h"

namespace pc {

using vk::TraceField;

// Offers a finished table to the host.
void PublishTable(const char* name, const void* data, size_t bytes, const char* element_type,
                  size_t count, const char* description);

// The start-up is done: tells the host, which may look at the devices.
void StartupComplete();

// A running-order entry begins (its index from 1), before anything of it
// runs: the machine's owner may save the run there and go on from it later.
void EntryBegins(uint16_t entry);

template <typename T>
constexpr const char* ElementTypeName() {
  if constexpr (std::is_same_v<T, float>)
    return "f32";
  else if constexpr (std::is_same_v<T, double>)
    return "f64";
  else if constexpr (std::is_integral_v<T>) {
    constexpr const char* kSigned[] = {"i8", "i16", "", "i32", "", "", "", "i64"};
    constexpr const char* kUnsigned[] = {"u8", "u16", "", "u32", "", "", "", "u64"};
    return std::is_signed_v<T> ? kSigned[sizeof(T) - 1] : kUnsigned[sizeof(T) - 1];
  } else {
    return "record";
  }
}

// An array of numbers, its element type taken from the array.
template <typename T, size_t N>
void PublishTable(const char* name, const T (&table)[N], const char* description) {
  PublishTable(name, table, sizeof table, ElementTypeName<std::remove_cv_t<T>>(), N, description);
}
template <typename T, size_t N>
void PublishTable(const char* name, const std::array<T, N>& table, const char* description) {
  PublishTable(name, table.data(), sizeof table, ElementTypeName<std::remove_cv_t<T>>(), N,
               description);
}

// Whether the host keeps the rows of `stream`; TraceRow reports one.
bool HostWantsTrace(const char* stream);
void TraceRow(const char* stream, const TraceField* fields, size_t count);

// Names a variable of the show for the host's trace.
void WatchBytes(const char* name, const void* variable, int bytes, bool is_signed);
template <typename T>
void Watch(const char* name, const T& variable) {
  static_assert(std::is_integral_v<T>);
  WatchBytes(name, &variable, sizeof(T), std::is_signed_v<T>);
}

}  // namespace pc
