// SPDX-License-Identifier: GPL-3.0-or-later

#include "i18n.h"

#include <glib.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "i18n_data.h"

namespace {

// Looks up interface texts in the generated tables of i18n_data and supplies the number, date and
// capitalisation rules of the chosen language. set_language resolves a code to an index into
// LANGS, which the lookups load on each call, so a change takes effect at the next one. Texts are
// found by binary search on their English key, and a missing key falls back to the English text
// itself. The rest orders languages for a chooser and picks one from the system's settings.
struct NumberFormatRow {
  const char* code;
  const char* decimal;
  const char* group;
};

struct DateFormatRow {
  const char* code;
  const char* pattern;
};

// A narrow no-break space, so a grouped number is not split at a line end. It takes three bytes in
// UTF-8, so separators must be handled as strings, not as single characters.
constexpr const char* NNBSP = "\u202F";

// Searched from the start for an exact code, so the order of rows is free. An empty group means
// digits are not grouped.
const NumberFormatRow kNumberFormats[] = {
    {"ar", ".", ","},    {"bg", ",", ""},     {"bn", ".", ","},    {"ca", ",", "."},    {"cs", ",", NNBSP},
    {"da", ",", "."},    {"de", ",", "."},    {"el", ",", "."},    {"en", ".", ","},    {"es", ",", "."},
    {"fa", ".", ","},    {"fi", ",", NNBSP},  {"fr", ",", NNBSP},  {"he", ".", ","},    {"hi", ".", ","},
    {"hr", ",", "."},    {"hu", ",", "."},    {"id", ",", "."},    {"it", ",", "."},    {"ja", ".", ","},
    {"ko", ".", ","},    {"lt", ",", "."},    {"lv", ",", NNBSP},  {"ms", ".", ","},    {"nb", ",", NNBSP},
    {"ne", ".", ","},    {"nl", ",", "."},    {"pl", ",", NNBSP},  {"pt", ",", ""},     {"ro", ",", "."},
    {"ru", ",", NNBSP},  {"sk", ",", NNBSP},  {"sl", ",", "."},    {"sr", ",", ""},     {"sv", ",", NNBSP},
    {"sw", ".", ","},    {"th", ".", ","},    {"tl", ".", ","},    {"tr", ",", "."},    {"uk", ",", NNBSP},
    {"ur", ".", ","},    {"vi", ",", "."},    {"zh", ".", ","},    {"zh_TW", ".", ","},
};

const DateFormatRow kDateFormats[] = {
    {"ar", "%d/%m/%y"}, {"bg", "%d.%m.%y"}, {"bn", "%d/%m/%y"}, {"ca", "%d/%m/%y"}, {"cs", "%d.%m.%y"},
    {"da", "%d-%m-%y"}, {"de", "%d.%m.%y"}, {"el", "%d/%m/%y"}, {"en", "%m/%d/%y"}, {"es", "%d/%m/%y"},
    {"fa", "%y/%m/%d"}, {"fi", "%d.%m.%y"}, {"fr", "%d/%m/%y"}, {"he", "%d/%m/%y"}, {"hi", "%d/%m/%y"},
    {"hr", "%d.%m.%y"}, {"hu", "%y-%m-%d"}, {"id", "%d/%m/%y"}, {"it", "%d/%m/%y"}, {"ja", "%y/%m/%d"},
    {"ko", "%y/%m/%d"}, {"lt", "%y-%m-%d"}, {"lv", "%y.%m.%d"}, {"ms", "%d/%m/%y"}, {"nb", "%d.%m.%y"},
    {"ne", "%y/%m/%d"}, {"nl", "%d-%m-%y"}, {"pl", "%d.%m.%y"}, {"pt", "%d/%m/%y"}, {"ro", "%d.%m.%y"},
    {"ru", "%d.%m.%y"}, {"sk", "%d.%m.%y"}, {"sl", "%d.%m.%y"}, {"sr", "%d.%m.%y"}, {"sv", "%y-%m-%d"},
    {"sw", "%d/%m/%y"}, {"th", "%d/%m/%y"}, {"tl", "%m/%d/%y"}, {"tr", "%d-%m-%y"}, {"uk", "%d.%m.%y"},
    {"ur", "%d/%m/%y"}, {"vi", "%d/%m/%y"}, {"zh", "%y/%m/%d"}, {"zh_TW", "%y/%m/%d"},
};

// The first of count sorted keys not less than key, by strcmp.
const char* const* lower_bound(const char* const* first, size_t count, const char* key) {
  while (count > 0) {
    const size_t half = count / 2;
    if (std::strcmp(first[half], key) < 0) {
      first += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return first;
}

std::string vformat(const char* format, va_list args) {
  va_list again;
  // Measuring uses up args, so the second pass that writes the text needs its own copy.
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, format, args);
  if (length < 0) {
    va_end(again);
    return format;
  }
  // One byte more than the length gives vsnprintf room for its terminating NUL; the resize below
  // cuts it off again.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<size_t>(length));
  return text;
}

// text with every byte sequence from replaced by to.
std::string replace_all(std::string text, const char* from, const char* to) {
  const size_t from_len = std::strlen(from);
  const size_t to_len = std::strlen(to);
  // The search resumes behind the inserted text, so a replacement containing from is not replaced
  // again. from must not be empty, or the loop would never end.
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to_len))
    text.replace(at, from_len, to);
  return text;
}

