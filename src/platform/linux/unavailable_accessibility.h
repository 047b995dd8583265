#pragma once
// Stand-in until the AT-SPI backend: no trust, no application, nothing to read or drive.
#include "platform/accessibility.h"

namespace glyphary {

class UnavailableAccessibility final : public Accessibility {
 public:
  bool trusted(bool) override { return false; }
  AxRef application(std::int32_t) override { return nullptr; }
  std::optional<AxValue> attribute(const AxRef&, std::string_view) override { return std::nullopt; }
  void set_attribute(const AxRef&, std::string_view, const AxValue&) override {}
  void perform(const AxRef&, std::string_view) override {}
  std::optional<std::int32_t> pid_at(double, double) override { return std::nullopt; }
  bool can_set_text() override { return false; }
  bool set_text(const AxRef&, const std::string&) override { return false; }
};

}  // namespace glyphary
