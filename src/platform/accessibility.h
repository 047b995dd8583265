#pragma once
// Another application's user interface as its accessibility tree: elements, their attributes and
// actions by the attribute names the CorelDRAW driver uses ("AXWindows", "AXChildren",
// "AXIdentifier", "AXRole", "AXTitle", "AXValue", "AXPosition", "AXSize", "AXFocused",
// "AXFrontmost", "AXParent", "AXMenuBar"; actions "AXPress", "AXCancel"; roles "AXTextField",
// "AXMenuItem"). A failing call is never an error: it gives an absent value or does nothing.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace glyphary {

// One element as a backend knows it; held only through `AxRef`, released with its last copy.
class AxElement {
 public:
  virtual ~AxElement() = default;
};
using AxRef = std::shared_ptr<AxElement>;

struct AxPoint {
  double x = 0;
  double y = 0;
};
struct AxSize {
  double width = 0;
  double height = 0;
};

// An attribute's value: text, a flag, a number, a point ("AXPosition"), a size ("AXSize"), one
// element ("AXParent", "AXMenuBar") or a list of elements ("AXWindows", "AXChildren").
using AxValue = std::variant<std::string, bool, double, AxPoint, AxSize, AxRef, std::vector<AxRef>>;

// Any thread: calls may overlap (a backend bound to one thread marshals them there).
class Accessibility {
 public:
  virtual ~Accessibility() = default;

  // Whether this process may read and drive other applications; `prompt` lets the system ask the user.
  virtual bool trusted(bool prompt) = 0;
  // The application element of process `pid`; calls on it give up after 3 s. Null when there is none.
  virtual AxRef application(std::int32_t pid) = 0;
  // The named attribute of `element`, absent when it cannot be read or is null.
  virtual std::optional<AxValue> attribute(const AxRef& element, std::string_view name) = 0;
  // Sets the named attribute; refusals are ignored.
  virtual void set_attribute(const AxRef& element, std::string_view name, const AxValue& value) = 0;
  // Performs the named action; refusals are ignored.
  virtual void perform(const AxRef& element, std::string_view action) = 0;
  // The process owning the element on screen at (x, y), absent when nothing answers there.
  virtual std::optional<std::int32_t> pid_at(double x, double y) = 0;
  // Whether `set_text` works here; without it text goes in by synthetic keys.
  virtual bool can_set_text() = 0;
  // Replaces a text field's whole content directly (no keys); false when the field refused it.
  virtual bool set_text(const AxRef& element, const std::string& text) = 0;
};

}  // namespace glyphary
