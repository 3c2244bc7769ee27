// SPDX-License-Identifier: GPL-3.0-or-later
// Localisation: every text the user sees is written in the code as its
// English wording (the key) and passed through tr() when it is shown; a text
// that holds a count goes through trn() with its English singular and plural,
// and the language's own plural rule picks the form. I18n picks the interface
// language (from the setting or the desktop's preferred languages), maps keys
// to that language's wording, and supplies its right-to-left flag, number
// separators, date pattern and upper-casing rules.
//
// po/brellvane.pot is what xgettext extracts from the sources with the
// keywords tr, trf, trn:1,2, trnf:1,2, tr_noop and trn_noop:1,2.
//
// set_language runs on the main thread; everything else may be called from
// any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

struct LanguageInfo {
  std::string code;
  std::string native_name;
  bool rtl = false;
};

// The order the language chooser lists languages in, as positions in
// `languages`: by script, Latin first, then Greek, Cyrillic, Hebrew, Arabic,
// the Indic scripts, Thai, Korean and Chinese and Japanese; within a script
// by the name with case and accents set aside, comparing code points. It
// depends on no locale: every reader sees the same list.
std::vector<size_t> language_chooser_order(const std::vector<LanguageInfo>& languages);

class I18n {
 public:
  struct NumberFormat {
    const char* decimal;
    const char* group;  // may be empty: no grouping
  };

  static I18n& instance();

  // "auto" (or empty) follows the desktop; an unknown code is kept as the
  // setting but English is used.
  void set_language(const std::string& code);
  // The setting as requested: "auto" or a code. Main thread only.
  const std::string& language() const { return m_setting; }
  // The code in use, always one of available().
  std::string effective_language() const;
  bool is_rtl() const;

  // The translation of key; a text that is not a key comes back as the very
  // pointer given. The result lives as long as the program.
  const char* tr(const char* key) const;
  // The translation of key used as a printf format with the arguments.
  std::string trf(const char* key, ...) const __attribute__((format(printf, 2, 3)));
  // The form of a text holding the count n that the language's plural rule
  // picks; a text that is not a key gives singular for 1, else plural. The
  // result lives as long as the program.
  const char* trn(const char* singular, const char* plural, int64_t n) const;
  // That form used as a printf format with the arguments. The compiler
  // checks them against the plural, which holds every directive; the
  // singular may leave the count out ("Holds one file").
  std::string trnf(const char* singular, const char* plural, int64_t n, ...) const
      __attribute__((format(printf, 3, 5)));

  // text in upper case by the rules of the interface language (Turkish i
  // becomes İ, Greek loses its accents), whatever the process locale says.
  std::string upper(const std::string& text) const;

  const char* ui_font_family() const { return "sans-serif"; }
  const char* mono_font_family() const { return "monospace"; }
  NumberFormat number_format() const;
  // A strftime pattern such as "%d.%m.%y".
  const char* date_format() const;

  std::vector<LanguageInfo> available() const;
  // The first of GLib's preferred language names that is one of ours, or "en".
  std::string detect_system_language() const;

 private:
  I18n();

  std::string m_setting = "auto";
  // Row of the language in use; code, direction and values all derive from
  // it, so a reader on another thread sees one consistent language.
  std::atomic<int> m_lang_index{0};
};

// I18n::instance().tr(key).
const char* tr(const char* key);
// I18n::instance().trn(singular, plural, n).
const char* trn(const char* singular, const char* plural, int64_t n);

// Marks a key that is translated later, where it is shown.
constexpr const char* tr_noop(const char* key) { return key; }

// A text holding a count, kept for trn() or trnf() later.
struct PluralKey {
  const char* singular;
  const char* plural;
};
constexpr PluralKey trn_noop(const char* singular, const char* plural) { return {singular, plural}; }
