// SPDX-License-Identifier: GPL-3.0-or-later
// Fields that few values set, kept out of line where thousands of values
// are held (the entries a scan lists): reading them makes nothing, writing
// one makes the struct that holds them all, and copies are deep. Not
// thread-safe beyond what the owning value is.
#pragma once

#include <memory>

template <typename Fields>
class RareFields {
 public:
  RareFields() = default;
  RareFields(const RareFields& other) : m_fields(other.m_fields ? std::make_unique<Fields>(*other.m_fields) : nullptr) {}
  RareFields& operator=(const RareFields& other) {
    if (this != &other) m_fields = other.m_fields ? std::make_unique<Fields>(*other.m_fields) : nullptr;
    return *this;
  }
  RareFields(RareFields&&) noexcept = default;
  RareFields& operator=(RareFields&&) noexcept = default;

  // All fields empty when none was ever written.
  const Fields& get() const {
    static const Fields none;
    return m_fields ? *m_fields : none;
  }
  Fields& make() {
    if (!m_fields) m_fields = std::make_unique<Fields>();
    return *m_fields;
  }

 private:
  std::unique_ptr<Fields> m_fields;
};
