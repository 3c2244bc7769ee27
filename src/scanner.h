// Listing a category's entries and measuring directory trees in allocated
// bytes, hard links counted once per entry and links never followed; the
// guarded forms give up after a time limit without blocking the caller.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "catalog.h"

struct ScannedInfo {
  std::string path;  // display path of the entry
  std::string name;
  std::string detail;
  time_t modified = 0;
};

namespace scanner {

struct Measure {
  int64_t bytes = 0;
  time_t newest_mtime = 0;
};

Measure measure(const std::string& path, const std::atomic<bool>* cancel);
int64_t size(const std::string& path, const std::atomic<bool>* cancel);
std::vector<ScannedInfo> list(const CategoryDef& def, const std::atomic<bool>* cancel);

Measure measure_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel);
int64_t size_guarded(const std::string& path, double timeout_seconds, const std::atomic<bool>* cancel);
std::vector<ScannedInfo> list_guarded(const CategoryDef& def, double timeout_seconds,
                                      const std::atomic<bool>* cancel);

}  // namespace scanner
