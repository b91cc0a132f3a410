// The SIGBUS handler that reads a faulted range of a mapped file again, or makes it zeros.
#include "lookup/scan/mapping_fault_guard.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/quiet_thread.hpp"
#include "console/signal_default.hpp"
#include "lookup/scan/mapping_refill.hpp"

namespace mirelka::scan {

namespace {

// The handler reads these while the main thread may be changing them, so each is an
// atomic of its own; the range is only ever changed while nothing in it is being read.
std::atomic<std::uintptr_t> g_begin{0};
std::atomic<std::uintptr_t> g_end{0};
std::atomic<std::uint64_t> g_file_offset{0};
std::atomic<std::uint64_t> g_first_fault{kNoFault};
std::atomic<int> g_fault_error{0};
std::atomic<int> g_fd{-1};
std::atomic<std::uintptr_t> g_page_size{0};  // set before anything is watched
std::atomic<bool> g_passing_on{false};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<std::uintptr_t>::is_always_lock_free);
struct sigaction g_previous {};

void PassOn(int number, siginfo_t* info, void* context) {
  // A handler taken over from that hands the signal back to this one would go round for
  // ever: the second time round, the signal ends the process.
  if (g_passing_on.exchange(true)) {
    console::RaiseWithDefaultAction(number);
    return;
  }
  if ((g_previous.sa_flags & SA_SIGINFO) != 0) {
    g_previous.sa_sigaction(number, info, context);
  } else if (g_previous.sa_handler != SIG_DFL && g_previous.sa_handler != SIG_IGN) {
    g_previous.sa_handler(number);
  } else {
    console::RaiseWithDefaultAction(number);  // no handler before this one
  }
  g_passing_on.store(false);
}

// Only async-signal-safe calls: mmap, pread, mprotect (plain system calls), sigaction, raise.
void OnBusFault(int number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  const std::uintptr_t begin = g_begin.load();
  const std::uintptr_t end = g_end.load();
  if (info->si_code == BUS_ADRERR && address >= begin && address < end) {
    const std::uintptr_t page = address & ~(g_page_size.load() - 1);
    // The rest of the range at once: one fault, and none that could come again in it.
    const std::uint64_t offset = g_file_offset.load() + (page - begin);
    const Refill refill =
        RefillFromFile(reinterpret_cast<void*>(page), end - page, g_fd.load(), offset);
    if (refill.replaced) {
      if (refill.filled < end - page && offset + refill.filled < g_first_fault.load()) {
        g_first_fault.store(offset + refill.filled);
        g_fault_error.store(refill.error);
      }
      return;
    }
  }
  PassOn(number, info, context);
}

void TakeSigbus() {
  if (g_page_size.load() == 0) {
    g_page_size.store(static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE)));
  }
  struct sigaction current {};
  sigaction(SIGBUS, nullptr, &current);
  if ((current.sa_flags & SA_SIGINFO) != 0 && current.sa_sigaction == OnBusFault) return;
  struct sigaction action {};
  action.sa_sigaction = OnBusFault;
  action.sa_mask = console::AsynchronousSignals();
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigaction(SIGBUS, &action, &g_previous);
}

}  // namespace

void MappingFaultGuard::Start() {
  g_first_fault.store(kNoFault);
  g_fault_error.store(0);
}

void MappingFaultGuard::Watch(const void* begin, std::size_t size, std::uint64_t file_offset,
                              int fd) {
  TakeSigbus();
  const auto at = reinterpret_cast<std::uintptr_t>(begin);
  g_end.store(0);
  g_begin.store(at);
  g_file_offset.store(file_offset);
  g_fd.store(fd);
  g_end.store(at + size);
}

void MappingFaultGuard::Unwatch() {
  g_end.store(0);
  g_begin.store(0);
}

std::uint64_t MappingFaultGuard::FirstFault() { return g_first_fault.load(); }

int MappingFaultGuard::FaultError() { return g_fault_error.load(); }

}  // namespace mirelka::scan
