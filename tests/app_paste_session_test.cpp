// SPDX-License-Identifier: GPL-3.0-or-later
// Control+v in the file-manager command field reads the clipboard of a real
// (private) display, so the whole way from the key to the field is covered.
#include <gdk/gdkkeysyms.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <string>

#include "app.h"
#include "desktop_session.h"
#include "settings.h"
#include "temp_home.h"

namespace {

// Sends Control+v to the file-manager command field and checks its text and caret afterwards.
// SetUp opens the Settings overlay and starts an edit of "ab" with the caret between the letters,
// so an insertion shows with text on both sides. Each test then fills or clears the clipboard
// through set_clipboard before the key goes in by on_key, or by fm_key where its result matters.
class PasteTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    DesktopSessionTest::SetUp();
    if (HasFatalFailure()) return;
    SettingsStore::instance().mutable_get() = Settings{};
    m_app.m_overlay = App::Overlay::Settings;
    m_app.m_fm_text = "ab";
    m_app.fm_begin_edit();
    m_app.m_fm_caret = 1;  // between a and b
  }

  static void set_clipboard(const char* text) {
    GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (text)
      gtk_clipboard_set_text(clipboard, text, -1);
    else
      gtk_clipboard_clear(clipboard);
  }

  TempHome m_home;
  App m_app;
};

TEST_F(PasteTest, ControlVInsertsTheFirstLineWithoutRefusedCharactersAtTheCaret) {
  set_clipboard("n\"e\\m\to\x7F --select\nsecond line");
  // Cleared first, so that the flag found set below comes from the paste.
  m_app.m_dirty = false;
  m_app.on_key(GDK_KEY_v, GDK_CONTROL_MASK);
  EXPECT_EQ(m_app.m_fm_text, "anemo\x7F --selectb");
  // The quote, backslash and tab are dropped, while byte 0x7F stays: 1 + 4 letters + 1 + 9 for "
  // --select" = 15.
  EXPECT_EQ(m_app.m_fm_caret, 15u);
  EXPECT_TRUE(m_app.m_dirty.load());
  EXPECT_TRUE(m_app.m_fm_editing);

  set_clipboard("X\r\nY");
  m_app.on_key(GDK_KEY_V, GdkModifierType(GDK_CONTROL_MASK | GDK_SHIFT_MASK));
  EXPECT_EQ(m_app.m_fm_text, "anemo\x7F --selectXb");
}

TEST_F(PasteTest, AnEmptyClipboardChangesNothingAndTypesNoV) {
  set_clipboard(nullptr);
  EXPECT_TRUE(m_app.fm_key(GDK_KEY_v, GDK_CONTROL_MASK));
  EXPECT_EQ(m_app.m_fm_text, "ab");
  EXPECT_EQ(m_app.m_fm_caret, 1u);
}

TEST_F(PasteTest, APasteStopsAtTheByteLimit) {
  m_app.m_fm_text = std::string(295, 'a');
  m_app.m_fm_caret = m_app.m_fm_text.size();
  // Only five of the ten bytes fit, which brings the text to 300.
  set_clipboard("0123456789");
  m_app.on_key(GDK_KEY_v, GDK_CONTROL_MASK);
  EXPECT_EQ(m_app.m_fm_text, std::string(295, 'a') + "01234");
}

}  // namespace
