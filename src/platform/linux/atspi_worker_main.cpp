// glyphary-atspi: the accessibility worker the program starts beside itself (atspi_worker.h). Its
// one argument is the number of the socket it serves.
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/linux/atspi_worker.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char* end = nullptr;
  const long fd = std::strtol(argv[1], &end, 10);
  if (!end || *end || fd < 0) return 2;
  // A write to a program that has gone ends the loop; it must not end the process by a signal.
  std::signal(SIGPIPE, SIG_IGN);
  return glyphary::run_atspi_worker(static_cast<int>(fd));
}
