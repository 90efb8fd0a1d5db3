/*
 * Holds what kelvor-undo's verbs share, and the switch that picks a verb. ReadUndoJournal() gets
 * the journal and RunFitsJournal() checks one run of it; when either returns false it has already
 * sent its line to the context's diag, so the caller has only to return a failing status.
 * NoSuchRunText() reports nothing itself and hands its wording back.
 */
#include "undo/undo.h"

#include <cstdio>
#include <string>

#include "host/failure_text.h"
#include "journal/journal_format.h"
#include "journal/journal_trust.h"
#include "journal/run_fit.h"
#include "runs/run_words.h"
#include "undo/undo_verbs.h"

namespace kelvor {

bool ReadUndoJournal(VerbContext& ctx, uint32_t keep_serial, Journal* journal,
                     std::string* damage) {
  const std::string host = ctx.host_path(kJournalFileName);
  // Another account's journal would have its values written into users.
  std::string distrust;
  // `s` is a failure to make the check, `distrust` what the check found. Either one ends the
  // matter before ReadJournal() is called.
  if (const IoStatus s = CheckJournalTrust(*ctx.env, &distrust);
      !s.ok() || !distrust.empty()) {
    ctx.diag->Report(s.ok() ? ShownPath(host) + ": " + distrust
                            : JournalLine(FailureText(s, host)));
    return false;
  }
  const IoStatus read =
      ReadJournal(*ctx.env, kJournalFileName, keep_serial, journal, damage);
  if (!read.ok()) {
    ctx.diag->Report(JournalLine(FailureText(read, host)));
    return false;
  }
  // A read can end with an ok status and still have found damage, so both are tested.
  if (!damage->empty()) {
    // Left as it stands: the next night or utility keeps it aside.
    ctx.diag->Report(
        JournalLine(ShownPath(host) + ": cannot be read: " + *damage));
    return false;
  }
  return true;
}

std::string NoSuchRunText(uint32_t run, const Journal& journal,
                          const std::string& shown_journal) {
  // With serials of up to ten digits the longest text, "runs 4294967295 to 4294967295", is 29
  // characters and fits. An empty journal leaves "none".
  char holds[48] = "none";
  if (!journal.runs.empty()) {
    const unsigned long first = journal.runs.front().start.serial;
    const unsigned long last = journal.runs.back().start.serial;
    if (first == last) {
      std::snprintf(holds, sizeof holds, "run %lu", first);
    } else {
      std::snprintf(holds, sizeof holds, "runs %lu to %lu", first, last);
    }
  }
  char text[64];
  std::snprintf(text, sizeof text, "run %lu is not in the journal ",
                static_cast<unsigned long>(run));
  return text + shown_journal + " (it holds " + holds + ")";
}

bool RunFitsJournal(VerbContext& ctx, const Journal& journal,
                    const JournalRun& run) {
  std::string misfit;
  const IoStatus s =
      RunMisfit(*ctx.env, kJournalFileName, journal, run, &misfit);
  const std::string host = ctx.host_path(kJournalFileName);
  if (!s.ok()) {
    ctx.diag->Report(JournalLine(FailureText(s, host)));
    return false;
  }
  if (!misfit.empty()) {
    ctx.diag->Report(JournalLine(
        ShownPath(host) + ": run " + std::to_string(run.start.serial) +
        " does not fit its entries, not restored: " + misfit));
    return false;
  }
  return true;
}

int RunUndo(const UndoRequest& request, VerbContext& ctx) {
  FormatWriter writer(request.format, *ctx.out);
  switch (request.verb) {
    case UndoVerb::kList:
      return ListRuns(request, writer, ctx);
    case UndoVerb::kRestore:
      return RestoreRun(request, writer, ctx);
  }
  // Both verbs return inside the switch; only a value outside the enum gets here.
  return kVerbBadUsage;
}

}  // namespace kelvor
