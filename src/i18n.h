// Localisation: every text the user sees is written in the code as its
// English wording (the key) and passed through tr() when it is shown. I18n
// picks the interface language (from the setting or the desktop's preferred
// languages), maps keys to that language's wording, and supplies its
// right-to-left flag, number separators and date pattern.
//
// set_language runs on the main thread; tr, trf, is_rtl, number_format,
// date_format and effective_language may be called from any thread.
#pragma once

#include <atomic>
#include <string>
#include <vector>

struct LanguageInfo {
  std::string code;
  std::string native_name;
  bool rtl = false;
};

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
