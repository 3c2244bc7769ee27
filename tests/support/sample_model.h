// Models of scan results for drawing tests, screen pictures and the frame
// benchmark: categories as the catalog defines them, with entries, sizes and
// selections, without touching the file system.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app.h"

// A scanned category of the catalog's kind holding the given entries.
CatState sample_category(const std::string& id, GroupKind group, const std::string& title, Glyph glyph,
                         std::vector<Item> items);
Item sample_item(const std::string& path, int64_t size, SafetyLevel safety = Safe, bool selected = false);

// A developer's machine after a scan: about twenty categories in eight
// groups, from a few kilobytes to tens of gigabytes, two entries selected.
std::vector<CatState> realistic_model();
// The same categories, none scanned yet.
std::vector<CatState> unscanned_model();
// total_entries entries spread over the categories of realistic_model, with
// long paths; every third entry selected.
std::vector<CatState> large_model(int total_entries);
