#pragma once
// Keyboard and mouse events posted to the login session, as a user's own input: they reach whatever
// application is frontmost. Posting never blocks; the pauses between events are the caller's.
#include <cstdint>
#include <optional>
#include <string>

namespace glyphary {

// The virtual keys the CorelDRAW driver presses, by their Quartz codes.
namespace virtual_key {
inline constexpr std::uint16_t a = 0;
inline constexpr std::uint16_t z = 6;
inline constexpr std::uint16_t return_key = 36;
}  // namespace virtual_key

// The command modifier (Control on Linux).
inline constexpr std::uint64_t command_flag = 0x100000;

struct KeyEvent {
  std::uint16_t key = 0;
  bool down = true;
  // Flags to set on the event; absent keeps those the system gives it.
  std::optional<std::uint64_t> flags;
  // A text the event carries in place of its key's character (UTF-16); absent for a plain key.
  std::optional<std::u16string> text;
};

struct MouseEvent {
  double x = 0;
  double y = 0;
  bool down = true;     // left button down, else up
  int click_state = 1;  // 1 single, 2 double, 3 triple click
};

struct PointerLocation {
  double x = 0;
  double y = 0;
};

// Any thread; the driver never posts from two threads at once.
class SyntheticInput {
 public:
  virtual ~SyntheticInput() = default;

  // Posts one key event; false when the event cannot be made.
  virtual bool post_key(const KeyEvent& event) = 0;
  // Posts one left-button event; false when the event cannot be made.
  virtual bool post_mouse(const MouseEvent& event) = 0;
  // Where the pointer is now, absent when it cannot be told.
  virtual std::optional<PointerLocation> pointer() = 0;
  // Moves the pointer without a motion event.
  virtual void warp_pointer(PointerLocation location) = 0;
};

}  // namespace glyphary
