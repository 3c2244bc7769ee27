#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "i18n_data.h"
#include "temp_home.h"

namespace {

std::vector<std::string> directives(const char* s) {
  std::vector<std::string> out;
  for (const char* p = std::strchr(s, '%'); p && p[1]; p = std::strchr(p + 2, '%')) out.emplace_back(p, 2);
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

// Only names stay as they are: product names such as "Conan 2" and "Python",
// and words a language borrows unchanged ("Cache", "total", the unit "s").
TEST(TranslationsTest, OnlyNamesStayInEnglish) {
  const int most_identical = i18n_data::KEY_COUNT * 7 / 100;
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    if (std::strcmp(lang.code, "en") == 0) continue;
    std::vector<std::string> identical;
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i)
      if (std::strcmp(lang.values[i], i18n_data::KEYS[i]) == 0) identical.emplace_back(i18n_data::KEYS[i]);
    EXPECT_LE(static_cast<int>(identical.size()), most_identical)
        << lang.code << " leaves " << identical.size() << " texts in English, e.g. \"" << identical.front()
        << "\"";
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