// Takes ownership of text and frees it with g_free; null becomes an empty string.
std::string glib_string(gchar* text) {
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

int index_of_code(const std::string& code) {
  for (int i = 0; i < i18n_data::LANG_COUNT; ++i)
    if (code == i18n_data::LANGS[i].code) return i;
  return -1;
}

bool is_code(const std::string& code) { return index_of_code(code) >= 0; }

}  // namespace

I18n& I18n::instance() {
  // Built on the first call, with C++ making sure that concurrent first calls construct it once.
  // The constructor must not call instance() itself, directly or through tr().
  static I18n i18n;
  return i18n;
}

I18n::I18n() { set_language("auto"); }

void I18n::set_language(const std::string& code) {
  // The setting keeps what was asked for, while the index holds what it resolved to: auto stays
  // auto, and an unknown code stays in m_setting although English is used.
  m_setting = code.empty() ? "auto" : code;
  const std::string resolved = m_setting == "auto" ? detect_system_language() : m_setting;
  int idx = index_of_code(resolved);
  // The lookups use the index without a check, so LANGS must keep an entry for en.
  if (idx < 0) idx = index_of_code("en");
  m_lang_index.store(idx);
}

std::string I18n::effective_language() const { return i18n_data::LANGS[m_lang_index.load()].code; }

bool I18n::is_rtl() const { return i18n_data::LANGS[m_lang_index.load()].rtl; }

const char* I18n::tr(const char* key) const {
  if (!key || !*key) return key;
  const char* const* last = i18n_data::KEYS + i18n_data::KEY_COUNT;
  const char* const* found = lower_bound(i18n_data::KEYS, i18n_data::KEY_COUNT, key);
  if (found == last || std::strcmp(*found, key) != 0) return key;
  // values runs parallel to KEYS, so the position of the key is also that of its translation. Both
  // tables must keep the same order.
  return i18n_data::LANGS[m_lang_index.load()].values[found - i18n_data::KEYS];
}

std::string I18n::trf(const char* key, ...) const {
  va_list args;
  va_start(args, key);
  // The translation serves as the printf format, so it must take the same arguments as its English
  // key.
  std::string text = vformat(tr(key), args);
  va_end(args);
  return text;
}

const char* I18n::trn(const char* singular, const char* plural, int64_t n) const {
  const char* english = n == 1 ? singular : plural;
  if (!singular || !*singular) return english;
  const char* const* last = i18n_data::PLURAL_KEYS + i18n_data::PLURAL_KEY_COUNT;
  // The singular alone is the search key; the plural matters just for the English fallback.
  const char* const* found = lower_bound(i18n_data::PLURAL_KEYS, i18n_data::PLURAL_KEY_COUNT, singular);
  if (found == last || std::strcmp(*found, singular) != 0) return english;
  const i18n_data::LangEntry& lang = i18n_data::LANGS[m_lang_index.load()];
  // Plural rules are written for the magnitude of a count.
  const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
  unsigned long form = lang.plural(static_cast<unsigned long>(magnitude));
  // A form beyond plural_count would read the texts of the next key, so it falls back to the first
  // form.
  if (form >= static_cast<unsigned long>(lang.plural_count)) form = 0;
  // Forms lie side by side per key: with three forms, key 2 and form 1 give entry 2 * 3 + 1 = 7.
  return lang.plural_values[(found - i18n_data::PLURAL_KEYS) * lang.plural_count + form];
}

std::string I18n::trnf(const char* singular, const char* plural, int64_t n, ...) const {
  va_list args;
  va_start(args, n);
  // n only selects the form; the values to print come after it, so a count shown in the text is
  // passed again.
  std::string text = vformat(trn(singular, plural, n), args);
  va_end(args);
  return text;
}

std::string I18n::upper(const std::string& text) const {
  // The GLib calls below need valid UTF-8; other text is returned unchanged.
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) return text;
  const std::string code = effective_language();
  // g_utf8_strup follows the process locale for i alone, so i is mapped
  // first by the interface language's rule.
  const bool dotted_i = code == "tr" || code == "az";
  std::string prepared = replace_all(text, "i", dotted_i ? "\u0130" : "I");
  if (code == "el") {
    // Greek capitals carry no tonos: strip the acute accent from the
    // decomposed text; the diaeresis stays.
    prepared = glib_string(g_utf8_normalize(prepared.c_str(), -1, G_NORMALIZE_NFD));
    prepared = replace_all(prepared, "\u0301", "");
  }
  std::string upper = glib_string(g_utf8_strup(prepared.c_str(), -1));
  // Composes again what the Greek branch took apart, so letters and remaining marks are joined
  // where a single character exists.
  return glib_string(g_utf8_normalize(upper.c_str(), -1, G_NORMALIZE_NFC));
}

