// SPDX-License-Identifier: GPL-3.0-or-later

#include "i18n.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>

#include "format.h"
#include "i18n_data.h"
#include "temp_home.h"

namespace {

// Counts printf directives so that a key and its translation can be compared. After each '%' the
// search resumes two characters on, which consumes "%%" as one escaped pair: "100%% of %s" gives
// 1.
int count_directives(const char* text) {
  int count = 0;
  for (const char* p = std::strchr(text, '%'); p; p = std::strchr(p + 2, '%')) {
    if (p[1] == '%') continue;
    ++count;
    // A '%' at the very end has been counted by now; stepping on to p + 2 would start the next
    // search beyond the terminator.
    if (!p[1]) break;
  }
  return count;
}

// Compares neighbours with strcmp, which orders by unsigned bytes. Demanding strictly less also
// rules out duplicate keys, for which a binary search could land on either one.
TEST(I18nTable, KeysAreStrictlySortedForBinarySearch) {
  for (int i = 1; i < i18n_data::KEY_COUNT; ++i)
    EXPECT_LT(std::strcmp(i18n_data::KEYS[i - 1], i18n_data::KEYS[i]), 0) << i18n_data::KEYS[i];
}

TEST(I18nTable, EveryLanguageTranslatesEveryKeyKeepingItsDirectives) {
  // Adding or removing a language means updating this number, the size check on available() and
  // the row table further down.
  ASSERT_EQ(i18n_data::LANG_COUNT, 44);
  for (const i18n_data::LangEntry& lang : i18n_data::LANGS) {
    for (int i = 0; i < i18n_data::KEY_COUNT; ++i) {
      const char* value = lang.values[i];
      // This has to be an ASSERT: the next checks dereference the pointer, and a null would crash
      // the run instead of reporting the language.
      ASSERT_NE(value, nullptr) << lang.code;
      EXPECT_NE(value[0], '\0') << lang.code << ": " << i18n_data::KEYS[i];
      // Translations are used as format strings with the arguments meant for the English key, so a
      // missing directive would drop a value and an extra one would have no argument.
      EXPECT_EQ(count_directives(value), count_directives(i18n_data::KEYS[i])) << lang.code << ": " << value;
    }
  }
}

// English text and key must match in content, which is what EXPECT_STREQ compares; pointer
// identity is not required here.
TEST(I18nTable, EnglishIsTheKeys) {
  I18n::instance().set_language("en");
  for (int i = 0; i < i18n_data::KEY_COUNT; ++i) EXPECT_STREQ(tr(i18n_data::KEYS[i]), i18n_data::KEYS[i]);
}

// EXPECT_EQ on const char* compares addresses, so these checks demand the caller's own pointer
// back, not a copy. Code can therefore pass paths or other untranslatable text through tr, but the
// result lives no longer than the argument did.
TEST(I18n, TextThatIsNoKeyComesBackAsTheSamePointer) {
  I18n& i18n = I18n::instance();
  for (const char* code : {"en", "de", "ar"}) {
    i18n.set_language(code);
    const std::string path = "/home/user/.cache/pip";
    EXPECT_EQ(i18n.tr(path.c_str()), path.c_str());
    const char* empty = "";
    EXPECT_EQ(tr(empty), empty);
    EXPECT_EQ(tr(nullptr), nullptr);
    // One trailing space is enough to miss the key "Cancel": lookup is exact and does no trimming.
    const char* almost_a_key = "Cancel ";
    EXPECT_EQ(tr(almost_a_key), almost_a_key);
    // This and the 0xff string below aim at the two ends of the search range. strcmp compares
    // bytes as unsigned, so 0xff ranks after any valid UTF-8 text.
    const char* before_every_key = " ";
    EXPECT_EQ(tr(before_every_key), before_every_key);
    const char* after_every_key = "\xff";
    EXPECT_EQ(tr(after_every_key), after_every_key);
  }
}

TEST(I18n, KeysTranslateAndFormat) {
  I18n& i18n = I18n::instance();
  i18n.set_language("en");
  EXPECT_STREQ(tr("Cancel"), "Cancel");
  // The count selects the form, while the text that replaces %s is a separate argument. That lets
  // callers pass a number already grouped for the language.
  EXPECT_EQ(i18n.trnf("%s file", "%s files", 3, "3"), "3 files");
  EXPECT_EQ(i18n.trnf("%s entry · %s in total", "%s entries · %s in total", 2, "2", "5 MB"), "2 entries · 5 MB in total");
  // An unknown key is still used as a format string, so its arguments are filled in even without a
  // translation.
  EXPECT_EQ(i18n.trf("not a key %s", "x"), "not a key x");
  i18n.set_language("de");
  EXPECT_STREQ(tr("Cancel"), "Abbrechen");
  EXPECT_EQ(i18n.trnf("%s file", "%s files", 3, "3"), "3 Dateien");
  EXPECT_EQ(i18n.trnf("%s item · %s", "%s items · %s", 4, "4", "1,50 MB"), "4 Elemente · 1,50 MB");
  EXPECT_EQ(i18n.trnf("%s item · %s", "%s items · %s", 1, "1", "1,50 MB"), "1 Element · 1,50 MB");
}

// Each language's own plural rule picks the form: Polish and Russian have
// three, Arabic six, and the ages need them as much as the counts do.
TEST(I18n, CountsAndAgesTakeTheFormOfTheirNumber) {
  // One count with the text it must produce along two routes, the file counter and the age in
  // years, so that both are held to the same plural rule.
  struct Case {
    const char* code;
    int64_t n;
    const char* files;
    const char* years_ago;
  };
  // The larger numbers show that the last digit alone does not decide: Polish 22 goes with 2 but
  // 12 goes with 5, and Russian 21 goes with 1 but 11 goes with 5. French treats 0 as singular,
  // unlike English. Some Arabic forms, such as those for 1 and 2, spell the amount out and leave
  // the number argument unused.
  const Case cases[] = {
      {"en", 0, "0 files", "0 y ago"},
      {"en", 1, "1 file", "1 y ago"},
      {"en", 2, "2 files", "2 y ago"},
      {"pl", 1, "1 plik", "1 rok temu"},
      {"pl", 2, "2 pliki", "2 lata temu"},
      {"pl", 5, "5 plików", "5 lat temu"},
      {"pl", 22, "22 pliki", "22 lata temu"},
      {"pl", 12, "12 plików", "12 lat temu"},
      {"ru", 1, "1 файл", "1 год назад"},
      {"ru", 3, "3 файла", "3 года назад"},
      {"ru", 5, "5 файлов", "5 лет назад"},
      {"ru", 21, "21 файл", "21 год назад"},
      {"ru", 11, "11 файлов", "11 лет назад"},
      {"ar", 0, "لا ملفات", "منذ 0 سنة"},
      {"ar", 1, "ملف واحد", "منذ سنة"},
      {"ar", 2, "ملفان", "منذ سنتين"},
      {"ar", 3, "3 ملفات", "منذ 3 سنوات"},
      {"ar", 11, "11 ملفًا", "منذ 11 سنةً"},
      {"ar", 100, "100 ملف", "منذ 100 سنة"},
      {"fr", 0, "0 fichier", "il y a 0 an"},
      {"fr", 2, "2 fichiers", "il y a 2 ans"},
  };
  const int64_t now = 1700000000;
  // This is 365.25 days of 86400 s, so c.n * year is a whole number of the years that
  // fmt::relative counts.
  const int64_t year = 31557600;
  I18n& i18n = I18n::instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.n));
    i18n.set_language(c.code);
    EXPECT_EQ(fmt::files(c.n), c.files);
    const std::string number = fmt::count(c.n);
    // Singular and plural keys are the same string because the English abbreviation does not
    // change; the count still has to pick the form in the other languages.
    EXPECT_EQ(i18n.trnf("%s y ago", "%s y ago", c.n, number.c_str()), c.years_ago);
    // Zero is left out because an age of 0 s reads "just now", not "0 y ago".
    if (c.n > 0) {
      EXPECT_EQ(fmt::relative(now - c.n * year, now), c.years_ago);
    }
  }
}

