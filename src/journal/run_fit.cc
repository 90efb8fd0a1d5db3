#include "journal/run_fit.h"

#include <cstdio>

namespace kelvor {
namespace {

bool SameStamp(DateStamp a, DateStamp b) {
  return a.time == b.time && a.date == b.date;
}

// `undo` takes `done` back.
bool TakesBack(const JournalEntry& undo, const JournalEntry& done) {
  const JournalEntry back = ReversedEntry(done);
  return undo.index == back.index && undo.fields == back.fields &&
         undo.old_level == back.old_level &&
         SameStamp(undo.old_stamp, back.old_stamp) &&
         undo.new_level == back.new_level &&
         SameStamp(undo.new_stamp, back.new_stamp) &&
         (!done.name.held || SameName(undo.name, done.name));
}

std::string EntryMisfit(const char* what, const JournalEntry& e) {
  char text[96];
  std::snprintf(text, sizeof text, "its entry for user #%llu %s",
                static_cast<unsigned long long>(e.index) + 1, what);
  return text;
}

// "" where the entry `e` could stand in the night or utility `s`.
std::string NightOrUtilityMisfit(const RunStart& s, const JournalEntry& e) {
  const DateStamp stamped = PackStamp(s.started);
  if (s.kind == RunKind::kNight) {
    if (e.fields != (kLevelField | kStampField) ||
        e.old_level != s.from_level || e.new_level != s.to_level) {
      return EntryMisfit("does not go from its FROM level to its TO level", e);
    }
    if (!SameStamp(e.new_stamp, DateStamp{}) &&
        !SameStamp(e.new_stamp, stamped)) {
      return EntryMisfit("gives a date the night does not", e);
    }
  } else if (e.fields != kStampField || e.old_level != s.level ||
             e.new_level != s.level || !SameStamp(e.new_stamp, stamped)) {
    return EntryMisfit("is not the utility's new date at its level", e);
  }
  return "";
}

}  // namespace

IoStatus RunMisfit(Env& env, const std::string& name, const Journal& journal,
                   const JournalRun& run, std::string* misfit) {
  misfit->clear();
  if (run.end != RunEnd::kUnfinished) {
    const bool counts =
        run.end_counts_entries ? run.ended_entries == run.entry_count : true;
    if (!counts || run.changed > run.entry_count) {
      char text[128];
      std::snprintf(
          text, sizeof text,
          "its end says %lu change(s), it holds %llu entries",
          static_cast<unsigned long>(run.end_counts_entries ? run.ended_entries
                                                            : run.changed),
          static_cast<unsigned long long>(run.entry_count));
      *misfit = text;
      return IoStatus::Ok();
    }
  }
  // The entries are read a frame at a time: a night may have changed a
  // million users.
  RunEntryReader entries;
  std::vector<JournalEntry> piece;
  IoStatus s = entries.Open(env, name, journal, run);
  if (run.start.kind != RunKind::kUndo) {
    while (s.ok() && (s = entries.Next(&piece)).ok() && !piece.empty()) {
      for (const JournalEntry& e : piece) {
        *misfit = NightOrUtilityMisfit(run.start, e);
        if (!misfit->empty()) return IoStatus::Ok();
      }
    }
    return s;
  }
  if (!s.ok()) return s;

  const uint32_t restored = run.start.restores;
  if (restored == 0 || restored >= run.start.serial) {
    *misfit = "it took back no run before it";
    return IoStatus::Ok();
  }
  // Dropped past the journal's bound: nothing is left to hold its entries
  // against but the records, which the restore holds each one against.
  const JournalRun* done = FindRun(journal, restored);
  if (done == nullptr) return IoStatus::Ok();
  RunEntryReader done_entries;
  if (s = done_entries.Open(env, name, journal, *done); !s.ok()) return s;
  // The restore walked the run's entries in order, each taken back once at
  // most (twice where the record changed under it and was read afresh).
  std::vector<JournalEntry> done_piece;
  size_t k = 0;
  for (;;) {
    if (s = entries.Next(&piece); !s.ok()) return s;
    if (piece.empty()) return IoStatus::Ok();
    for (const JournalEntry& e : piece) {
      for (;;) {
        if (k == done_piece.size()) {
          if (s = done_entries.Next(&done_piece); !s.ok()) return s;
          k = 0;
          if (done_piece.empty()) {
            *misfit =
                EntryMisfit("takes back nothing the run it restored did", e);
            return IoStatus::Ok();
          }
        }
        if (TakesBack(e, done_piece[k])) break;
        ++k;
      }
    }
  }
}

}  // namespace kelvor
