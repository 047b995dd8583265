#pragma once
// The system's Accessibility service with its trust answered by the scripted workspace's
// `axTrusted` when the file gives one; everything else goes to the real service.
#include "platform/accessibility.h"
#include "platform/fake/scripted_workspace.h"

namespace glyphary {

class ScriptedAccessibility final : public Accessibility {
 public:
  ScriptedAccessibility(ScriptedWorkspace& workspace, Accessibility& real) : m_workspace(workspace), m_real(real) {}

  bool trusted(bool prompt) override {
    auto scripted = m_workspace.ax_trusted();
    return scripted ? *scripted : m_real.trusted(prompt);
  }
  AxRef application(std::int32_t pid) override { return m_real.application(pid); }
  std::optional<AxValue> attribute(const AxRef& element, std::string_view name) override {
    return m_real.attribute(element, name);
  }
  void set_attribute(const AxRef& element, std::string_view name, const AxValue& value) override {
    m_real.set_attribute(element, name, value);
  }
  void perform(const AxRef& element, std::string_view action) override { m_real.perform(element, action); }
  std::optional<std::int32_t> pid_at(double x, double y) override { return m_real.pid_at(x, y); }
  bool can_set_text() override { return m_real.can_set_text(); }
  bool set_text(const AxRef& element, const std::string& text) override { return m_real.set_text(element, text); }

 private:
  ScriptedWorkspace& m_workspace;
  Accessibility& m_real;
};

}  // namespace glyphary
