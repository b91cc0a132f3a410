// The SIGBUS handler that reads a faulted range of a mapped file again, or makes it zeros.
#include "lookup/scan/mapping_fault_guard.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>

#include "console/quiet_thread.hpp"
#include "console/signal_default.hpp"
#include "lookup/scan/mapping_refill.hpp"

namespace mirelka::scan {

namespace {

// The handler reads the table while other threads may be changing entries. Each entry's
// fields are atomics of their own, and a change is framed by its counter going odd and
// even again, so the handler skips an entry that is being changed (it cannot be the range
// the fault is in: an entry only changes while nothing reads its range) and never acts on
// a range made of two states.
struct Entry {
  std::atomic<bool> taken{false};
  std::atomic<std::uint32_t> changes{0};
  std::atomic<std::uintptr_t> begin{0};
  std::atomic<std::uintptr_t> end{0};
  std::atomic<std::uint64_t> file_offset{0};
  std::atomic<int> fd{-1};
  std::atomic<std::uint64_t> first_fault{kNoFault};
  std::atomic<int> fault_error{0};
  std::atomic<bool> replace{false};        // faults answered by kReplace
  std::atomic<std::uint64_t> watch_id{0};  // which watch of the entry this is
};
Entry g_entries[MappingFaultGuard::kEntries];
std::atomic<std::uint64_t> g_watches{0};

// A stretch replaced by zeros: the watch it belongs to and its file offsets. `to` is 0 until
// the record is whole, and the zeros are put in place only after that.
struct Replacement {
  std::atomic<std::uint64_t> watch_id{0};
  std::atomic<std::uint64_t> from{0};
  std::atomic<std::uint64_t> to{0};
};
Replacement g_replacements[MappingFaultGuard::kReplacements];
std::atomic<std::uint32_t> g_replacements_taken{0};  // may run past the table: all replaced
std::atomic<std::uint64_t> g_first_fault{kNoFault};
std::atomic<int> g_fault_error{0};
std::atomic<std::uintptr_t> g_page_size{0};  // set before anything is watched
std::atomic<bool> g_passing_on{false};
static_assert(std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<std::uintptr_t>::is_always_lock_free &&
              std::atomic<std::uint32_t>::is_always_lock_free &&
              std::atomic<std::uint64_t>::is_always_lock_free &&
              std::atomic<bool>::is_always_lock_free);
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

// Lowers `target` to `offset` unless it is already lower, and then notes `error` with it.
void NoteFault(std::atomic<std::uint64_t>& target, std::atomic<int>& target_error,
               std::uint64_t offset, int error) {
  std::uint64_t seen = target.load();
  while (offset < seen) {
    if (target.compare_exchange_weak(seen, offset)) {
      target_error.store(error);
      return;
    }
  }
}

// The entry whose range holds `address`, seen in one unchanged state; nullptr if none.
Entry* EntryHolding(std::uintptr_t address, std::uintptr_t& begin, std::uintptr_t& end,
                    std::uint64_t& file_offset, int& fd, bool& replace, std::uint64_t& watch_id) {
  for (Entry& entry : g_entries) {
    const std::uint32_t before = entry.changes.load();
    if ((before & 1) != 0) continue;
    begin = entry.begin.load();
    end = entry.end.load();
    file_offset = entry.file_offset.load();
    fd = entry.fd.load();
    replace = entry.replace.load();
    watch_id = entry.watch_id.load();
    if (entry.changes.load() != before) continue;
    if (address >= begin && address < end) return &entry;
  }
  return nullptr;
}

// Notes the stretch around `address` in [begin, end) (a range watched with kReplace) as
// replaced, then maps zeros over it. Nothing is ever written into pages other threads may
// be looking at: they see the file's page, a fault of their own, or the zeros, which the
// note stands for. False when no zeros could be mapped.
bool ReplaceStretch(std::uintptr_t address, std::uintptr_t begin, std::uintptr_t end,
                    std::uint64_t file_offset, std::uint64_t watch_id) {
  constexpr std::uintptr_t kStretch = MappingFaultGuard::kReplacedStretch;
  const std::uintptr_t page = g_page_size.load();
  const std::uintptr_t stretch = address / kStretch * kStretch;
  const std::uintptr_t from = std::max(begin, stretch);
  // The range's last page may be a part one: its whole page is mapped.
  const std::uintptr_t to = std::min((end + page - 1) / page * page, stretch + kStretch);
  const std::uint32_t slot = g_replacements_taken.fetch_add(1);
  if (slot < static_cast<std::uint32_t>(MappingFaultGuard::kReplacements)) {
    Replacement& noted = g_replacements[slot];
    noted.to.store(0);
    noted.watch_id.store(watch_id);
    noted.from.store(file_offset + (from - begin));
    noted.to.store(file_offset + (to - begin));
  }
  const int saved_errno = errno;
  void* zeros = mmap(reinterpret_cast<void*>(from), to - from, PROT_READ,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
  errno = saved_errno;
  return zeros != MAP_FAILED;
}

// Only async-signal-safe calls: mmap, pread, mprotect (plain system calls), sigaction, raise.
void OnBusFault(int number, siginfo_t* info, void* context) {
  const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::uint64_t file_offset = 0;
  int fd = -1;
  bool replace = false;
  std::uint64_t watch_id = 0;
  Entry* const entry = info->si_code == BUS_ADRERR
                           ? EntryHolding(address, begin, end, file_offset, fd, replace, watch_id)
                           : nullptr;
  if (entry != nullptr && replace) {
    if (ReplaceStretch(address, begin, end, file_offset, watch_id)) return;
  } else if (entry != nullptr) {
    const std::uintptr_t page = address & ~(g_page_size.load() - 1);
    // The rest of the range at once (as far as kMostRefilled): one fault, and none that
    // could come again in it.
    const std::size_t size = std::min<std::size_t>(end - page, MappingFaultGuard::kMostRefilled);
    const std::uint64_t offset = file_offset + (page - begin);
    const Refill refill = RefillFromFile(reinterpret_cast<void*>(page), size, fd, offset);
    if (refill.replaced) {
      if (refill.filled < size) {
        // The zeros past what was read stand to the range's end, unread: none is the file's.
        if (page + size < end) {
          const int saved_errno = errno;
          mmap(reinterpret_cast<void*>(page + size), end - page - size, PROT_READ,
               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0);
          errno = saved_errno;
        }
        NoteFault(entry->first_fault, entry->fault_error, offset + refill.filled, refill.error);
        NoteFault(g_first_fault, g_fault_error, offset + refill.filled, refill.error);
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
  g_replacements_taken.store(0);
}

int MappingFaultGuard::Watch(int entry, const void* begin, std::size_t size,
                             std::uint64_t file_offset, int fd, Answer answer) {
  TakeSigbus();
  if (entry == kNoEntry) {
    for (int i = 0; i < kEntries && entry == kNoEntry; ++i) {
      bool free = false;
      if (g_entries[i].taken.compare_exchange_strong(free, true)) entry = i;
    }
    if (entry == kNoEntry) return kNoEntry;
  }
  Entry& watched = g_entries[entry];
  const auto at = reinterpret_cast<std::uintptr_t>(begin);
  watched.changes.fetch_add(1);
  watched.end.store(0);
  watched.begin.store(at);
  watched.file_offset.store(file_offset);
  watched.fd.store(fd);
  watched.first_fault.store(kNoFault);
  watched.fault_error.store(0);
  watched.replace.store(answer == Answer::kReplace);
  watched.watch_id.store(g_watches.fetch_add(1) + 1);
  watched.end.store(at + size);
  watched.changes.fetch_add(1);
  return entry;
}

void MappingFaultGuard::Unwatch(int entry) {
  if (entry < 0 || entry >= kEntries) return;
  Entry& watched = g_entries[entry];
  watched.changes.fetch_add(1);
  watched.end.store(0);
  watched.begin.store(0);
  watched.changes.fetch_add(1);
  watched.taken.store(false);
}

bool MappingFaultGuard::Replaced(int entry, std::uint64_t from, std::uint64_t to) {
  // The bytes were looked at before the table is: zeros seen there were put in place after
  // their note was whole.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const std::uint32_t taken = g_replacements_taken.load();
  if (taken == 0) return false;
  if (taken > static_cast<std::uint32_t>(kReplacements)) return true;
  if (entry < 0 || entry >= kEntries) return true;
  const std::uint64_t watch_id = g_entries[entry].watch_id.load();
  for (std::uint32_t i = 0; i < taken; ++i) {
    const Replacement& noted = g_replacements[i];
    const std::uint64_t noted_to = noted.to.load();
    if (noted_to == 0) return true;  // being noted: maybe here
    if (noted.watch_id.load() == watch_id && noted.from.load() < to && from < noted_to) {
      return true;
    }
  }
  return false;
}

std::uint64_t MappingFaultGuard::FirstFault() { return g_first_fault.load(); }

int MappingFaultGuard::FaultError() { return g_fault_error.load(); }

int MappingFaultGuard::FaultErrorIn(int entry) {
  return entry < 0 || entry >= kEntries ? 0 : g_entries[entry].fault_error.load();
}

std::uint64_t MappingFaultGuard::FaultIn(int entry) {
  return entry < 0 || entry >= kEntries ? kNoFault : g_entries[entry].first_fault.load();
}

}  // namespace mirelka::scan
