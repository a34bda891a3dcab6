// Stage bytes with settings no writer would store: the writer normalises,
// so the values are put into the written settings record afterwards.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "data/stage.h"
#include "tests/support/record_bytes.h"

using tStageSetting = std::pair<std::int32_t cStage::*, std::int32_t>;

// The stage as a file holds it after the version word, with each named
// int32 setting replaced.
inline std::string StageBytesWith(cStage stage, const std::vector<tStageSetting>& settings) {
  std::string bytes = Written(stage);  // registers the current layout
  std::size_t at = 4;                  // past the field count
  for (const cFieldDesc& d : stage.FieldDescs()) {
    for (const auto& [member, value] : settings)
      if (d.pointer == &(stage.*member)) std::memcpy(bytes.data() + at, &value, 4);
    at += static_cast<std::size_t>(d.count) * static_cast<std::size_t>(d.size);
  }
  return bytes;
}
