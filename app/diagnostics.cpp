/*
 * Sends each diagnostic line, prefixed, to a replaceable global sink or else to standard error.
 */
#include "app/diagnostics.h"

#include <cstdio>
#include <mutex>
#include <utility>

namespace Tamber_GUI {
namespace {

std::mutex g_lock;
DiagnosticsSink g_sink;

}  // namespace

void SayOnStandardError(std::string_view text) {
  const std::string line = "tamber: " + std::string(text);
  DiagnosticsSink sink;
  {
    std::lock_guard<std::mutex> guard(g_lock);
    // The sink is copied under the lock and called outside it, so a sink may call
    // SetDiagnosticsSink without deadlocking.
    sink = g_sink;
  }
  if (sink) {
    sink(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
}

DiagnosticsSink SetDiagnosticsSink(DiagnosticsSink sink) {
  std::lock_guard<std::mutex> guard(g_lock);
  return std::exchange(g_sink, std::move(sink));
}

}  // namespace Tamber_GUI