// Although Arabic is active, with its several plural forms, a pair that has no entry falls back to
// singular for 1 and plural otherwise. The caller's own pointer comes back, as with tr.
TEST(I18n, TextWithoutPluralEntryFollowsTheEnglishRule) {
  I18n& i18n = I18n::instance();
  i18n.set_language("ar");
  const char* singular = "%s thing";
  const char* plural = "%s things";
  EXPECT_EQ(i18n.trn(singular, plural, 1), singular);
  EXPECT_EQ(i18n.trn(singular, plural, 0), plural);
  EXPECT_EQ(trn(singular, plural, 2), plural);
  EXPECT_EQ(i18n.trnf(singular, plural, 7, "7"), "7 things");
  // A key of the plain table is no plural key.
  EXPECT_STREQ(i18n.trn("Cancel", "Cancels", 2), "Cancels");
  // Negative counts take the form of their magnitude.
  i18n.set_language("ru");
  // In C++, -21 % 10 is -1, so a rule applied to the signed value would miss the singular form
  // that Russian gives to 21.
  EXPECT_STREQ(i18n.trn("%s file", "%s files", -21), i18n.trn("%s file", "%s files", 21));
}

// Group headers are drawn in capitals; the letters follow the interface
// language, not the process locale.
TEST(I18n, UpperCaseFollowsTheLanguage) {
  struct Case {
    const char* code;
    const char* key;
    const char* upper;
  };
  // Keys are translated first and the result is capitalised, so the rules act on the translated
  // words. Turkish turns i into dotted İ, whereas English turns the s of "IDEs" into a plain S and
  // Greek loses its accents.
  const Case cases[] = {
      {"tr", "C/C++ & build systems", "C/C++ VE DERLEME SİSTEMLERİ"},
      {"tr", "Your projects", "PROJELERİNİZ"},
      {"tr", "IDEs & editors", "IDE'LER VE DÜZENLEYİCİLER"},
      {"en", "IDEs & editors", "IDES & EDITORS"},
      {"de", "Embedded", "EINGEBETTETE SYSTEME"},
      {"el", "Your projects", "ΤΑ ΕΡΓΑ ΣΑΣ"},
      {"ru", "Your projects", "ВАШИ ПРОЕКТЫ"},
  };
  I18n& i18n = I18n::instance();
  for (const Case& c : cases) {
    i18n.set_language(c.code);
    EXPECT_EQ(i18n.upper(tr(c.key)), c.upper) << c.code << " " << c.key;
  }
  i18n.set_language("tr");
  // The other half of the Turkish pair: dotless ı becomes plain I, so the two letters stay
  // distinct in capitals.
  EXPECT_EQ(i18n.upper("ılık ışık"), "ILIK IŞIK");
  i18n.set_language("de");
  // One letter becomes two, so the number of characters can grow and a letter-by-letter
  // replacement would not do.
  EXPECT_EQ(i18n.upper("Größe"), "GRÖSSE");
  i18n.set_language("el");
  // Greek capitals drop the stress accent but keep the diaeresis: ό becomes Ο, while ϊ becomes Ϊ.
  EXPECT_EQ(i18n.upper("Εργαλεία και προϊόντα"), "ΕΡΓΑΛΕΙΑ ΚΑΙ ΠΡΟΪΟΝΤΑ");
  i18n.set_language("en");
  EXPECT_EQ(i18n.upper("istanbul"), "ISTANBUL");
  // The byte 0xff cannot occur in UTF-8. Such text comes back whole and unchanged, so even its
  // ASCII letters stay lower case.
  const std::string broken = "bad \xff byte";
  EXPECT_EQ(i18n.upper(broken), broken);
}