I18n::NumberFormat I18n::number_format() const {
  const char* code = i18n_data::LANGS[m_lang_index.load()].code;
  for (const NumberFormatRow& row : kNumberFormats)
    if (std::strcmp(row.code, code) == 0) return {row.decimal, row.group};
  return {".", ","};
}

const char* I18n::date_format() const {
  const char* code = i18n_data::LANGS[m_lang_index.load()].code;
  for (const DateFormatRow& row : kDateFormats)
    if (std::strcmp(row.code, code) == 0) return row.pattern;
  return "%m/%d/%y";
}

std::vector<LanguageInfo> I18n::available() const {
  std::vector<LanguageInfo> languages;
  languages.reserve(i18n_data::LANG_COUNT);
  for (const i18n_data::LangEntry& row : i18n_data::LANGS) languages.push_back({row.code, row.native_name, row.rtl});
  return languages;
}

namespace {

// Where a script comes in the chooser; scripts not named go last, in
// GLib's order.
int script_rank(GUnicodeScript script) {
  static constexpr GUnicodeScript ORDER[] = {
      G_UNICODE_SCRIPT_LATIN,      G_UNICODE_SCRIPT_GREEK,   G_UNICODE_SCRIPT_CYRILLIC, G_UNICODE_SCRIPT_HEBREW,
      G_UNICODE_SCRIPT_ARABIC,     G_UNICODE_SCRIPT_DEVANAGARI, G_UNICODE_SCRIPT_BENGALI, G_UNICODE_SCRIPT_THAI,
      G_UNICODE_SCRIPT_HANGUL,     G_UNICODE_SCRIPT_HAN,     G_UNICODE_SCRIPT_HIRAGANA, G_UNICODE_SCRIPT_KATAKANA,
  };
  // Listed scripts rank 0 to 11. Others get 12 plus GLib's number, which places them behind the
  // list.
  for (size_t i = 0; i < std::size(ORDER); ++i)
    if (ORDER[i] == script) return static_cast<int>(i);
  return static_cast<int>(std::size(ORDER)) + static_cast<int>(script);
}

struct ChooserKey {
  int rank = 0;
  std::u32string folded;  // without case and combining marks
};

ChooserKey chooser_key(const std::string& name) {
  ChooserKey key;
  // The rank for names that are not valid UTF-8 or hold no letter.
  key.rank = script_rank(G_UNICODE_SCRIPT_UNKNOWN);
  // Decomposing first splits accents off as marks, which the loop then drops: Čeština is compared
  // as cestina.
  gchar* decomposed = g_utf8_normalize(name.c_str(), static_cast<gssize>(name.size()), G_NORMALIZE_NFKD);
  if (!decomposed) return key;
  gchar* folded = g_utf8_casefold(decomposed, -1);
  g_free(decomposed);
  bool ranked = false;
  for (const gchar* p = folded; *p; p = g_utf8_next_char(p)) {
    const gunichar c = g_utf8_get_char(p);
    const GUnicodeType type = g_unichar_type(c);
    if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK || type == G_UNICODE_ENCLOSING_MARK)
      continue;
    // The first letter alone decides the script, so leading digits or punctuation do not affect
    // the rank.
    if (!ranked && g_unichar_isalpha(c)) {
      key.rank = script_rank(g_unichar_get_script(c));
      ranked = true;
    }
    key.folded += static_cast<char32_t>(c);
  }
  g_free(folded);
  return key;
}

}  // namespace

// Returns positions in languages, not the languages themselves, so the caller's list keeps its
// order. Keys are built once beforehand, as the sort compares them repeatedly. Names with equal
// keys stay in their given order.
std::vector<size_t> language_chooser_order(const std::vector<LanguageInfo>& languages) {
  std::vector<ChooserKey> keys;
  keys.reserve(languages.size());
  for (const LanguageInfo& language : languages) keys.push_back(chooser_key(language.native_name));
  std::vector<size_t> order(languages.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (keys[a].rank != keys[b].rank) return keys[a].rank < keys[b].rank;
    return keys[a].folded < keys[b].folded;
  });
  return order;
}

std::string I18n::detect_system_language() const {
  // GLib lists the names by preference and ends with null, so the first match wins.
  for (const gchar* const* name = g_get_language_names(); name && *name; ++name) {
    std::string candidate = *name;
    if (candidate.empty() || candidate == "C") continue;
    candidate = candidate.substr(0, candidate.find('.'));
    candidate = candidate.substr(0, candidate.find('@'));
    // The full name is tried before the part ahead of the underscore, so zh_TW finds its own
    // entry, while de_DE.UTF-8 becomes de_DE and then de.
    if (is_code(candidate)) return candidate;
    const size_t underscore = candidate.find('_');
    if (underscore != std::string::npos && is_code(candidate.substr(0, underscore)))
      return candidate.substr(0, underscore);
  }
  return "en";
}

const char* tr(const char* key) { return I18n::instance().tr(key); }

const char* trn(const char* singular, const char* plural, int64_t n) { return I18n::instance().trn(singular, plural, n); }
