#pragma once
// The two process-wide records the CorelDRAW driver keeps between calls. Lock order: TRIAL_SESSION
// first, then SUBSTITUTE_PID, which is held only for one read or one write.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace glyphary {

// What CorelDRAW showed when a try ended, so the next undo can tell that nobody changed it since.
struct ShownState {
  std::string font_box;
  std::string family_field;
  std::string style;
  std::vector<std::string> text_fields;
  bool operator==(const ShownState&) const = default;
};

// The edits the driver makes in CorelDRAW's document, each named in the Edit menu's Undo item.
enum class CdrEdit { family, style };

struct TrialSession {
  std::uint64_t count = 0;  // edits the session's last apply made, undone by the next try or the end
  std::int32_t pid = 0;
  bool active = false;
  std::optional<ShownState> shown;  // CorelDRAW's state after those edits
  std::vector<CdrEdit> edits;       // those edits in the order made (`count` of them)
};

// A value behind its own mutex; `lock()` holds it for the life of the returned handle.
template <typename T>
class Guarded {
 public:
  class Handle {
   public:
    Handle(std::mutex& mutex, T& value) : m_lock(mutex), m_value(value) {}
    T* operator->() { return &m_value; }
    T& operator*() { return m_value; }

   private:
    std::unique_lock<std::mutex> m_lock;
    T& m_value;
  };
  Handle lock() { return Handle(m_mutex, m_value); }

 private:
  std::mutex m_mutex;
  T m_value{};
};

extern Guarded<TrialSession> TRIAL_SESSION;
// The CorelDRAW process whose last apply ended showing a substitute family; 0 for none.
extern Guarded<std::int32_t> SUBSTITUTE_PID;

inline std::int32_t substitute_pid() { return *SUBSTITUTE_PID.lock(); }
inline void set_substitute_pid(std::int32_t pid) { *SUBSTITUTE_PID.lock() = pid; }

}  // namespace glyphary
