// Any bytes as KELVOR.UND: the reader never fails on them, says what it
// read consistently (a write cut short only at the end, serials growing,
// every entry of the run asked for kept, none of them taken by a later
// journal), the check of a run's entries runs on any, and the next run
// written over them leaves a journal that reads back whole, with that run
// last and at most 8 runs, while a journal that could not be read is kept
// aside byte for byte.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/testing/mem_env.h"
#include "journal/journal_format.h"
#include "journal/journal_reader.h"
#include "journal/journal_writer.h"
#include "journal/run_fit.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint32_t keep = data[0] % 12;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  kelvor::MemEnv env;
  env.SetFile(kelvor::kJournalFileName, bytes);

  kelvor::Journal j;
  std::string damage;
  Check(kelvor::ReadJournal(env, kelvor::kJournalFileName, keep, &j, &damage)
            .ok());
  Check(j.exists);
  uint32_t serial = 0;
  for (const kelvor::JournalRun& run : j.runs) {
    Check(run.start.serial > serial);
    serial = run.start.serial;
    Check(run.entries.size() ==
          (run.start.serial == keep ? run.entry_count : 0));
  }
  if (damage.empty()) {
    Check(j.good_bytes <= bytes.size());
    Check(j.torn == (j.good_bytes < bytes.size()));
    Check(j.last_serial == serial);
  }
  // Every number it read stays taken, damage or not.
  uint32_t highest = 0;
  Check(kelvor::HighestSerialIn(env, kelvor::kJournalFileName, &highest).ok());
  Check(highest >= serial);
  if (const kelvor::JournalRun* run = kelvor::FindRun(j, keep)) {
    std::string misfit;
    Check(kelvor::RunMisfit(env, kelvor::kJournalFileName, j, *run, &misfit)
              .ok());
  }

  kelvor::RunStart start;
  start.kind = kelvor::RunKind::kUndo;
  start.restores = 7;
  // A journal at its last number takes no run: nothing more to check.
  if (highest == UINT32_MAX || j.last_serial == UINT32_MAX) return 0;
  kelvor::JournalWriter writer(env, start);
  kelvor::JournalEntry e;
  e.index = 41;
  e.fields = kelvor::kStampField;
  e.new_stamp = {1, 2};
  kelvor::UserRecord named;
  named.bytes[kelvor::kNameLengthOffset] = 3;
  kelvor::SetEntryName(named, &e);
  Check(writer.Write({&e, 1}).ok());
  Check(writer.End(kelvor::RunEnd::kDone, 1).ok());
  if (!damage.empty()) {
    const std::string* kept = env.GetFile("KELVOR.U01");
    Check(kept != nullptr && *kept == bytes);
  }

  kelvor::Journal after;
  std::string again;
  Check(kelvor::ReadJournal(env, kelvor::kJournalFileName,
                            writer.start().serial, &after, &again)
            .ok());
  Check(again.empty() && !after.torn);
  Check(!after.runs.empty() &&
        after.runs.size() <= static_cast<size_t>(kelvor::kJournalRuns));
  const kelvor::JournalRun& last = after.runs.back();
  Check(last.start.kind == kelvor::RunKind::kUndo &&
        last.end == kelvor::RunEnd::kDone && last.entries.size() == 1 &&
        kelvor::SameEntry(last.entries[0], e));
  return 0;
}
