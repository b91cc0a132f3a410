// Rows of an input converted in batches on worker threads and taken back in input order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <future>
#include <string>
#include <type_traits>
#include <vector>

#include "console/quiet_thread.hpp"
#include "console/usable_cpus.hpp"
#include "tools/gazetteer/line_reader.hpp"

namespace mirelka::gazetteer {

struct RowBatch {
  struct Row {
    std::size_t offset;
    std::size_t length;
    std::uint64_t number;
    bool too_long;
  };
  std::string bytes;  // the rows, one after the other
  std::vector<Row> rows;

  std::string_view Text(const Row& row) const {
    return std::string_view(bytes).substr(row.offset, row.length);
  }
};

// Reads every line of `reader` and hands batches of them to `convert` on worker threads,
// each result to `merge` on the calling thread in the order of the input, so that
// reports, counts and the file are as from one thread. `convert` runs on several threads
// at once. The workers block the asynchronous signals: handlers run on the main thread
// only, which alone holds the unfinished output. Whatever way this returns (a Failure
// from the reader or from `merge`), every worker has finished: a future from std::async
// waits for its thread when destroyed.
template <typename Convert, typename Merge>
void ConvertInBatches(LineReader& reader, const Convert& convert, const Merge& merge) {
  constexpr std::size_t kBatchRows = 4096;
  constexpr std::size_t kBatchBytes = std::size_t{1} << 20;
  using Result = std::invoke_result_t<const Convert&, const RowBatch&>;
  // Enough workers to keep the reading thread busy; more gain nothing. No more than the
  // CPUs the process may use: `taskset -c 0` gives one.
  const std::size_t workers = std::clamp(console::UsableCpus(), 1u, 8u);
  // Batches in flight: twice the workers, so that they stay busy while the oldest is
  // merged; on one usable CPU a single one, which converts as fast there (cities500.txt:
  // 0.32 s either way) and does not start a second thread on the same CPU.
  const std::size_t window = workers == 1 ? 1 : 2 * workers;

  std::deque<std::future<Result>> running;  // oldest first
  RowBatch batch;
  const auto submit = [&] {
    if (batch.rows.empty()) return;
    if (running.size() >= window) {
      merge(running.front().get());
      running.pop_front();
    }
    running.push_back(console::StartQuietly([&batch, &convert] {
      return std::async(std::launch::async,
                        [batch = std::move(batch), &convert] { return convert(batch); });
    }));
    batch = RowBatch();
  };
  InputLine line;
  while (reader.Next(line)) {
    batch.rows.push_back({batch.bytes.size(), line.text.size(), line.number, line.too_long});
    batch.bytes += line.text;
    if (batch.rows.size() == kBatchRows || batch.bytes.size() >= kBatchBytes) submit();
  }
  submit();
  for (; !running.empty(); running.pop_front()) merge(running.front().get());
}

}  // namespace mirelka::gazetteer
