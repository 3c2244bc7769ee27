// SPDX-License-Identifier: GPL-3.0-or-later
// Hit testing against the targets of the last frame, and the dialog overlay.
#include "app.h"

App::HitTarget App::target_at(double x, double y) const {
  HitTarget found;
  // Later targets were painted on top of earlier ones; a disabled one takes
  // no click.
  for (const HitTarget& target : m_targets)
    if (target.enabled && target.rect.contains(x, y)) found = target;
  if (found.act == Act::None) found = HitTarget{};
  return found;
}

void App::show_dialog(const std::string& title, const std::string& message, std::vector<DialogButton> buttons,
                      bool alert) {
  m_dialog_title = title;
  m_dialog_message = message;
  m_dialog_alert = alert;
  m_dialog_buttons = std::move(buttons);
  m_overlay = Overlay::Dialog;
  request_redraw();
}