TEST(I18n, UnknownCodeIsKeptAsSettingButEnglishIsUsed) {
  I18n& i18n = I18n::instance();
  // Starting from German shows that an unknown code really switches to English and does not leave
  // the previous language in place.
  i18n.set_language("de");
  i18n.set_language("xx");
  EXPECT_EQ(i18n.language(), "xx");
  EXPECT_EQ(i18n.effective_language(), "en");
  EXPECT_STREQ(tr("Cancel"), "Cancel");
  // An empty setting is stored as "auto", so language() does not return an empty string here.
  i18n.set_language("");
  EXPECT_EQ(i18n.language(), "auto");
}

TEST(I18n, FourLanguagesAreRightToLeft) {
  I18n& i18n = I18n::instance();
  // The expected set is written out by hand, independent of the table, and is checked against both
  // the listed flag and the state of the active language.
  const std::set<std::string> rtl = {"ar", "fa", "he", "ur"};
  const std::vector<LanguageInfo> languages = i18n.available();
  ASSERT_EQ(languages.size(), 44u);
  for (const LanguageInfo& lang : languages) {
    i18n.set_language(lang.code);
    EXPECT_EQ(i18n.effective_language(), lang.code);
    EXPECT_EQ(i18n.is_rtl(), rtl.count(lang.code) == 1) << lang.code;
    EXPECT_EQ(lang.rtl, rtl.count(lang.code) == 1) << lang.code;
  }
  // The list is ordered by code, with zh_TW after its prefix zh.
  EXPECT_EQ(languages.front().code, "ar");
  EXPECT_EQ(languages.back().code, "zh_TW");
  EXPECT_EQ(languages.back().native_name, "繁體中文");
}

