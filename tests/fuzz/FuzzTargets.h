#pragma once
// Entry points of the fuzz targets. Each takes one input and returns 0; a broken invariant
// aborts, so libFuzzer (with its sanitizers) and the regression test see it the same way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

int Package(const uint8_t* data, size_t size);   // LZMA container, package body, entry names, marker
int Profile(const uint8_t* data, size_t size);   // the profile table, plain and scrambled
int Settings(const uint8_t* data, size_t size);  // typed readers of the settings store, energy times
int Rules(const uint8_t* data, size_t size);     // catalogue, levels, item lists, board cells, saved board
int Config(const uint8_t* data, size_t size);    // the remote configuration

// Log nothing: the readers log every bad value, and inputs are mostly bad.
void quiet();

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                                         \
  do {                                                                           \
    if (!(cond)) {                                                               \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
      std::abort();                                                              \
    }                                                                            \
  } while (0)
