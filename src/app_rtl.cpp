// SPDX-License-Identifier: GPL-3.0-or-later

#include "app.h"

bool App::rtl() const { return m_rtl; }

RectF App::mirror(const RectF& r) const {
  if (!m_rtl) return r;
  const float width = static_cast<float>(m_width);
  return RectF{width - r.x - r.w, r.y, r.w, r.h};
}

double App::mirror_x(double x) const { return m_rtl ? m_width - x : x; }

std::string App::ltr(const std::string& s) const { return isolate_ltr(s, m_rtl); }

std::string App::own_direction(const std::string& name) const {
  if (!m_rtl) return name;
  // U+2068 FIRST STRONG ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
  return "\u2068" + name + "\u2069";
}

std::string isolate_ltr(const std::string& s, bool rtl) {
  if (!rtl) return s;
  // U+2066 LEFT-TO-RIGHT ISOLATE ... U+2069 POP DIRECTIONAL ISOLATE
  return "\u2066" + s + "\u2069";
}
