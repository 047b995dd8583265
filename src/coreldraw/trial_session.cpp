/*
 * Defines the driver's two mutex-guarded records, which start out value-initialised.
 */
#include "coreldraw/trial_session.h"

namespace glyphary {

Guarded<TrialSession> TRIAL_SESSION;
Guarded<std::int32_t> SUBSTITUTE_PID;

}  // namespace glyphary
