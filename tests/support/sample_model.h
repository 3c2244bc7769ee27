// SPDX-License-Identifier: GPL-3.0-or-later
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
// One category as its detail screen shows it: Android platform folders with
// the newest kept, one entry still being measured, one with a listing
// detail, mixed safety and ages, two selected.
CatState sample_detail_category();
// A projects category of count node_modules folders with long paths,
// largest first, every seventh selected.
CatState long_list_category(int count);
// Dependency folders found in projects: each with when its project was last
// worked on beside its own age, proven, unproven and vetoed, one selected.
CatState sample_projects_category();
// The page of projects over the entries of the projects categories: each
// entry's project is the folder holding it (no disk is read), the rows in
// the order their first entry comes, not yet sorted.
void group_by_parent_folder(App& app);
// The sample machine and a projects folder of count projects, each with a
// node_modules, every second with a dist and every third with a .venv, in
// their three categories; the page of projects grouping them, largest
// first, on screen.
void projects_page_model(App& app, int count);
// Entries a clean could not delete, each with its reason; one unmeasured.
std::vector<Item> sample_manual_items();
