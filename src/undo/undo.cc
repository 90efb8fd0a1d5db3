#include "undo/undo.h"

#include "host/failure_text.h"
#include "journal/journal_format.h"
#include "journal/journal_trust.h"
#include "undo/undo_verbs.h"

namespace kelvor {

bool ReadUndoJournal(ReportContext& ctx, uint32_t keep_serial, Journal* journal,
                     std::string* damage) {
  const std::string host = ctx.host_path(kJournalFileName);
  // Another account's journal would have its values written into users.
  std::string distrust;
  if (const IoStatus s = CheckJournalTrust(*ctx.env, &distrust);
      !s.ok() || !distrust.empty()) {
    NoteFailure(ctx, s.ok() ? ShownPath(host) + ": " + distrust
                            : "undo journal " + FailureText(s, host));
    return false;
  }
  const IoStatus read =
      ReadJournal(*ctx.env, kJournalFileName, keep_serial, journal, damage);
  if (!read.ok()) {
    NoteFailure(ctx, "undo journal " + FailureText(read, host));
    return false;
  }
  if (!damage->empty()) {
    // Left as it stands: the next night or utility keeps it aside.
    NoteFailure(ctx, "undo journal " + ShownPath(host) +
                         ": cannot be read: " + *damage);
    return false;
  }
  return true;
}

int RunUndo(const UndoRequest& request, ReportContext& ctx) {
  ReportWriter writer(request.format, *ctx.out);
  switch (request.verb) {
    case UndoVerb::kList:
      return ListRuns(request, writer, ctx);
    case UndoVerb::kRestore:
      return RestoreRun(request, writer, ctx);
  }
  return kReportBadUsage;
}

}  // namespace kelvor