TEST(I18n, NumberAndDateFormatsFollowTheLanguage) {
  struct Case {
    const char* code;
    const char* decimal;
    const char* group;
    const char* date;
  };
  // An empty group string, as in Portuguese, means digits are not grouped; it is not a null
  // pointer. The unknown code xx gets the English conventions.
  const Case cases[] = {
      {"en", ".", ",", "%m/%d/%y"},  {"de", ",", ".", "%d.%m.%y"},     {"fr", ",", "\u202F", "%d/%m/%y"},
      {"pt", ",", "", "%d/%m/%y"},   {"zh_TW", ".", ",", "%y/%m/%d"},  {"lv", ",", "\u202F", "%y.%m.%d"},
      {"xx", ".", ",", "%m/%d/%y"},
  };
  I18n& i18n = I18n::instance();
  for (const Case& c : cases) {
    i18n.set_language(c.code);
    EXPECT_STREQ(i18n.number_format().decimal, c.decimal) << c.code;
    EXPECT_STREQ(i18n.number_format().group, c.group) << c.code;
    EXPECT_STREQ(i18n.date_format(), c.date) << c.code;
  }
}

// The whole language table as the interface offers it: a changed name,
// direction, separator or date pattern shows up here.
TEST(I18n, EveryLanguageRowAsTabled) {
  struct Row {
    const char* code;
    const char* native_name;
    bool rtl;
    const char* decimal;
    const char* group;
    const char* date;
  };
  // The order matters: rows are compared with available() by index, so a new language belongs at
  // its place in code order.
  const Row rows[] = {
      {"ar", "العربية", true, ".", ",", "%d/%m/%y"},
      {"bg", "Български", false, ",", "", "%d.%m.%y"},
      {"bn", "বাংলা", false, ".", ",", "%d/%m/%y"},
      {"ca", "Català", false, ",", ".", "%d/%m/%y"},
      {"cs", "Čeština", false, ",", "\u202F", "%d.%m.%y"},
      {"da", "Dansk", false, ",", ".", "%d-%m-%y"},
      {"de", "Deutsch", false, ",", ".", "%d.%m.%y"},
      {"el", "Ελληνικά", false, ",", ".", "%d/%m/%y"},
      {"en", "English", false, ".", ",", "%m/%d/%y"},
      {"es", "Español", false, ",", ".", "%d/%m/%y"},
      {"fa", "فارسی", true, ".", ",", "%y/%m/%d"},
      {"fi", "Suomi", false, ",", "\u202F", "%d.%m.%y"},
      {"fr", "Français", false, ",", "\u202F", "%d/%m/%y"},
      {"he", "עברית", true, ".", ",", "%d/%m/%y"},
      {"hi", "हिन्दी", false, ".", ",", "%d/%m/%y"},
      {"hr", "Hrvatski", false, ",", ".", "%d.%m.%y"},
      {"hu", "Magyar", false, ",", ".", "%y-%m-%d"},
      {"id", "Bahasa Indonesia", false, ",", ".", "%d/%m/%y"},
      {"it", "Italiano", false, ",", ".", "%d/%m/%y"},
      {"ja", "日本語", false, ".", ",", "%y/%m/%d"},
      {"ko", "한국어", false, ".", ",", "%y/%m/%d"},
      {"lt", "Lietuvių", false, ",", ".", "%y-%m-%d"},
      {"lv", "Latviešu", false, ",", "\u202F", "%y.%m.%d"},
      {"ms", "Bahasa Melayu", false, ".", ",", "%d/%m/%y"},
      {"nb", "Norsk bokmål", false, ",", "\u202F", "%d.%m.%y"},
      {"ne", "नेपाली", false, ".", ",", "%y/%m/%d"},
      {"nl", "Nederlands", false, ",", ".", "%d-%m-%y"},
      {"pl", "Polski", false, ",", "\u202F", "%d.%m.%y"},
      {"pt", "Português", false, ",", "", "%d/%m/%y"},
      {"ro", "Română", false, ",", ".", "%d.%m.%y"},
      {"ru", "Русский", false, ",", "\u202F", "%d.%m.%y"},
      {"sk", "Slovenčina", false, ",", "\u202F", "%d.%m.%y"},
      {"sl", "Slovenščina", false, ",", ".", "%d.%m.%y"},
      {"sr", "Српски", false, ",", "", "%d.%m.%y"},
      {"sv", "Svenska", false, ",", "\u202F", "%y-%m-%d"},
      {"sw", "Kiswahili", false, ".", ",", "%d/%m/%y"},
      {"th", "ไทย", false, ".", ",", "%d/%m/%y"},
      {"tl", "Tagalog", false, ".", ",", "%m/%d/%y"},
      {"tr", "Türkçe", false, ",", ".", "%d-%m-%y"},
      {"uk", "Українська", false, ",", "\u202F", "%d.%m.%y"},
      {"ur", "اردو", true, ".", ",", "%d/%m/%y"},
      {"vi", "Tiếng Việt", false, ",", ".", "%d/%m/%y"},
      {"zh", "中文", false, ".", ",", "%y/%m/%d"},
      {"zh_TW", "繁體中文", false, ".", ",", "%y/%m/%d"},
  };
  I18n& i18n = I18n::instance();
  const std::vector<LanguageInfo> languages = i18n.available();
  // Stops the test on a size mismatch, since the loop indexes both sequences with the same i.
  ASSERT_EQ(languages.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.code);
    EXPECT_EQ(languages[i].code, row.code);
    EXPECT_EQ(languages[i].native_name, row.native_name);
    EXPECT_EQ(languages[i].rtl, row.rtl);
    // The checks above read the listed entry; from here on the same row is checked through the
    // active language, which needs the switch first.
    i18n.set_language(row.code);
    EXPECT_EQ(i18n.effective_language(), row.code);
    EXPECT_EQ(i18n.is_rtl(), row.rtl);
    EXPECT_STREQ(i18n.number_format().decimal, row.decimal);
    EXPECT_STREQ(i18n.number_format().group, row.group);
    EXPECT_STREQ(i18n.date_format(), row.date);
  }
  // Each row points at the array named after its code.
  EXPECT_EQ(i18n_data::LANGS[6].values, i18n_data::VALUES_de);
  // These indexes are positions in the table, with en the ninth row and zh_TW the last of 44. A
  // language inserted ahead of them shifts the numbers.
  EXPECT_EQ(i18n_data::LANGS[8].values, i18n_data::VALUES_en);
  EXPECT_EQ(i18n_data::LANGS[43].values, i18n_data::VALUES_zh_TW);
}

