// SPDX-License-Identifier: GPL-3.0-or-later

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "i18n_data.h"
#include "temp_home.h"

namespace {

// The printf directives of a text, in order; a "%" at the very end counts too,
// since a translation ending in one would be an invalid format.
std::vector<std::string> directives(const char* s) {
  std::vector<std::string> out;
  for (const char* p = std::strchr(s, '%'); p; p = p[1] ? std::strchr(p + 2, '%') : nullptr)
    out.emplace_back(p, p[1] ? 2 : 1);
  return out;
}

TEST(TranslationsTest, EveryLanguageIsCompleteAndKeepsThePlaceholders) {
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
      const char* key = i18n_data::KEYS[i];
      const char* value = lang.values[i];
      ASSERT_NE(value, nullptr) << lang.code << ": " << key;
      EXPECT_STRNE(value, "") << lang.code << ": " << key;
      EXPECT_EQ(directives(value), directives(key)) << lang.code << ": " << key << " -> " << value;
    }
  }
}

// A text holding a count has a translation for every plural form of every
// language. A form only one number takes (Arabic's 0, 1 and 2, Hebrew's 1
// and 2, the English singular) may spell the number out instead of holding
// its one directive.
TEST(TranslationsTest, EveryPluralFormIsTranslatedKeepingThePlaceholders) {
  ASSERT_GT(i18n_data::PLURAL_KEY_COUNT, 0);
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    ASSERT_GE(lang.plural_count, 1) << lang.code;
    std::vector<std::set<unsigned long>> numbers_of_form(static_cast<size_t>(lang.plural_count));
    for (unsigned long n = 0; n <= 1000; ++n) {
      const unsigned long form = lang.plural(n);
      ASSERT_LT(form, static_cast<unsigned long>(lang.plural_count)) << lang.code << " " << n;
      numbers_of_form[form].insert(n);
    }
    for (int i = 0; i < i18n_data::PLURAL_KEY_COUNT; ++i) {
      const char* key = i18n_data::PLURAL_KEYS_PLURAL[i];
      const std::vector<std::string> singular = directives(i18n_data::PLURAL_KEYS[i]);
      EXPECT_TRUE(singular == directives(key) || (singular.empty() && directives(key).size() == 1)) << key;
      for (int form = 0; form < lang.plural_count; ++form) {
        const char* value = lang.plural_values[i * lang.plural_count + form];
        ASSERT_NE(value, nullptr) << lang.code << ": " << key;
        EXPECT_STRNE(value, "") << lang.code << ": " << key;
        const bool spelled_out = directives(value).empty() && directives(key).size() == 1 &&
                                 numbers_of_form[static_cast<size_t>(form)].size() == 1;
        if (!spelled_out) {
          EXPECT_EQ(directives(value), directives(key)) << lang.code << "[" << form << "]: " << key << " -> " << value;
        }
      }
    }
  }
}

// The texts that may read the same as the English key: product and folder
// names, and words some languages spell the same ("extensions" in French,
// "total" in Spanish, "Version" and "Build" in German, the unit "s").
const std::set<std::string> kMayStayAsIs = {
    "Android",
    "Conan 1",
    "Conan 2",
    "Cursor — Cache",
    "Java & Gradle",
    "JavaScript & Node",
    "Python",
    "Snap %s",
    "Snap %s (Revision %s)",
    "VS Code — Cache",
    "VS Code — CachedData",
    "VS Code — extensions",
    "VS Code — workspaceStorage",
    "VS Code Insiders — Cache",
    "VSCodium — Cache",
    "Version %s (Build %s)",
    "Windsurf — Cache",
    "s",
    "total",
};

// Only names stay as they are, and only a few of them.
TEST(TranslationsTest, OnlyNamesStayInEnglish) {
  const int most_identical = i18n_data::KEY_COUNT * 7 / 100;
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    if (std::strcmp(lang.code, "en") == 0) continue;
    int identical = 0;
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
      if (std::strcmp(lang.values[i], i18n_data::KEYS[i]) != 0) continue;
      ++identical;
      EXPECT_TRUE(kMayStayAsIs.count(i18n_data::KEYS[i])) << lang.code << " leaves \"" << i18n_data::KEYS[i]
                                                           << "\" in English";
    }
    EXPECT_LE(identical, most_identical) << lang.code << " leaves " << identical << " texts in English";
  }
}

TEST(TranslationsTest, NoPoFileHoldsFuzzyEntries) {
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    const std::string po = read_file(std::string(BRELLVANE_SOURCE_DIR) + "/po/" + lang.code + ".po");
    ASSERT_FALSE(po.empty()) << lang.code << ".po is missing";
    std::istringstream lines(po);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
      ++number;
      if (line.rfind("#,", 0) == 0) {
        EXPECT_EQ(line.find("fuzzy"), std::string::npos) << lang.code << ".po:" << number;
      }
    }
  }
}

}  // namespace
