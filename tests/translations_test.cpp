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

// The translation of a key in a language, or "" where the key is unknown.
std::string text_of(const i18n_data::LangEntry& lang, const char* key) {
  for (int i = 0; i < i18n_data::KEY_COUNT; ++i)
    if (std::strcmp(i18n_data::KEYS[i], key) == 0) return lang.values[i];
  return std::string();
}

// The marks that open and close a quoted label in one language or another,
// and the no-break space French keeps inside its guillemets.
constexpr const char* kQuoteMarks[] = {"„", "“", "”", "«", "»", "‘", "’", "‚", "‹", "›", "「", "」", "\"", "\u00a0"};

// The quote marks that stand right before (step -1) or after (step +1) the
// text at [begin, end) of s.
std::string marks_beside(const std::string& s, size_t begin, size_t end, int step) {
  std::string marks;
  for (bool found = true; found;) {
    found = false;
    for (const char* mark : kQuoteMarks) {
      const size_t n = std::strlen(mark);
      if (step < 0 && begin >= n && s.compare(begin - n, n, mark) == 0) {
        marks.insert(0, mark);
        begin -= n;
        found = true;
      } else if (step > 0 && s.compare(end, n, mark) == 0) {
        marks += mark;
        end += n;
        found = true;
      }
    }
  }
  return marks;
}

// Where a text names a safety level as the label the user sees on a card, a
// translation gives that level's own translated label, quoted the way its
// language quotes labels (which its deletion warning shows around "Risky"):
// a bare adjective, or an inflected one, reads as a description instead.
TEST(TranslationsTest, LevelsNamedAsLabelsAreQuotedAsTheLanguageQuotesLabels) {
  const char* warning =
      "This cannot be undone. Caches and build folders are recreated by their tools; anything marked Risky is not.";
  struct Use {
    const char* key;
    const char* level;
  };
  const Use uses[] = {{warning, "Risky"},
                      {"%s: no entry is Safe to delete.", "Safe"},
                      {"Delete the Safe entries of these categories, never the newest kept version", "Safe"}};
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    if (std::strcmp(lang.code, "en") == 0) continue;
    SCOPED_TRACE(lang.code);
    const std::string risky = text_of(lang, "Risky");
    const std::string sentence = text_of(lang, warning);
    const size_t at = sentence.find(risky);
    ASSERT_NE(at, std::string::npos) << "the warning does not name the label " << risky << ": " << sentence;
    const std::string open = marks_beside(sentence, at, at + risky.size(), -1);
    const std::string close = marks_beside(sentence, at, at + risky.size(), +1);
    ASSERT_FALSE(open.empty() || close.empty()) << "the warning does not quote " << risky << ": " << sentence;
    for (const Use& use : uses) {
      const std::string quoted = open + text_of(lang, use.level) + close;
      EXPECT_NE(text_of(lang, use.key).find(quoted), std::string::npos)
          << use.key << " -> " << text_of(lang, use.key) << " (wants " << quoted << ")";
    }
  }
}

// French sets a no-break space before ":", ";", "?" and "!", so that a line
// never begins with one of them.
TEST(TranslationsTest, FrenchKeepsTheNoBreakSpaceBeforeDoublePunctuation) {
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    if (std::strcmp(lang.code, "fr") != 0) continue;
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
      const std::string text = lang.values[i];
      for (const char* mark : {" :", " ;", " ?", " !"})
        EXPECT_EQ(text.find(mark), std::string::npos) << i18n_data::KEYS[i] << " -> " << text;
    }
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