// Each case runs in a process of its own under CTest, and GLib reads the
// environment on its first call, so the variables are set before that.
struct DetectCase {
  // Becomes part of the test's name, so it must be unique and consist of letters, digits or
  // underscores, as GoogleTest requires. In the environment fields below, null stands for a
  // variable that is absent.
  const char* name;
  const char* language;
  const char* lc_all;
  const char* lang;
  const char* expected;
};

// Needs no state of its own; it ties the DetectCase parameter to the test body and the list of
// environments.
class DetectSystemLanguage : public testing::TestWithParam<DetectCase> {};

TEST_P(DetectSystemLanguage, FollowsThePreferredLanguages) {
  const DetectCase& c = GetParam();
  set_env("LANGUAGE", c.language);
  set_env("LC_ALL", c.lc_all);
  // LC_MESSAGES ranks between LC_ALL and LANG, so a value inherited from the machine running the
  // test would override the case's LANG.
  set_env("LC_MESSAGES", nullptr);
  set_env("LANG", c.lang);
  I18n& i18n = I18n::instance();
  EXPECT_EQ(i18n.detect_system_language(), c.expected);
  // The setting keeps the word "auto" while the effective language is the detected one, so the two
  // getters differ on purpose.
  i18n.set_language("auto");
  EXPECT_EQ(i18n.language(), "auto");
  EXPECT_EQ(i18n.effective_language(), c.expected);
}

// Names are tried in order of preference, each reduced to a tabled language if its full form has
// no row: zh_TW matches directly, zh_HK falls back to zh and sr_RS@latin to sr. For "nn_NO:de_AT"
// the first name finds nothing, so the second yields de. When no name matches, English is used.
INSTANTIATE_TEST_SUITE_P(
    Environments, DetectSystemLanguage,
    testing::Values(DetectCase{"LanguageListFirst", "fr:de", nullptr, "de_DE.UTF-8", "fr"},
                    DetectCase{"TraditionalChinese", nullptr, nullptr, "zh_TW.UTF-8", "zh_TW"},
                    DetectCase{"HongKongFallsToChinese", nullptr, nullptr, "zh_HK.UTF-8", "zh"},
                    DetectCase{"MainlandChinese", nullptr, nullptr, "zh_CN.UTF-8", "zh"},
                    DetectCase{"SerbianLatinModifier", nullptr, nullptr, "sr_RS@latin", "sr"},
                    DetectCase{"BrazilianPortuguese", nullptr, nullptr, "pt_BR.UTF-8", "pt"},
                    DetectCase{"NynorskUnmatched", nullptr, nullptr, "nn_NO", "en"},
                    DetectCase{"LaterNameMatches", "nn_NO:de_AT", nullptr, "C", "de"},
                    DetectCase{"LcAllBeforeLang", nullptr, "ja_JP.UTF-8", "de_DE.UTF-8", "ja"},
                    DetectCase{"Hebrew", nullptr, nullptr, "he_IL.UTF-8", "he"},
                    DetectCase{"CUtf8", nullptr, nullptr, "C.UTF-8", "en"},
                    DetectCase{"NothingSet", nullptr, nullptr, nullptr, "en"}),
    [](const testing::TestParamInfo<DetectCase>& info) { return std::string(info.param.name); });

// A clean worker translates failure reasons while the user may switch the
// language; every read must give one whole language's text.
TEST(I18n, LanguageSwitchWhileAnotherThreadTranslates) {
  I18n& i18n = I18n::instance();
  i18n.set_language("en");
  const char* key = "Permission denied";
  // The valid answers are collected before the worker starts. It later compares addresses, which
  // works because a translation keeps its address across language switches.
  const char* english = tr(key);
  i18n.set_language("de");
  const char* german = tr(key);
  i18n.set_language("ar");
  const char* arabic = tr(key);
  std::atomic<bool> stop{false};
  std::atomic<int> bad{0};
  std::thread worker([&] {
    while (!stop.load()) {
      const char* text = tr(key);
      const std::string formatted = i18n.trnf("%s file", "%s files", 3, "3");
      // Both separators are taken from one returned value, so they come from a single call even if
      // the language changes right afterwards.
      const I18n::NumberFormat nf = i18n.number_format();
      if (text != english && text != german && text != arabic) bad++;
      // Each of the three languages writes this count with the digit 3, so its absence means a
      // damaged result whichever language was active.
      if (formatted.find('3') == std::string::npos) bad++;
      if (!nf.decimal || !nf.group) bad++;
      (void)i18n.is_rtl();
      (void)i18n.effective_language();
    }
  });
  // Cycles through German, Arabic and English while the worker reads. The last step, i = 1999, has
  // remainder 1 and leaves Arabic set in the shared instance.
  for (int i = 0; i < 2000; ++i) i18n.set_language(i % 3 == 0 ? "de" : i % 3 == 1 ? "ar" : "en");
  stop.store(true);
  // The worker uses locals of this test by reference, so it must finish before they go out of
  // scope; destroying a thread that is still joinable would also end the process. Joining first
  // makes the count final when it is checked.
  worker.join();
  EXPECT_EQ(bad.load(), 0);
}

}  // namespace
